// The showcase as a mode of the main window: the clip player's order walked
// clip by clip, each clip started from its own game, settings, scene and
// sound and driven frame by frame, and the player's keys and on-screen
// buttons. The controller owns the clip player; everything a clip does to
// the window's game it asks of `Session`.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/result.h"
#include "pc/controls/bindings.h"
#include "pc/demo/catalog.h"
#include "pc/demo/overlay.h"
#include "pc/demo/player.h"
#include "pc/host/mode.h"

namespace morvek_pc::showcase {

// What a clip needs of the window that plays it, beside the window.
class Session : public host::mode::Window {
public:
    // The rewind history dropped: a clip replaces the game it holds.
    virtual void drop_history() = 0;
    // The clip's game, settings, scene, screen and sound in place of the
    // window's.
    virtual morvek_assets::Status start_clip(demo::Player& player, const demo::catalog::Clip& clip) = 0;
    // A Level Studio clip: the studio opened on the showcase workspace
    // (once; later studio clips find it open) and the clip's example loaded.
    virtual morvek_assets::Status start_studio_clip(demo::Player& player, const demo::catalog::Clip& clip) = 0;
    // The showcase workspace closed before a clip that is not the studio's.
    virtual morvek_assets::Status leave_studio() = 0;
    // The clip's `n` game updates of one clip tick with its scripts; false
    // ends the frame (the window halted).
    virtual bool clip_tick(demo::Player& player, const demo::catalog::Clip& clip, uint16_t n) = 0;
    // One tick of a studio clip: the workspace's script, the cues, the
    // playtest and the preview; false ends the frame.
    virtual bool studio_tick(demo::Player& player, const demo::catalog::Clip& clip, uint16_t n) = 0;
    // The clip's camera after the frame's updates.
    virtual void follow(demo::Player& player) = 0;
    // Whether the game stands still: the window suspended or halted.
    virtual bool held() const = 0;
    virtual bool halted() const = 0;
    // A cutscene of the game running.
    virtual bool cinematic() const = 0;
    // A benchmark plays the clips: it ends them, not the showcase.
    virtual bool benchmarking() const = 0;
    // The settings window open, which takes the keys first.
    virtual bool menu_open() const = 0;
    virtual void close_menu() = 0;
    virtual void toggle_pause() = 0;
    // The program asked to end.
    virtual void exit() = 0;
    // The last clip ended: its sound stopped.
    virtual void silence() = 0;
};

class Controller {
public:
    std::optional<demo::Player> player;

    bool running() const { return player.has_value(); }
    // The clip picker is shown, which pauses the clip.
    bool picking() const { return player && player->picker; }
    // The player's current clip started.
    morvek_assets::Status start(Session& session);
    // The frame's time added to the clip's clock (a long frame as 0.1 s),
    // then the clip ticks it holds run.
    void advance(Session& session, double seconds);
    void run_frames(Session& session);
    // A key while the showcase runs; false when the settings window or no
    // showcase takes it.
    bool key(Session& session, controls::bindings::Key key, bool pressed);
    // The showcase overlay's button or a key's action.
    void act(Session& session, demo::overlay::Action action);

private:
    // The next clip of the order, or the showcase halted on the last.
    void end_clip(Session& session);
    // `start` with its refusal halting the window.
    void restart(Session& session);
};

}  // namespace morvek_pc::showcase
