// The title screen's on-screen controls over its picture: the menu's click
// zones, the mission-editor notice and the bottom bar.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "pc/morvek2/native/campaign/action.h"
#include "pc/morvek2/native/title/title.h"

struct ImGuiContext;

namespace morvek_pc::morvek2::native::presentation::title {

inline constexpr const char* kNoticeTitle = "Morvek 2 mission editor";
inline constexpr const char* kNoticeText = "The Morvek 2 mission editor has not been ported yet.";
inline constexpr const char* kNoticeButton = "Back to title";
inline constexpr const char* kBackButton = "\u25c0 Kelvash Dravel \u00b7 Left / Right \u25b6";
inline constexpr std::array<const char*, 3> kEntryTooltips = {"Campaign", "Mission editor (not yet ported)",
                                                              "PC settings"};
// A menu entry's click zone in canvas points, centred on its sprite.
inline constexpr float kZoneWidth = 96;
inline constexpr float kZoneHeight = 14;
// The bottom bar: its lift above the screen's bottom edge, the frame's fill
// alpha and inner margin, and the least height of its buttons, in points.
inline constexpr float kBarLift = 6;
inline constexpr uint8_t kBarAlpha = 250;
inline constexpr float kBarMargin = 2;
inline constexpr float kButtonHeight = 36;
// The canvas's rectangle on the GUI screen (left, top, right, bottom), the
// title's bottom strip (kTitleStrip) kept free for the controls.
std::array<float, 4> rect(ImGuiContext& context);

// The primary button's label: the entry ("Start" while the menu is
// closed), " · Enter / " and the confirm button.
std::string primary_label(const native::title::Title& title, std::string_view confirm);

// The action of the frame; `confirm` names the confirm pad button, and
// `back_available` offers the way back to the main game.
std::optional<campaign::Action> controls(ImGuiContext& context, const native::title::Title& title,
                                         std::string_view confirm, bool back_available);

}  // namespace morvek_pc::morvek2::native::presentation::title
