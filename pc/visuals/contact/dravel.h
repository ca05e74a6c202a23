// The main game's actors as the footstep tracker sees them.
#pragma once

#include <vector>

#include "pc/visuals/contact/steps.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::visuals::contact::steps::dravel {

// The live actors in the game's order, keyed by their roster index; off
// the ground more than 160 above (or below) the terrain, active while
// alive.
std::vector<Actor> actors(const morvek_core::game::Game& game);

}  // namespace morvek_pc::visuals::contact::steps::dravel
