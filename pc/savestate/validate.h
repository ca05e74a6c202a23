// The consistency checks a decoded main-game save state's game passes
// before it is applied.
#pragma once

#include "assets/result.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::savestate {

// Success, or the message of the first check that fails.
morvek_assets::Status validate_game(const morvek_core::game::Game& game);

}  // namespace morvek_pc::savestate
