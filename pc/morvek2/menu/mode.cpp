/*
 * Turns each launcher request into calls on the hosting window and edits of the menu. `navigate`
 * lets the menu interpret a command against a copy of the window's values, gives the edited copy
 * back, and passes on the request that may come of it. `act` wraps `apply`: it runs the request,
 * turns a refusal into a notice in the connection view, then brings pause and view into line.
 * `apply` can also be called directly, and then its caller must deal with the refusal.
 * `menu.connecting` keeps the connection view open, and `menu.importing_title` makes a successful
 * connection go on to the native title.
 */
#include "pc/morvek2/menu/mode.h"

#include <algorithm>
#include <filesystem>
#include <type_traits>
#include <variant>

#include "assets/utf8.h"
#include "pc/morvek2_disc/discs.h"

namespace morvek_pc::morvek2::menu::mode {

using morvek_assets::fail;
using morvek_assets::Status;

startup::FileFilter second_disc_filter() {
    return {"Morvek 2 disc or archive", {"cue", "bin", "iso", "zip", "tar", "gz", "tgz", "zst", "tzst", "xz", "txz"}};
}

Status Controller::apply(Session& session, const Action& request) {
    // Connect, which the opening, browsing and game actions end with; the
    // connection stands even when what follows it is refused.
    const auto connect = [&]() -> Status {
        // A failed connection leaves here, so the title is reached only with a disc that has been
        // read.
        MORVEK_TRY(session.connect(menu));
        if (!menu.importing_title) return {};
        if (menu.game == Edition::Japan) return session.host_title();
        return fail("This disc is connected. The native title menu currently requires the Japanese edition.");
    };
    // Taken before any branch edits `path_text`, so it tells whether the path shown at the time of
    // the request is the one connected.
    const bool connected = menu.path_text == menu.connected_path;
    return std::visit(
        [&]<typename T>(const T& change) -> Status {
            if constexpr (std::is_same_v<T, Action::OpenConnection>) {
                // During a mission the request counts as done and changes nothing.
                if (session.in_mission()) return {};
                menu.connecting = true;
                menu.importing_title = false;
                session.close_windows();
                // A path already in the field is kept; only an empty one is filled from the
                // remembered disc and connected at once.
                if (!menu.path_text.empty()) return {};
                const std::optional<std::filesystem::path> remembered = discs::disc_path();
                if (!remembered) return {};
                menu.path_text = morvek_assets::utf8::lossy(remembered->string());
                return connect();
            } else if constexpr (std::is_same_v<T, Action::Close>) {
                menu.connecting = false;
                menu.importing_title = false;
                session.release_keys();
                return {};
            } else if constexpr (std::is_same_v<T, Action::Browse>) {
                auto chosen = startup::native_dialogs().open_file("Select your Morvek 2 disc", second_disc_filter());
                // The clock is reset whatever the dialog returned, so that the time it stood open
                // does not count as one long frame.
                session.reset_frame_clock();
                if (!chosen.ok()) return fail(chosen.error());
                // No error and no path means the dialog was dismissed: path and connection stay as
                // they were.
                if (!chosen.value()) return {};
                menu.path_text = morvek_assets::utf8::lossy(chosen.value()->string());
                return connect();
            } else if constexpr (std::is_same_v<T, Action::Connect>) {
                return connect();
            } else if constexpr (std::is_same_v<T, Action::StartEdition>) {
                if (!connected) return fail("Load the selected disc first");
                if (menu.game == Edition::Japan && !menu.scenery_sandbox) return session.host_campaign();
                MORVEK_TRY(session.start_sandbox(menu));
                // Reached only once the sandbox has started; a refusal above leaves the connection
                // view as it was.
                menu.connecting = false;
                return session.reload();
            } else if constexpr (std::is_same_v<T, Action::NativeMissionSelection>) {
                // The native title leads to both the saved game and the
                // mission selection.
                if (menu.game == Edition::Japan && !menu.scenery_sandbox && connected) return session.host_title();
                return {};
            } else if constexpr (std::is_same_v<T, Action::SelectGame>) {
                // A request without a game goes back to the main game and needs no disc.
                if (!change.game) {
                    menu.game.reset();
                    menu.notice.clear();
                    return {};
                }
                const auto disc =
                    std::ranges::find_if(menu.discs, [&](const auto& d) { return d.first == *change.game; });
                if (disc == menu.discs.end()) return fail("Connect this edition's disc first");
                menu.path_text = disc->second;
                return connect();
            } else if constexpr (std::is_same_v<T, Action::SetOptions>) {
                session.set_options(change.options);
                return {};
            } else if constexpr (std::is_same_v<T, Action::StartMission>) {
                return session.start_mission(change.continue_saved);
            } else if constexpr (std::is_same_v<T, Action::StartWithSecondGameRules>) {
                // An empty `menu.game` stands for the main game, the one case where its stages can
                // run under the second game's rules.
                if (!menu.game && menu.second_game_rules) return session.host_campaign();
                return fail("Select Morvek 2 gameplay rules for a Dravel stage first");
            } else if constexpr (std::is_same_v<T, Action::OpenLauncher>) {
                // The main game's half of the request.
                menu.connecting = false;
                session.open_launcher();
                return {};
            } else {
                static_assert(std::is_same_v<T, Action::TitleImport>);
                menu.connecting = true;
                menu.importing_title = true;
                menu.notice.clear();
                session.release_keys();
                menu.refresh_discs();
                const std::optional<std::string> japanese = menu.japanese_disc();
                // With no Japanese disc known the field is emptied and the view waits;
                // `importing_title` stays set, so a later Connect still goes on to the title.
                menu.path_text = japanese.value_or(std::string());
                if (!japanese) return {};
                return connect();
            }
        },
        request.change);
}

void Controller::act(Session& session, const Action& request) {
    if (const Status applied = apply(session, request); !applied.ok()) {
        menu.notice = applied.error();
        menu.connecting = true;
    }
    session.sync_pause();
    session.update_view();
}

bool Controller::navigate(Session& session, campaign::Command command) {
    if (menu.connecting || !session.on_launcher()) return false;
    launcher::Shell shell = session.shell();
    const auto [handled, request] = menu.navigate(command, shell);
    // The edits go back before the request runs, so a mission started by it sees the options just
    // chosen.
    session.take_shell(shell);
    if (request) {
        // `act` ends with its own view update, which is why the one below is left to commands
        // without a request.
        act(session, *request);
        return handled;
    }
    if (handled) session.update_view();
    return handled;
}

}  // namespace morvek_pc::morvek2::menu::mode
