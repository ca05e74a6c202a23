// The second game's disc from the main window: the quick launcher's
// connection and game actions, and the moves imported from that disc.
#include <array>
#include <filesystem>
#include <type_traits>
#include <utility>

#include "assets/utf8.h"
#include "pc/morvek2_disc/discs.h"
#include "pc/sheathing/imports.h"
#include "pc/startup/dialogs.h"
#include "pc/storage/storage.h"
#include "pc/window/application.h"
#include "pc/window/morvek2/connect.h"

namespace morvek_pc::window {

using morvek_assets::fail;

namespace {

// The second game's disc images and the archives that may hold one.
startup::FileFilter second_disc_filter() {
    return {"Morvek 2 disc or archive", {"cue", "bin", "iso", "zip", "tar", "gz", "tgz", "zst", "tzst", "xz", "txz"}};
}

}  // namespace

Status Application::apply_morvek2(const morvek_pc::morvek2::menu::Action& request) {
    using Action = morvek_pc::morvek2::menu::Action;
    using morvek_assets::morvek2::edition::Edition;
    using morvek2::native::NativeEntry;
    auto& launcher = morvek2_menu;
    // Connect, which the opening, browsing and game actions end with.
    const auto connect = [&]() -> Status {
        // 1 to 11.
        MORVEK_TRY(morvek2::native::connect(launcher, morvek2_openers));
        // 12. The appearance library also holds the second game's characters.
        if (view) {
            view->library.reset();
            view->picker.clear();
            menu.movesets.clear();
            menu.equipment_sets.clear();
            menu.voices.clear();
        }
        // 13. The connection stands either way.
        if (!launcher.importing_title) return {};
        if (launcher.game == Edition::Japan) return hosted.start(NativeEntry::Title);
        return fail("This disc is connected. The native title menu currently requires the Japanese edition.");
    };
    const bool connected = launcher.path_text == launcher.connected_path;
    return std::visit(
        [&]<typename T>(const T& change) -> Status {
            if constexpr (std::is_same_v<T, Action::OpenConnection>) {
                const bool mission = campaign::on<campaign::screen::Playing>(campaign) ||
                                     campaign::on<campaign::screen::DeathHold>(campaign);
                if (mission || showcase) return {};
                launcher.connecting = true;
                launcher.importing_title = false;
                randomizer.open = false;
                menu.open = false;
                if (!launcher.path_text.empty()) return {};
                const std::optional<std::filesystem::path> remembered = morvek_pc::morvek2::discs::disc_path();
                if (!remembered) return {};
                launcher.path_text = morvek_assets::utf8::lossy(remembered->string());
                return connect();
            } else if constexpr (std::is_same_v<T, Action::Close>) {
                launcher.connecting = false;
                launcher.importing_title = false;
                controls.clear();
                return {};
            } else if constexpr (std::is_same_v<T, Action::Browse>) {
                auto chosen = startup::native_dialogs().open_file("Select your Morvek 2 disc", second_disc_filter());
                reset_frame_clock();
                if (!chosen.ok()) return fail(chosen.error());
                if (!chosen.value()) return {};
                launcher.path_text = morvek_assets::utf8::lossy(chosen.value()->string());
                return connect();
            } else if constexpr (std::is_same_v<T, Action::Connect>) {
                return connect();
            } else if constexpr (std::is_same_v<T, Action::StartEdition>) {
                if (!connected) return fail("Load the selected disc first");
                if (launcher.game == Edition::Japan && !launcher.scenery_sandbox)
                    return hosted.start(NativeEntry::Campaign);
                const std::optional<int16_t> guards =
                    launcher.patrol_layout ? launcher.guards : std::optional<int16_t>{};
                const std::filesystem::path disc = std::filesystem::u8path(launcher.path_text);
                morvek_pc::morvek2::Sandbox sandbox = MORVEK_TRY(morvek_pc::morvek2::Sandbox::read(
                    MORVEK_TRY(morvek2_openers.second_game(disc)), disc.string(), launcher.area,
                    launcher.patrol_layout, guards));
                sandbox.music.theme = launcher.music;
                sandbox.guard_models = launcher.guard_models;
                const session::Options kept = campaign.options;
                campaign.options.character = launcher.sandbox_character;
                if (const Status started = campaign.start_sandbox(std::move(sandbox), assets); !started.ok()) {
                    campaign.options = kept;
                    return started;
                }
                recording.finish();
                launcher.connecting = false;
                MORVEK_TRY(reload_game_with_preview(nullptr, false));
                return {};
            } else if constexpr (std::is_same_v<T, Action::NativeMissionSelection>) {
                // The native title leads to both the saved game and the
                // mission selection.
                if (launcher.game == Edition::Japan && !launcher.scenery_sandbox && connected)
                    return hosted.start(NativeEntry::Title);
                return {};
            } else if constexpr (std::is_same_v<T, Action::SelectGame>) {
                if (!change.game) {
                    launcher.game.reset();
                    launcher.notice.clear();
                    return {};
                }
                const auto disc = std::ranges::find_if(launcher.discs, [&](const auto& d) { return d.first == *change.game; });
                if (disc == launcher.discs.end()) return fail("Connect this edition's disc first");
                launcher.path_text = disc->second;
                return connect();
            } else if constexpr (std::is_same_v<T, Action::SetOptions>) {
                campaign.options = change.options;
                return {};
            } else if constexpr (std::is_same_v<T, Action::StartMission>) {
                if (!frontend) {
                    auto made = frontend::Frontend::create(assets, disc_path, campaign, settings.frontend);
                    if (!made.ok()) return fail(made.error());
                    frontend = std::move(made).value();
                }
                // 2. The main game's launcher, on its continue or start row.
                campaign.cursor = change.continue_saved ? campaign::kContinueRow : campaign::kStartRow;
                campaign_action(campaign::Command::Confirm);
                return {};
            } else if constexpr (std::is_same_v<T, Action::StartWithSecondGameRules>) {
                if (!launcher.game && launcher.second_game_rules) return hosted.start(NativeEntry::Campaign);
                return fail("Select Morvek 2 gameplay rules for a Dravel stage first");
            } else if constexpr (std::is_same_v<T, Action::OpenLauncher>) {
                // The main game's half of the request: the quick launcher on
                // its start row, the windows in front of it closed, play
                // resumed.
                launcher.connecting = false;
                randomizer.open = false;
                menu.open = false;
                if (frontend) {
                    frontend->quick_launcher();
                    frontend_events();
                } else {
                    campaign.use_launcher = true;
                    campaign.screen = campaign::screen::Launcher{};
                }
                campaign.cursor = campaign::kStartRow;
                paused = false;
                controls.clear();
                return {};
            } else {
                static_assert(std::is_same_v<T, Action::TitleImport>);
                launcher.connecting = true;
                launcher.importing_title = true;
                launcher.notice.clear();
                controls.clear();
                launcher.refresh_discs();
                const std::optional<std::string> japanese = launcher.japanese_disc();
                launcher.path_text = japanese.value_or(std::string());
                if (!japanese) return {};
                return connect();
            }
        },
        request.change);
}

void Application::morvek2_action(const morvek_pc::morvek2::menu::Action& action) {
    if (const Status applied = apply_morvek2(action); !applied.ok()) {
        morvek2_menu.notice = applied.error();
        morvek2_menu.connecting = true;
    }
    sync_pause();
    update_view();
}
// The settings window's status line shows the refusal or the notice.
host::mode::Told Application::import_unarmed() {
    namespace imports = morvek_pc::sheathing::imports;
    const std::array<startup::FileFilter, 2> filters = {second_disc_filter(),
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
    if (!studio.open())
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
