// The main game as the second-game launcher's session, and the moves
// imported from the second game's disc.
#include "pc/window/launcher.h"

#include <array>
#include <filesystem>
#include <utility>

#include "pc/sheathing/imports.h"
#include "pc/startup/dialogs.h"
#include "pc/storage/storage.h"
#include "pc/window/application.h"
#include "pc/window/morvek2/connect.h"

namespace morvek_pc::window {

using morvek_assets::fail;
using morvek2::native::NativeEntry;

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

bool LauncherSession::in_mission() const {
    return campaign::on<campaign::screen::Playing>(app_.campaign) ||
           campaign::on<campaign::screen::DeathHold>(app_.campaign) || app_.showcase.player;
}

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
    const std::optional<int16_t> guards = menu.patrol_layout ? menu.guards : std::optional<int16_t>{};
    const std::filesystem::path disc = std::filesystem::u8path(menu.path_text);
    morvek_pc::morvek2::Sandbox sandbox = MORVEK_TRY(morvek_pc::morvek2::Sandbox::read(
        MORVEK_TRY(app_.morvek2_openers.second_game(disc)), disc.string(), menu.area, menu.patrol_layout, guards));
    sandbox.music.theme = menu.music;
    sandbox.guard_models = menu.guard_models;
    campaign::Campaign& campaign = app_.campaign;
    const session::Options kept = campaign.options;
    campaign.options.character = menu.sandbox_character;
    if (const Status started = campaign.start_sandbox(std::move(sandbox), app_.assets); !started.ok()) {
        campaign.options = kept;
        return started;
    }
    app_.recording.finish();
    return {};
}

Status LauncherSession::reload() {
    MORVEK_TRY(app_.reload_game_with_preview(nullptr, false));
    return {};
}

void LauncherSession::set_options(const session::Options& options) { app_.campaign.options = options; }

Status LauncherSession::start_mission(bool continue_saved) {
    if (!app_.frontend) {
        auto made = frontend::Frontend::create(app_.assets, app_.disc_path, app_.campaign, app_.settings.frontend);
        if (!made.ok()) return fail(made.error());
        app_.frontend = std::move(made).value();
    }
    // The main game's launcher, on its continue or start row.
    app_.campaign.cursor = continue_saved ? campaign::kContinueRow : campaign::kStartRow;
    app_.campaign_action(campaign::Command::Confirm);
    return {};
}

void LauncherSession::open_launcher() {
    // The quick launcher on its start row, the windows in front of it
    // closed, play resumed.
    close_windows();
    if (app_.frontend) {
        app_.frontend->quick_launcher();
        app_.frontend_events();
    } else {
        app_.campaign.use_launcher = true;
        app_.campaign.screen = campaign::screen::Launcher{};
    }
    app_.campaign.cursor = campaign::kStartRow;
    app_.paused = false;
    app_.controls.clear();
}

morvek_pc::morvek2::menu::launcher::Shell LauncherSession::shell() const {
    const campaign::Campaign& campaign = app_.campaign;
    return {campaign.options, campaign.cursor, campaign.stages, campaign.saved.has_value()};
}

void LauncherSession::take_shell(const morvek_pc::morvek2::menu::launcher::Shell& shell) {
    app_.campaign.options = shell.options;
    app_.campaign.cursor = shell.row;
}

// The settings window's status line shows the refusal or the notice.
host::mode::Told Application::import_unarmed() {
    namespace imports = morvek_pc::sheathing::imports;
    const std::array<startup::FileFilter, 2> filters = {morvek_pc::morvek2::menu::mode::second_disc_filter(),
                                                        startup::FileFilter{"Exported moves", {imports::kExtension}}};
    auto chosen = startup::native_dialogs().open_file("Import Brennomar moves from your Morvek 2 disc", filters);
    if (!chosen.ok()) return fail(chosen.error());
    if (!chosen.value()) {
        reset_frame_clock();
        return std::nullopt;
    }
    // 2 to 4.
    const Status stored = [&]() -> Status {
        const morvek_assets::morvek2::Moves moves = MORVEK_TRY(imports::from_path(*chosen.value()));
        const morvek_assets::Bytes bytes = MORVEK_TRY(imports::encode(moves));
        const std::filesystem::path file = MORVEK_TRY(storage::UserFile::path(storage::UserFile::M2Moves));
        return storage::atomic_write(file, bytes);
    }();
    if (!stored.ok()) return fail(stored.error());
    morvek_core::game::sheathing::Settings group = settings.sheathing;
    group.enabled = true;
    group.unarmed = true;
    group.unarmed_style = morvek_core::game::sheathing::UnarmedStyle::Brennomar;
    MORVEK_TRY(set_sheathing(group));
    if (!studio_session)
        if (auto written = store.write(settings); !written.ok()) return fail(written.error());
    // 7. The time the dialog was open is not simulated.
    reset_frame_clock();
    return host::mode::Notice{"Imported Brennomar punches and kicks. Sheathe your weapons to use them (H by default)."};
}

host::mode::Told Application::export_unarmed() {
    namespace imports = morvek_pc::sheathing::imports;
    const Result<morvek_assets::morvek2::Moves> moves = imports::load();
    if (!moves.ok()) return fail(moves.error());
    const Result<bool> written = imports::export_moves(*moves, startup::native_dialogs());
    reset_frame_clock();
    if (!written.ok()) return fail(written.error());
    if (!*written) return std::nullopt;
    return host::mode::Notice{"Exported imported game data for personal use on your other devices."};
}

}  // namespace morvek_pc::window
