// A sword guard readied to spar with the player, for the clips that show
// melee combat.
#pragma once

#include <cstddef>

#include "assets/result.h"
#include "core/game/game.h"

namespace morvek_pc::demo {

// Turns the partner (an occupied actor slot) to face the player, makes both
// of them unhurtable, the partner hardy and the game hard, and settles it
// for three seconds.
morvek_assets::Status sparring(morvek_core::game::Game& game, size_t partner);

}  // namespace morvek_pc::demo
