// The mission and hero selection's on-screen controls over its picture: its
// click zones and button bar. The equipment screen's controls share the
// zone and bar helpers.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "pc/morvek2/native/campaign/action.h"
#include "pc/morvek2/native/selection/selection.h"

struct ImGuiContext;

namespace morvek_pc::morvek2::native::presentation::selection {

// A click zone in canvas units: its centre (offset from the canvas centre)
// and size.
struct Zone {
    std::array<float, 2> centre{};
    std::array<float, 2> size{};
    const char* tooltip = "";  // empty: none
};

// The list rows 0 to 3, the hero arrows and the scroll arrows.
inline constexpr std::array<Zone, 8> kZones = {{
    {{-73, -65}, {164, 24}, "Select mission"},
    {{-73, -40}, {164, 24}, "Select mission"},
    {{-73, -15}, {164, 24}, "Select mission"},
    {{-73, 10}, {164, 24}, "Select mission"},
    {{30, -95}, {24, 24}, "Previous character"},
    {{136, -95}, {24, 24}, "Next character"},
    {{-73, -83}, {30, 12}, "Previous mission"},
    {{-73, 30}, {30, 16}, "Next mission"},
}};

// The canvas's rectangle on the GUI screen (left, top, right, bottom).
std::array<float, 4> rect();

// An invisible fixed area ("key", number) over the canvas `canvas` with its
// tooltip; whether it was clicked.
bool zone(const std::array<float, 4>& canvas, std::string_view key, size_t number, const Zone& z);

// The button bar at the bottom centre: a black frame, buttons at least 36
// points tall; `min_width` 0 sizes it to its buttons. End with end_bar().
void begin_bar(const char* id, float min_width);
void end_bar();

// "Start · Enter / " and the confirm button; "Back · " and the cancel one.
std::string start_label(std::string_view confirm);
std::string back_label(std::string_view cancel);

// The action of the frame; `confirm` and `cancel` name the pad buttons.
std::optional<campaign::Action> controls(const native::selection::Selection& screen, ImGuiContext& context,
                                         std::string_view confirm, std::string_view cancel);

}  // namespace morvek_pc::morvek2::native::presentation::selection
