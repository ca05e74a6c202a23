// The Level Studio window's names and sizes, the rules its layout follows
// and the playtest bar the overlay shows over a running playtest.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "pc/level_editor/command.h"
#include "pc/level_editor/project.h"

struct ImGuiContext;

namespace morvek_pc::level_editor {
struct Editor;
}

namespace morvek_pc::level_editor::ui {

inline constexpr const char* kTopPanel = "##studio-top";
inline constexpr const char* kTabPanel = "##studio-tabs";
inline constexpr const char* kStatusPanel = "##studio-status";
inline constexpr const char* kSidePanel = "##studio-side";
inline constexpr const char* kCentralPanel = "##studio-view";
inline constexpr const char* kLimitsWindow = "Project limits";
inline constexpr const char* kQuitQuestion = "Quit without saving?##studio-quit";
inline constexpr const char* kKeepOpen = "Keep the studio open";
inline constexpr const char* kCameraViews = "##studio-camera-views";
inline constexpr const char* kPlaytestBar = "##studio-playtest";

inline constexpr float kMinWidgetHeight = 30, kMinPanelHeight = 20, kTabHeight = 32;
inline constexpr float kSideWidth = 350, kSideMinimum = 310, kSideMaximum = 470;
inline constexpr float kLimitsWidth = 540;
inline constexpr float kPlaytestTop = 8;

// (columns, button width) of the tab bar in `available` points.
std::array<float, 2> tab_grid(float available);
// A quarter turn on, kept in 0 to 4095 (a stored yaw may be negative).
int32_t turned(int32_t yaw);
// "Limits · characters a/b · ornaments c/d · scenery e/f" (or source props
// on a campaign map).
std::string limits_summary(const project::Project& project);
// The "studio-objective" combo over the five objectives in value order.
void objective(ImGuiContext& context, morvek_assets::trial::mission::Objective& objective);
// One row of a two-column grid: the label, then a slider over `value` from
// `start` to `end` in whole steps, which pulls a stored value into range.
void slider(ImGuiContext& context, const char* label, uint16_t& value, uint16_t start, uint16_t end);
// Over a running playtest: its keys, the status line and "Return to
// editing", which leaves `Return` in `asked`.
void playtest_bar(ImGuiContext& context, const Editor& editor, std::optional<Command>& asked);

}  // namespace morvek_pc::level_editor::ui
