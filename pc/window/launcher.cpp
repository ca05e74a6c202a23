// The main game as the second-game launcher's session: the disc connected,
// the hosted game, a sandbox or a main-game mission started, the quick
// launcher shown.
#include "pc/window/launcher.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "pc/window/application.h"
#include "pc/window/morvek2/connect.h"

namespace morvek_pc::window {

using morvek_assets::fail;
using morvek2::native::NativeEntry;

// The connection comes first, so a failure returns with the appearance library and its lists as
// they were. After a success they are dropped, because the library also holds the second game's
// characters. Without a view there is nothing to drop.
Status LauncherSession::connect(morvek_pc::morvek2::menu::Menu& menu) {
    MORVEK_TRY(morvek2::native::connect(menu, app_.morvek2_openers));
    if (app_.view) {
        app_.view->library.reset();
        app_.view->picker.clear();
        app_.menu.movesets.clear();
        app_.menu.equipment_sets.clear();
        app_.menu.voices.clear();
    }
    return {};
}

// A running showcase counts as a mission too, whatever screen the campaign is on.
bool LauncherSession::in_mission() const {
    return campaign::on<campaign::screen::Playing>(app_.campaign) ||
           campaign::on<campaign::screen::DeathHold>(app_.campaign) || app_.showcase.player;
}

// An open randomizer lies over the launcher screen, so the launcher does not count as shown then.
bool LauncherSession::on_launcher() const {
    return campaign::on<campaign::screen::Launcher>(app_.campaign) && !app_.randomizer.open();
}

void LauncherSession::close_windows() {
    app_.randomizer.editor.open = false;
    app_.menu.open = false;
}

void LauncherSession::release_keys() { app_.controls.clear(); }

Status LauncherSession::host_title() { return app_.hosted.start(NativeEntry::Title); }

Status LauncherSession::host_campaign() { return app_.hosted.start(NativeEntry::Campaign); }

Status LauncherSession::start_sandbox(const morvek_pc::morvek2::menu::Menu& menu) {
    // The guard count goes along only with a patrol layout; otherwise the sandbox is read with
    // none.
    const std::optional<int16_t> guards = menu.patrol_layout ? menu.guards : std::optional<int16_t>{};
    const std::filesystem::path disc = std::filesystem::u8path(menu.path_text);
    // Opening the disc and reading the sandbox can both fail, and both happen before the campaign
    // is touched.
    morvek_pc::morvek2::Sandbox sandbox = MORVEK_TRY(morvek_pc::morvek2::Sandbox::read(
        MORVEK_TRY(app_.morvek2_openers.second_game(disc)), disc.string(), menu.area, menu.patrol_layout, guards));
    sandbox.music.theme = menu.music;
    sandbox.guard_models = menu.guard_models;
    campaign::Campaign& campaign = app_.campaign;
    // The character has to be in the options before the sandbox starts, so the old options are
    // kept here and put back if the start fails.
    const session::Options kept = campaign.options;
    campaign.options.character = menu.sandbox_character;
    if (const Status started = campaign.start_sandbox(std::move(sandbox), app_.assets); !started.ok()) {
        campaign.options = kept;
        return started;
    }
    // Reached only once the sandbox has started; a refused start leaves the recording running.
    app_.recording.finish();
    return {};
}

Status LauncherSession::reload() {
    MORVEK_TRY(main_game().reload_game_with_preview(nullptr, false));
    return {};
}

void LauncherSession::set_options(const session::Options& options) { app_.campaign.options = options; }

Status LauncherSession::start_mission(bool continue_saved) {
    // The frontend is made on first use and kept. If it cannot be made, the cursor has not moved
    // and no command is sent.
    if (!app_.frontend) {
        auto made = frontend::Frontend::create(app_.assets, app_.disc_path, app_.campaign, app_.settings.frontend);
        if (!made.ok()) return fail(made.error());
        app_.frontend = std::move(made).value();
    }
    // The main game's launcher, on its continue or start row.
    app_.campaign.cursor = continue_saved ? campaign::kContinueRow : campaign::kStartRow;
    // Confirm is sent after the cursor is set, so that it meets the chosen row.
    app_.play.campaign_action(campaign::Command::Confirm);
    return {};
}

void LauncherSession::open_launcher() {
    // The quick launcher on its start row, the windows in front of it
    // closed, play resumed.
    close_windows();
    // With a frontend, its quick launcher is opened and the events are handled at once; without
    // one, the campaign's own launcher screen is set directly. The cursor is set after either
    // path.
    if (app_.frontend) {
        app_.frontend->quick_launcher();
        app_.play.frontend_events();
    } else {
        app_.campaign.use_launcher = true;
        app_.campaign.screen = campaign::screen::Launcher{};
    }
    app_.campaign.cursor = campaign::kStartRow;
    app_.paused = false;
    app_.controls.clear();
}

// The saved game is handed out only as a yes or no.
morvek_pc::morvek2::menu::launcher::Shell LauncherSession::shell() const {
    const campaign::Campaign& campaign = app_.campaign;
    return {campaign.options, campaign.cursor, campaign.stages, campaign.saved.has_value()};
}

// Only the options and the row come back; the stages and the saved flag go one way, from campaign
// to shell.
void LauncherSession::take_shell(const morvek_pc::morvek2::menu::launcher::Shell& shell) {
    app_.campaign.options = shell.options;
    app_.campaign.cursor = shell.row;
}

}  // namespace morvek_pc::window
