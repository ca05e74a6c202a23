// The title screen's on-screen controls over its picture: the menu's click
// zones, the mission-editor notice and the bottom bar.
//
// Not built yet: the controls draw nothing and give no action.
#pragma once

#include <optional>
#include <string_view>

#include "pc/morvek2/native/campaign/action.h"
#include "pc/morvek2/native/title/title.h"

struct ImGuiContext;

namespace morvek_pc::morvek2::native::presentation::title {

// The action of the frame; `confirm` names the confirm pad button, and
// `back_available` offers the way back to the main game.
std::optional<campaign::Action> controls(ImGuiContext& context, const native::title::Title& title,
                                         std::string_view confirm, bool back_available);

}  // namespace morvek_pc::morvek2::native::presentation::title
