// The second-game launcher menu: the connected disc and the sequence to
// start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/edition.h"
#include "pc/session/options.h"
#include "pc/ui/theme.h"

struct ImGuiContext;

namespace morvek_pc::campaign {
enum class Command : uint8_t;
}

namespace morvek_pc::morvek2::menu {

// The request the launcher menu returns; the main window carries it out.
namespace actions {
// Opens the disc connection view.
struct OpenConnection {
    static constexpr std::string_view variant_name = "OpenConnection";
    MORVEK_NO_FIELDS()
    bool operator==(const OpenConnection&) const = default;
};
// Closes the connection view.
struct Close {
    static constexpr std::string_view variant_name = "Close";
    MORVEK_NO_FIELDS()
    bool operator==(const Close&) const = default;
};
// Picks a disc file with a file dialog, then connects it.
struct Browse {
    static constexpr std::string_view variant_name = "Browse";
    MORVEK_NO_FIELDS()
    bool operator==(const Browse&) const = default;
};
// Connects the disc named by the path field.
struct Connect {
    static constexpr std::string_view variant_name = "Connect";
    MORVEK_NO_FIELDS()
    bool operator==(const Connect&) const = default;
};
// Starts the chosen area of the connected edition.
struct StartEdition {
    static constexpr std::string_view variant_name = "StartEdition";
    MORVEK_NO_FIELDS()
    bool operator==(const StartEdition&) const = default;
};
// Opens the native second game's own mission selection.
struct NativeMissionSelection {
    static constexpr std::string_view variant_name = "NativeMissionSelection";
    MORVEK_NO_FIELDS()
    bool operator==(const NativeMissionSelection&) const = default;
};
// Switches the Game row: none is the main game.
struct SelectGame {
    static constexpr std::string_view variant_name = "SelectGame";
    std::optional<morvek_assets::morvek2::edition::Edition> game;
    MORVEK_FIELDS(game)
    bool operator==(const SelectGame&) const = default;
};
// Replaces the launch options.
struct SetOptions {
    static constexpr std::string_view variant_name = "SetOptions";
    session::Options options;
    MORVEK_FIELDS(options)
    bool operator==(const SetOptions&) const = default;
};
// Starts through the main game's own launcher, continuing the saved game or not.
struct StartMission {
    static constexpr std::string_view variant_name = "StartMission";
    bool continue_saved = false;
    MORVEK_FIELDS(continue_saved)
    bool operator==(const StartMission&) const = default;
};
// Starts the main-game mission on the second game's engine.
struct StartWithSecondGameRules {
    static constexpr std::string_view variant_name = "StartWithSecondGameRules";
    MORVEK_NO_FIELDS()
    bool operator==(const StartWithSecondGameRules&) const = default;
};
// Returns to the quick launcher.
struct OpenLauncher {
    static constexpr std::string_view variant_name = "OpenLauncher";
    MORVEK_NO_FIELDS()
    bool operator==(const OpenLauncher&) const = default;
};
// Opens the connection view in its title-import form.
struct TitleImport {
    static constexpr std::string_view variant_name = "TitleImport";
    MORVEK_NO_FIELDS()
    bool operator==(const TitleImport&) const = default;
};
}  // namespace actions

struct Action {
    using OpenConnection = actions::OpenConnection;
    using Close = actions::Close;
    using Browse = actions::Browse;
    using Connect = actions::Connect;
    using StartEdition = actions::StartEdition;
    using NativeMissionSelection = actions::NativeMissionSelection;
    using SelectGame = actions::SelectGame;
    using SetOptions = actions::SetOptions;
    using StartMission = actions::StartMission;
    using StartWithSecondGameRules = actions::StartWithSecondGameRules;
    using OpenLauncher = actions::OpenLauncher;
    using TitleImport = actions::TitleImport;

    std::variant<OpenConnection, Close, Browse, Connect, StartEdition, NativeMissionSelection, SelectGame, SetOptions, StartMission, StartWithSecondGameRules, OpenLauncher, TitleImport> change;
    MORVEK_FIELDS(change)
    bool operator==(const Action&) const = default;
};

inline constexpr const char* kWindowTitle = "Morvek 2";
inline constexpr std::string_view kUnavailable = "Morvek 2 is not available in this build";

struct Menu {
    std::string path_text;  // the disc path field of the connection views
    std::string notice;
    bool connecting = false;       // the connection view is open
    bool importing_title = false;  // in its title-import form

    // Offers a command to the launcher's second-game row: whether the row
    // handled it, and a request for the shell. The row comes with the
    // second game's launcher; until then it handles nothing.
    std::pair<bool, std::optional<Action>> navigate(campaign::Command) const { return {false, std::nullopt}; }
    // The quick launcher window over its launch options for one GUI pass;
    // at most one request.
    std::optional<Action> show_launcher(ImGuiContext& context, session::Options& launcher) {
        (void)context, (void)launcher;
        return std::nullopt;
    }
    // The connection view (`connecting`) for one GUI pass; at most one
    // request. Until the view is built, an open one shows a stand-in with
    // its notice.
    std::optional<Action> show(ImGuiContext& context) {
        if (!connecting) return std::nullopt;
        const std::vector<std::string> lines = {notice.empty() ? std::string(kUnavailable) : notice, "Esc: close"};
        ui::theme::placeholder(context, kWindowTitle, lines);
        return std::nullopt;
    }
};

}  // namespace morvek_pc::morvek2::menu
