// The second game's quick launcher as a mode of the main window: the disc
// connection view, its rows' requests carried out, and the launch a
// command line asked for. The controller owns the launcher's menu; what a
// request starts (the hosted second game, a sandbox, a mission of the main
// game) it reaches only through `Session`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "assets/result.h"
#include "pc/host/mode.h"
#include "pc/morvek2/menu.h"
#include "pc/morvek2/menu/launcher.h"
#include "pc/startup/dialogs.h"

namespace morvek_pc::morvek2::menu::mode {

// The second game's disc images and the archives that may hold one.
startup::FileFilter second_disc_filter();

// What the launcher needs of the window that hosts it, beside the window.
class Session : public host::mode::Window {
public:
    // The connection the path field names opened and read into `menu`; the
    // appearance library, which also holds the second game's characters,
    // dropped to be read again.
    virtual morvek_assets::Status connect(Menu& menu) = 0;
    // A mission or a showcase holds the game: the connection view stays shut.
    virtual bool in_mission() const = 0;
    // The quick launcher is on screen with no other window over it.
    virtual bool on_launcher() const = 0;
    // The windows in front of the connection view closed (the randomizer's
    // setup and the settings window).
    virtual void close_windows() = 0;
    // Held keys released.
    virtual void release_keys() = 0;
    // The hosted second game entered at its title or its campaign.
    virtual morvek_assets::Status host_title() = 0;
    virtual morvek_assets::Status host_campaign() = 0;
    // The connected edition's area built as a sandbox of the main game and
    // given to its campaign, the input recording finished; a refusal leaves
    // the launch options as they were.
    virtual morvek_assets::Status start_sandbox(const Menu& menu) = 0;
    // After a sandbox started: the new game reloaded.
    virtual morvek_assets::Status reload() = 0;
    // The main game's launch options and mission.
    virtual void set_options(const session::Options& options) = 0;
    virtual morvek_assets::Status start_mission(bool continue_saved) = 0;
    // The quick launcher shown on its start row, play resumed.
    virtual void open_launcher() = 0;
    // What the launcher reads of the main game, and its edits taken back.
    virtual launcher::Shell shell() const = 0;
    virtual void take_shell(const launcher::Shell& shell) = 0;
};

// The second game's launch a command line asked for: the sequence to start
// and the launcher entry of that sequence, when one matches.
struct Launch {
    uint64_t selection = 0;
    std::optional<size_t> preselected;
};

class Controller {
public:
    Menu menu;
    Launch launch;
    // `play --quick` with launch options of its own: the launcher opens on
    // its start row for them, not on the saved campaign's.
    std::optional<uint64_t> first_row;

    bool connecting() const { return menu.connecting; }
    // One request carried out; its refusal returned.
    morvek_assets::Status apply(Session& session, const Action& request);
    // A request whose refusal stays in the connection view, shown.
    void act(Session& session, const Action& request);
    // A menu command on the quick launcher's rows; true when the launcher
    // took it, false for the campaign to have.
    bool navigate(Session& session, campaign::Command command);
};

}  // namespace morvek_pc::morvek2::menu::mode
