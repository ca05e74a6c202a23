// Level Studio as a mode of the main window: opened over the title (Shift+F10)
// with the main game put aside, the open project built into a still preview
// or a playtest, the project's events run beside every playtest update with
// the sounds and music they play, and left with the main game put back. The
// controller owns the workspace and the studio's state from Open to Exit; it
// reaches the game and the window only through `Session`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/audio/bank.h"
#include "assets/audio/stream.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"
#include "pc/host/mode.h"
#include "pc/level_editor/command.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/project.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::audio {
class Audio;
}
namespace morvek_pc::debug {
struct Debug;
}
namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::visuals::appearance::library {
class Library;
}

namespace morvek_pc::level_editor::mode {

namespace sounds {

using Key = std::pair<project::Game, uint64_t>;  // game, bank or track number

// The cache of the sounds a studio session's events play.
struct Cache {
    std::map<Key, std::shared_ptr<const morvek_assets::audio::bank::Bank>> banks;
    std::map<Key, std::shared_ptr<const morvek_assets::audio::stream::Clip>> clips;  // at most kClips
};

// As many as a project may name distinct music tracks.
inline constexpr size_t kClips = 8;

}  // namespace sounds

// What the studio needs of the window's game, beside the window.
class Session : public host::mode::Window {
public:
    virtual const morvek_assets::game::GameAssets& disc() const = 0;
    // Whether the studio may open: no showcase, benchmark or tile-mission
    // editor over the title.
    virtual bool may_open() const = 0;
    // A refusal while the studio is not open: the title's notice line, else
    // the settings window's.
    virtual void refuse(std::string text) = 0;
    // The running game, its settings and tools: while the studio is open,
    // the preview's or the playtest's.
    virtual morvek_core::game::Game& game() = 0;
    virtual settings::Settings& settings() = 0;
    virtual debug::Debug& debug() = 0;
    // The speakers; none without audio output.
    virtual audio::Audio* audio() = 0;
    // The character catalogue: loaded on first need where there is a view
    // (`load_library`), and none before or without one.
    virtual morvek_assets::Status load_library() = 0;
    virtual const visuals::appearance::library::Library* library() const = 0;
    // The placed scenery's materials, for the view of the game just built.
    virtual void set_scenery(std::vector<visuals::models::Scenery> materials) = 0;
    // A second-game disc opened for one read.
    virtual morvek_assets::Result<morvek_assets::morvek2::DiscInput> open_second_game(
        const std::filesystem::path& disc) = 0;
    // Open: the running game, its tools, title, settings, view, audio and a
    // hosted second game put aside, `preview` installed as the running game
    // played by `character`, and the menus closed.
    virtual morvek_assets::Status put_aside(morvek_core::game::Game preview, int16_t character) = 0;
    // Exit: what `put_aside` kept given back, the view and audio reloaded
    // for it; nothing when nothing was put aside.
    virtual morvek_assets::Status bring_back() = 0;
    // The settings the main game had when the studio opened.
    virtual const settings::Settings* main_settings() const = 0;
    // The newly installed game played by `character`, on the play screen.
    virtual void playing(int16_t character) = 0;
    // The menu closed and the held keys let go before a build is shown.
    virtual void close_menus() = 0;
    // The installed game reloaded everywhere, with the user's gameplay
    // options unless `keep_options`; with the game it replaced, the view may
    // refresh its terrain in place (true when it did).
    virtual morvek_assets::Result<bool> reload(const morvek_core::game::Game* previous, bool keep_options) = 0;
    // The game held still under the tools' pause, which keeps it in view,
    // or running.
    virtual void hold(bool on) = 0;
    // The view brought in line with the settings; with `fresh` its preview
    // clock restarted (none in a playtest) and the weather run in.
    virtual morvek_assets::Status show(bool playtest, bool fresh) = 0;
    // The preview's weather and water clocks at `tick`, and its time.
    virtual void preview_tick(uint64_t tick) = 0;
    virtual void preview_time(float seconds) = 0;
    // The preview's weather run from dry ground for `seconds`.
    virtual void seek_weather(uint16_t seconds, uint64_t tick) = 0;
    // Whether a run under the current settings, tools and game may set
    // records.
    virtual bool records_eligible() const = 0;
};

// From Open to Exit: the studio's own state beside the workspace.
struct Opened {
    std::optional<uint64_t> message_deadline;  // the game tick that clears the status line
    sounds::Cache sounds;
    std::vector<std::optional<size_t>> actor_slots;  // per project actor index, as presented
    std::optional<project::Project> snapshot;  // as of the last build
    uint64_t preview_tick = 0;
    double preview_accumulator = 0;
    bool records_eligible = false;
};

class Controller {
public:
    Editor editor;
    std::optional<Opened> opened;
    // Per project actor index (0 the player) the roster slot a campaign
    // project's character was built into by the last build; none for a
    // disabled one.
    std::vector<std::optional<size_t>> built_actors;

    bool open() const { return opened.has_value(); }

    // An editor command carried out; a failure is the editor's status line,
    // with the editor shown while the studio is open, else the session's
    // refusal.
    void act(Session& session, Command command);
    // The same, its failure returned. A second Open while open changes
    // nothing.
    morvek_assets::Status apply(Session& session, const Command& command);
    // The open project as a game: a still preview or a playtest.
    morvek_assets::Result<morvek_core::game::Game> build(Session& session, bool preview);
    // After an edit: the settings from the project, and a rebuild only when
    // what the game is built from changed.
    morvek_assets::Status refresh(Session& session);
    // The still preview's clocks advanced by a frame of `seconds`, a
    // quarter of a second at most (a fraction of an update carries over),
    // while the window has the focus.
    void advance_preview(Session& session, double seconds);
    // The studio's rules for one playtest update: the events' cues, and the
    // preview back once the mission ended.
    morvek_assets::Status tick(Session& session);
    // One event action; `preview` from the editor's buttons.
    morvek_assets::Status cue(Session& session, const project::Action& action, bool preview);
    // A sound bank of that game, cached while the studio is open.
    morvek_assets::Result<std::shared_ptr<const morvek_assets::audio::bank::Bank>> bank(Session& session,
                                                                                       project::Game game,
                                                                                       uint64_t number);
    // The audio one action needs, loaded and checked.
    morvek_assets::Status load_audio(Session& session, const project::Action& action);

private:
    morvek_assets::Status enter(Session& session);
    morvek_assets::Status leave(Session& session);
    // The built game installed as the preview or the playtest; with the game
    // it replaced, the view may refresh its terrain in place.
    morvek_assets::Status present(Session& session, bool playtest, std::optional<morvek_core::game::Game> previous);
    // Everything a playtest's enabled events play.
    morvek_assets::Status prepare_audio(Session& session);
    // True when the playtest's mission ended and the preview came back.
    morvek_assets::Result<bool> finish_test(Session& session);
};

}  // namespace morvek_pc::level_editor::mode
