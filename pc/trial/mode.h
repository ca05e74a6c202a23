// The tile-mission editor as a mode of the main window: opened from the
// title (F10), its missions played or previewed as a game of their own,
// back at the editor when a playtest ends, and left to the title with the
// game from before the first playtest put back. The controller owns the
// editor and that parked game; it reaches the window only through `Session`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "assets/result.h"
#include "pc/host/mode.h"
#include "pc/session/options.h"
#include "pc/trial/editor.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::debug {
struct Debug;
}

namespace morvek_pc::trial {

// What the editor needs of the window's game, beside the window.
class Session : public host::mode::Window {
public:
    virtual const morvek_assets::game::GameAssets& disc() const = 0;
    // Whether the editor may open: no showcase, benchmark or randomizer run.
    virtual bool may_open() const = 0;
    // Opening failed: the title's notice line, else play halted with it.
    virtual void refuse_open(std::string text) = 0;
    // The settings window and the randomizer menu closed, the input
    // recording finished: the editor is no play.
    virtual void close_menus() = 0;
    // The running game and its launch options, exchanged for a playtest's.
    virtual morvek_core::game::Game& game() = 0;
    virtual session::Options& options() = 0;
    // The installed game started as a mission, everything that depends on it
    // reloaded, its music playing.
    virtual morvek_assets::Status start_mission() = 0;
    // A preview: the built map in view under the tools' pause and free camera.
    virtual void hold_preview() = 0;
    // A playtest ended: the title screen behind the editor, unpaused; the
    // mission's game stays loaded.
    virtual void end_mission() = 0;
    // The game put back after the editor: the title screen, everything
    // reloaded.
    virtual morvek_assets::Status reinstall() = 0;
    virtual void open_title() = 0;
};

// The main game as it was before the first playtest, with its options.
using Parked = std::pair<std::unique_ptr<morvek_core::game::Game>, session::Options>;

class Controller {
public:
    Editor editor;
    std::optional<Parked> parked;

    // F10 at the title: the editor opened once; a second entry while open
    // changes nothing.
    void open(Session& session);
    // An editor request carried out; a failure is the editor's status line,
    // with the editor shown.
    void act(Session& session, Action action);
    // Keeps the running game to go back to, unless one is kept already.
    void park(morvek_core::game::Game game, const session::Options& options);

private:
    morvek_assets::Status play(Session& session, bool preview);
    morvek_assets::Status title(Session& session);
};

// Whether a mission under these settings, tools and game may still set
// records: the rules the records were set under, no god mode or unseen
// player, the tools' normal speed and camera.
bool records_eligible(const settings::Settings& settings, const debug::Debug& debug,
                      const morvek_core::game::Game& game);

}  // namespace morvek_pc::trial
