// The themed panel of large tool buttons, each naming a tool and its
// shortcut, for mouse and touch users.
#pragma once

#include <functional>
#include <string_view>

struct ImGuiContext;

namespace morvek_pc::ui::theme {

inline constexpr const char* kToolsHeading = "KELVASH TOOLS";

// Draws the framed panel with its heading at the cursor of the current
// window and runs `contents` inside it.
void tools(ImGuiContext& context, const std::function<void()>& contents);
// One tool button with its shortcut hint (possibly empty); true when
// clicked.
bool tool(ImGuiContext& context, std::string_view label, std::string_view shortcut);

}  // namespace morvek_pc::ui::theme
