// The equipment selection's on-screen controls over its picture: its click
// zones and button bar.
//
// Not built yet: the controls draw nothing and give no action.
#pragma once

#include <optional>
#include <string_view>

#include "pc/morvek2/native/campaign/action.h"
#include "pc/morvek2/native/equipment/selection.h"

struct ImGuiContext;

namespace morvek_pc::morvek2::native::presentation::equipment {

// The action of the frame; `confirm` and `cancel` name the pad buttons.
std::optional<campaign::Action> controls(const native::equipment::Selection& screen, ImGuiContext& context,
                                         std::string_view confirm, std::string_view cancel);

}  // namespace morvek_pc::morvek2::native::presentation::equipment
