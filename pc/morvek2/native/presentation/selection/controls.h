// The mission and hero selection's on-screen controls over its picture: its click
// zones and button bar.
//
// Not built yet: the controls draw nothing and give no action.
#pragma once

#include <optional>
#include <string_view>

#include "pc/morvek2/native/campaign/action.h"
#include "pc/morvek2/native/selection/selection.h"

struct ImGuiContext;

namespace morvek_pc::morvek2::native::presentation::selection {

// The action of the frame; `confirm` and `cancel` name the pad buttons.
std::optional<campaign::Action> controls(const native::selection::Selection& screen, ImGuiContext& context,
                                         std::string_view confirm, std::string_view cancel);

}  // namespace morvek_pc::morvek2::native::presentation::selection
