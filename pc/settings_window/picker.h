// The picker that lets the user choose the player's body from a grid of
// cards with live previews, over the settings window's player-model list.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/result.h"
#include "pc/visuals/appearance/choices.h"
#include "pc/settings_window/picker/preview.h"

struct ImGuiContext;

namespace morvek_pc::frontend::gpu {
struct Placed;
}
namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::settings::menu {
struct Entry;
struct Menu;
}
namespace morvek_pc::settings::overlay {
struct Edit;
}

namespace morvek_pc::visuals::appearance::picker {

// Why the chosen player body is not the one shown during a randomizer run.
inline constexpr std::string_view kRandomizerBody =
    "The randomizer run chooses the player body; your choice returns when the run ends.";

inline constexpr std::string_view kSearchHint = "Search model name or ID\u2026";
inline constexpr std::string_view kNoMatch = "No models match this search.";
inline constexpr std::string_view kActorMoves = "Actor moves where available; player controls";
inline constexpr std::string_view kAppearanceOnly = "Appearance only; player moves";
inline constexpr std::string_view kApplyHint = "Click to apply \u00b7 R: Original";
// The source tabs by source number.
inline constexpr std::string_view kSources[4] = {"Kelvash Dravel", "Morvek 2 (EU)", "Morvek 2 (JP)", "Custom folder"};

// A choice key's source: 1 "morvek2:", 2 "morvek2-jp:", 3 "pack:", 0 any
// other (the main game's keys and the empty Original key).
uint8_t source_class(std::string_view key);
// The text lowered code point by code point (Unicode simple lower case;
// malformed bytes as they are).
std::string lowered(std::string_view text);
// The indexes of the choices of `source` that hold every white-space
// separated word of `search` in their label or, failing that, their key,
// letter case ignored; in list order.
std::vector<size_t> filter(const std::vector<settings::menu::Entry>& choices, uint8_t source, std::string_view search);
// The grid's columns for an available width (at least 1, also for NaN).
size_t columns(float width);
// A card's caption: "Original" for the empty key, else the label before
// its first " · ".
std::string_view caption(std::string_view key, std::string_view label);

// Kept by the window's owner for the window's life.
struct Picker {
    std::string search;
    std::optional<std::string> seen_model;     // `player_model` when the tab last followed it
    std::optional<std::string> seen_original;  // the Original card's key when it was built
    std::map<std::string, morvek_assets::Result<Preview>> previews;  // the visible cards' only
    uint8_t source = 0;                        // the shown tab
    // The last frame's previews, alive until the GUI has replayed them.
    std::shared_ptr<frontend::gpu::Placed> painted;

    void clear() { previews.clear(); }
};

// Borrowed for one frame.
struct State {
    State(std::optional<std::string> original, Picker& picker, const pack::Pack& folder,
          const morvek_core::game::Game& game, const library::Library* library)
        : original(std::move(original)), picker(picker), folder(folder), game(game), library(library) {}

    // The key the Original card previews; absent: the running player's own
    // model.
    std::optional<std::string> original;
    Picker& picker;
    const pack::Pack& folder;  // the custom bodies
    const morvek_core::game::Game& game;
    const library::Library* library = nullptr;  // absent while it loads
    // A line above the cards when something else decides the body shown
    // (a randomizer run); none otherwise.
    std::string_view notice;

    // The picker at the GUI's cursor for one frame, embedded in the page or
    // in the dedicated view (`menu.picker_open`); a clicked card becomes a
    // player-model edit.
    void show(ImGuiContext& context, settings::menu::Menu& menu, const settings::Settings& settings,
              std::vector<settings::overlay::Edit>& edits);
};

}  // namespace morvek_pc::visuals::appearance::picker
