// The themed panel of large tool buttons, each naming a tool and its
// shortcut, for mouse and touch users.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <span>
#include <string_view>

struct ImGuiContext;

namespace morvek_pc::ui::theme {

inline constexpr const char* kToolsHeading = "KELVASH TOOLS";
// The width of a panel's contents and of every tool button, in points.
inline constexpr float kToolWidth = 244.0f;
inline constexpr float kToolHeight = 42.0f;
// The panel's margin around its contents.
inline constexpr float kPanelMargin = 10.0f;
// The label and the shortcut sit this far inside a button's edges.
inline constexpr float kToolInset = 12.0f;
inline constexpr float kLabelSize = 15.0f;
inline constexpr float kAccentSize = 11.0f;
// No widget inside a panel is lower than this, in points.
inline constexpr float kMinimumHeight = 30.0f;
// The lower share of the screen where both games draw their health and
// items: notice and prompt lines sit above it.
inline constexpr float kHudShare = 1.0f / 6.0f;

// Draws the framed panel at the cursor of the current window: the heading,
// then `contents` in the panel's style, which is put back afterwards. The
// panel is the window's last item.
void tools(ImGuiContext& context, const std::function<void()>& contents);
// One tool button with its shortcut hint (possibly empty), its id the
// label's; true when clicked or activated from the keyboard.
bool tool(ImGuiContext& context, std::string_view label, std::string_view shortcut);

// The shell's notice line over everything at the bottom left of the
// screen, on a dark band so that it reads over any scene; above `floor`
// (a panel's top edge) when that is higher.
void notice(ImGuiContext& context, std::string_view text, std::optional<float> floor = std::nullopt);

}  // namespace morvek_pc::ui::theme
