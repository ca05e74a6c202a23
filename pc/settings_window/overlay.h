// What the settings window asks its caller to do. The window never changes
// settings, the campaign or the game itself: each frame it returns an
// ordered list of edits, and the caller applies them one at a time, in that
// order, after the GUI pass.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "pc/settings/edit.h"
#include "pc/settings/library.h"
#include "pc/settings/menu.h"
#include "pc/settings_window/runtime.h"

struct ImGuiContext;

namespace morvek_pc::debug {
struct Debug;
}
namespace morvek_pc::campaign {
enum class Command : uint8_t;
}
namespace morvek_pc::visuals::appearance::picker {
struct State;
}

namespace morvek_pc::settings::overlay {

// The kinds of an edit, outside `Edit` for the reason given with
// `edit::Preference`'s kinds; `Edit` names them as its own.
namespace edits {

// Shows the weather preview at that elapsed time.
struct SeekWeather {
    static constexpr std::string_view variant_name = "SeekWeather";
    uint16_t seconds = 0;
    MORVEK_FIELDS(seconds)
    bool operator==(const SeekWeather&) const = default;
};
// Makes that campaign save slot the active campaign.
struct SelectCampaign {
    static constexpr std::string_view variant_name = "SelectCampaign";
    uint64_t campaign = 0;
    MORVEK_FIELDS(campaign)
    bool operator==(const SelectCampaign&) const = default;
};
struct Preference {
    static constexpr std::string_view variant_name = "Preference";
    edit::Preference preference;
    MORVEK_FIELDS(preference)
    bool operator==(const Preference&) const = default;
};
// A row's change or tool action: ±1 for one step, the number of slider
// steps for a slider, the distance between two options for a choice.
struct Apply {
    static constexpr std::string_view variant_name = "Apply";
    menu::Item item;
    int32_t step = 0;
    MORVEK_FIELDS(item, step)
    bool operator==(const Apply&) const = default;
};
struct VisualPreset {
    static constexpr std::string_view variant_name = "VisualPreset";
    library::Choice choice;
    MORVEK_FIELDS(choice)
    bool operator==(const VisualPreset&) const = default;
};
// The number of a built-in gameplay preset.
struct GameplayPreset {
    static constexpr std::string_view variant_name = "GameplayPreset";
    uint64_t preset = 0;
    MORVEK_FIELDS(preset)
    bool operator==(const GameplayPreset&) const = default;
};
// Returns the row's setting to its default.
struct Reset {
    static constexpr std::string_view variant_name = "Reset";
    menu::Item item;
    MORVEK_FIELDS(item)
    bool operator==(const Reset&) const = default;
};
// Sets one axis (0 X, 1 Y, 2 Z) of the teleport destination.
struct TeleportAxis {
    static constexpr std::string_view variant_name = "TeleportAxis";
    uint64_t axis = 0;
    int32_t coordinate = 0;
    MORVEK_FIELDS(axis, coordinate)
    bool operator==(const TeleportAxis&) const = default;
};
struct OpenBenchmarks {
    static constexpr std::string_view variant_name = "OpenBenchmarks";
    MORVEK_NO_FIELDS()
    bool operator==(const OpenBenchmarks&) const = default;
};
struct OpenPresets {
    static constexpr std::string_view variant_name = "OpenPresets";
    MORVEK_NO_FIELDS()
    bool operator==(const OpenPresets&) const = default;
};
// Opens the bindings editor and clears the held keys.
struct OpenControls {
    static constexpr std::string_view variant_name = "OpenControls";
    MORVEK_NO_FIELDS()
    bool operator==(const OpenControls&) const = default;
};
struct ToggleRandomizer {
    static constexpr std::string_view variant_name = "ToggleRandomizer";
    MORVEK_NO_FIELDS()
    bool operator==(const ToggleRandomizer&) const = default;
};
struct SaveDiagnostics {
    static constexpr std::string_view variant_name = "SaveDiagnostics";
    MORVEK_NO_FIELDS()
    bool operator==(const SaveDiagnostics&) const = default;
};
// Moves the game to that tick of the rewind history.
struct SeekRewind {
    static constexpr std::string_view variant_name = "SeekRewind";
    uint64_t tick = 0;
    MORVEK_FIELDS(tick)
    bool operator==(const SeekRewind&) const = default;
};
// Closes the window and unpauses the game.
struct Resume {
    static constexpr std::string_view variant_name = "Resume";
    MORVEK_NO_FIELDS()
    bool operator==(const Resume&) const = default;
};
struct PlayRewindForward {
    static constexpr std::string_view variant_name = "PlayRewindForward";
    MORVEK_NO_FIELDS()
    bool operator==(const PlayRewindForward&) const = default;
};
// The ticks a rewind export writes, first and last.
struct RewindRange {
    static constexpr std::string_view variant_name = "RewindRange";
    uint64_t start = 0;
    uint64_t end = 0;
    MORVEK_FIELDS(start, end)
    bool operator==(const RewindRange&) const = default;
};
struct ExportRewind {
    static constexpr std::string_view variant_name = "ExportRewind";
    MORVEK_NO_FIELDS()
    bool operator==(const ExportRewind&) const = default;
};
struct ImportRewind {
    static constexpr std::string_view variant_name = "ImportRewind";
    MORVEK_NO_FIELDS()
    bool operator==(const ImportRewind&) const = default;
};
// Imports the third hero's moves from a second-game disc.
struct ImportMoves {
    static constexpr std::string_view variant_name = "ImportMoves";
    MORVEK_NO_FIELDS()
    bool operator==(const ImportMoves&) const = default;
};
struct ExportMoves {
    static constexpr std::string_view variant_name = "ExportMoves";
    MORVEK_NO_FIELDS()
    bool operator==(const ExportMoves&) const = default;
};
// A loaded recording's own graphics and camera (true) or the user's.
struct RecordedView {
    static constexpr std::string_view variant_name = "RecordedView";
    bool recorded = false;
    MORVEK_FIELDS(recorded)
    bool operator==(const RecordedView&) const = default;
};

}  // namespace edits

struct Edit {
    using SeekWeather = edits::SeekWeather;
    using SelectCampaign = edits::SelectCampaign;
    using Preference = edits::Preference;
    using Apply = edits::Apply;
    using VisualPreset = edits::VisualPreset;
    using GameplayPreset = edits::GameplayPreset;
    using Reset = edits::Reset;
    using TeleportAxis = edits::TeleportAxis;
    using OpenBenchmarks = edits::OpenBenchmarks;
    using OpenPresets = edits::OpenPresets;
    using OpenControls = edits::OpenControls;
    using ToggleRandomizer = edits::ToggleRandomizer;
    using SaveDiagnostics = edits::SaveDiagnostics;
    using SeekRewind = edits::SeekRewind;
    using Resume = edits::Resume;
    using PlayRewindForward = edits::PlayRewindForward;
    using RewindRange = edits::RewindRange;
    using ExportRewind = edits::ExportRewind;
    using ImportRewind = edits::ImportRewind;
    using ImportMoves = edits::ImportMoves;
    using ExportMoves = edits::ExportMoves;
    using RecordedView = edits::RecordedView;

