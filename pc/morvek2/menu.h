// The quick launcher's menu for both games and its disc connection views:
// what the launcher shows and edits, and the requests its rows and buttons
// hand to the main window. The menu starts nothing itself.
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
#include "assets/morvek2/layout.h"
#include "pc/modal/placed.h"
#include "pc/session/options.h"

struct ImGuiContext;

namespace morvek_pc::campaign {
enum class Command : uint8_t;
}

namespace morvek_pc::morvek2::menu {

using morvek_assets::morvek2::edition::Edition;

namespace launcher {
struct Shell;
}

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

// The title of the connection view's title-import form.
inline constexpr const char* kWindowTitle = "Morvek 2";
inline constexpr const char* kConnectTitle = "Connect Morvek 2 discs";
inline constexpr const char* kLauncherTitle = "Quick launcher \xC2\xB7 F6";

struct Menu {
    std::optional<Edition> game;  // the Game row: none is the main game
    std::vector<std::pair<Edition, std::string>> discs;  // the connected discs, paths as display text
    bool discs_loaded = false;
    uint32_t area = 0;  // of the connected edition
    std::vector<uint32_t> areas;
    std::vector<morvek_assets::morvek2::layout::Layout> layouts;
    std::optional<size_t> patrol_layout;  // a sequence number of the current area
    std::optional<size_t> music;  // none: the stage's own ambience
    size_t music_tracks = 0;
    std::optional<int16_t> guards = 16;  // the guard kind; none, 16, 18 or 17
    bool guard_models = true;
    bool scenery_sandbox = false;  // on the Japanese disc, instead of the native game
    int16_t sandbox_character = 0;
    bool second_game_rules = false;  // the main game's missions under the second game's rules
    size_t hero = 0;  // under those rules: Vendaryo, Quira, Brennomar
    int16_t water_depth = 4000;  // units added under those rules
    std::string path_text;  // the disc path field of the connection views
    std::string connected_path;  // the disc connected last
    std::string notice;
    bool connecting = false;       // the connection view is open
    bool importing_title = false;  // in its title-import form
    modal::Placement placement;    // of the launcher and the connection view, centred

    // One menu command of the main window: whether the menu handled it (a
    // command it did not goes to the main game's launcher), and a request.
    std::pair<bool, std::optional<Action>> navigate(campaign::Command command, launcher::Shell& shell);
    // The quick launcher window for one GUI pass; at most one request.
    std::optional<Action> show_launcher(ImGuiContext& context, const launcher::Shell& shell);
    // The registry's discs, their paths as display text.
    void refresh_discs();
    // The open connection view or its title-import form for one GUI pass;
    // the frame's last request.
    std::optional<Action> show(ImGuiContext& context);
    // The path text of the first Japanese disc.
    std::optional<std::string> japanese_disc() const;
};

}  // namespace morvek_pc::morvek2::menu
