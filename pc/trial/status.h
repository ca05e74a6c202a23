// What a running tile mission shows over the game: its objective, the
// free camera's controls in a preview and the result once it has ended;
// and the label tables the tile-mission editor shares with it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/trial/mission.h"
#include "core/game/trial/state.h"

struct ImGuiContext;

namespace morvek_pc::trial {

// By objective code.
inline constexpr std::array<std::string_view, 5> kObjectiveLabels = {
    "Reach Lord Pelmo", "Assassinate the target", "Eliminate all enemies", "Escort Princess Lunn",
    "Find the medicinal herb"};
// By theme number.
inline constexpr std::array<std::string_view, 12> kThemeNames = {
    "Dojo",   "Merchant's estate", "Castle town",   "Cave",   "Mountain pass", "Samurai estate",
    "Temple", "Harbor",            "Mountain road", "Castle", "Dark castle",   "Fortress gate"};
// By failure reason code.
inline constexpr std::array<std::string_view, 4> kFailureReasons = {
    "Mission failed", "The person you must protect has died", "You were spotted", "Time expired"};
// By hero number.
inline constexpr std::array<std::string_view, 2> kPlayers = {"Vendaryo", "Quira"};

// Labels outside their tables (a value from a damaged file) show as the last.
std::string_view objective_label(morvek_assets::trial::mission::Objective objective);
std::string_view theme_name(uint64_t theme);

// RGBA.
inline constexpr std::array<uint8_t, 4> kStatusFill = {0, 0, 0, 170};
inline constexpr std::array<uint8_t, 4> kCompleteColour = {255, 215, 0, 255};
inline constexpr std::array<uint8_t, 4> kFailureColour = {255, 128, 128, 255};
inline constexpr float kStatusMargin = 5.0f;

struct StatusLine {
    std::string text;
    std::optional<std::array<uint8_t, 4>> colour;  // none: the style's text colour
};
// The overlay's lines from top to bottom.
std::vector<StatusLine> status_lines(const morvek_assets::trial::mission::Mission& mission, bool preview,
                                     const morvek_core::game::trial::State& state, bool allow_note);
// Draws those lines in the current window, inside a frame of the overlay's
// margin and fill that the caller has begun.
void status(ImGuiContext& context, const morvek_assets::trial::mission::Mission& mission, bool preview,
            const morvek_core::game::trial::State& state, bool allow_note);

}  // namespace morvek_pc::trial