    std::variant<SeekWeather, SelectCampaign, Preference, Apply, VisualPreset, GameplayPreset, Reset, TeleportAxis,
                 OpenBenchmarks, OpenPresets, OpenControls, ToggleRandomizer, SaveDiagnostics, SeekRewind, Resume,
                 PlayRewindForward, RewindRange, ExportRewind, ImportRewind, ImportMoves, ExportMoves, RecordedView>
        change;

    MORVEK_FIELDS(change)
    bool operator==(const Edit&) const = default;

    // The row an `Apply` or a `Reset` carries; none for every other edit.
    std::optional<menu::Item> item() const {
        if (const auto* apply = std::get_if<Apply>(&change)) return apply->item;
        if (const auto* reset = std::get_if<Reset>(&change)) return reset->item;
        return std::nullopt;
    }
};

inline constexpr const char* kWindowTitle = "Settings & tools";
// The modal dialogs' identities.
inline constexpr const char* kTouchDialog = "Touch controls##settings-touch";
inline constexpr const char* kPickerDialog = "Player model##settings-picker";
inline constexpr const char* kCampaignSaves = "Campaign saves\u2026";
inline constexpr const char* kResetSelected = "Reset selected (R)";
inline constexpr std::string_view kNativeLine =
    "Native Morvek 2 JP \u00b7 Dimmed controls are unavailable here; hover or select one for details.";
inline constexpr std::string_view kRetroLine =
    "Retro comparison is on. F8 restores your selected graphics; edits below are kept for that view.";
// The status line's colour, RGB.
inline constexpr uint32_t kStatusColour = 0xE7B368;

// The window's size rules on a screen of `width` × `height` points.
struct Geometry {
    float default_width = 610;
    float default_height = 0;
    float minimum_width = 0;
    float minimum_height = 32;
    float maximum_width = 0;
    float maximum_height = 0;
    bool compact = false;
    float body_height = 0;  // the page body's height in the compact layout
    float list_width = 0;   // the page list's column
    float list_height = 0;  // the page list's largest height
};
Geometry geometry(float width, float height);

// A menu command on a page's rows, the same in both games' windows: Up and
// Down move the selection round the list, Left and Right step a value row,
// Confirm and Start press or step the selected row. Nothing while a
// secondary window is in front or the page has no rows, and nothing for
// Back or Retry, which each window answers itself. The selection is
// clamped to the rows first.
std::optional<Edit> navigate(menu::Menu& state, campaign::Command command, std::span<const menu::Row> rows);

// Drops the edits the runtime cannot carry out, the others kept in order.
void keep_available(runtime::Runtime runtime, std::vector<Edit>& edits);

// The settings window for one GUI pass: the campaign-saves dialog while it
// is open, else the finished-download reload, then the floating rewind
// panel while the window is closed, or the appearance-picker dialog, or the
// window with the touch-controls dialog over it. The edits the user made,
// in order, without those the runtime cannot carry out. `preparing`: a
// graphics change is being prepared while the old look draws, which the
// window's first line says.
std::vector<Edit> show(ImGuiContext& context, menu::Menu& state, std::span<const uint32_t> samples,
                       uint64_t scene_lights, const Settings& settings, const debug::Debug& debug,
                       runtime::Runtime runtime, bool paused, const library::Library* presets,
                       visuals::appearance::picker::State* picker, bool preparing = false);

}  // namespace morvek_pc::settings::overlay
