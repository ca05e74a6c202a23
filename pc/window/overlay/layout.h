// The in-game window layout that one overlay update runs: which windows,
// panels and bars are shown, in which order, and what they asked for.
#pragma once

#include <string_view>

#include "pc/window/overlay.h"

namespace morvek_pc::window::overlay::layout {

// The tools strip: a fixed area at the top left with a button per tool.
inline constexpr const char* kToolsStrip = "##kelvash-tools";
inline constexpr float kToolsOffset = 14.0f;
// Folded below a front-end page's picture: the button that unfolds it.
inline constexpr const char* kToolsButton = "Tools\u2026##kelvash-tools";
inline constexpr const char* kToolsPopup = "##kelvash-tools-panel";
// The running tile mission's status area, this far below the top edge.
inline constexpr const char* kTrialStatus = "##trial-status";
inline constexpr float kTrialStatusTop = 8.0f;
inline constexpr const char* kRandomizerTool = "Randomizer";
inline constexpr const char* kStudioTool = "Level Studio";
inline constexpr const char* kLauncherTool = "Quick launcher";

// Lays out the frame's windows inside the running ImGui frame; requests go
// into `outcome` or the editors' pending fields, never into the game.
void run(ImGuiContext& context, const Frame& frame, Extras& extras, Outcome& outcome);

}  // namespace morvek_pc::window::overlay::layout
