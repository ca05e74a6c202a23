// The refusals a settings edit and a value reset share: rows that act only
// inside the hosted second game.
#pragma once

#include <optional>
#include <string>

#include "pc/settings/menu.h"

namespace morvek_pc::window {

std::optional<std::string> second_game_refusal(const settings::menu::Item& item);

}  // namespace morvek_pc::window
