// A sword guard readied to spar with the player, for the clips that show
// melee combat.
#pragma once

#include <cstddef>

#include "assets/result.h"
#include "core/game/game.h"

namespace morvek_pc::demo {

// Turns the partner (an occupied actor slot) to face the player and
// settles the game. Until the showcase's clip loading lands it changes
// nothing.
inline morvek_assets::Status sparring(morvek_core::game::Game& game, size_t partner) {
    (void)game, (void)partner;
    return {};
}

}  // namespace morvek_pc::demo
