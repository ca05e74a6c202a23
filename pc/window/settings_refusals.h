// The refusals a settings edit and a value reset share: rows that act only
// inside the hosted second game.
#pragma once

#include "assets/result.h"
#include "pc/settings/menu.h"

namespace morvek_pc::window {

morvek_assets::Status second_game_refusal(const settings::menu::Item& item);

}  // namespace morvek_pc::window
