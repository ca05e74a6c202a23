// The consistency checks a decoded main-game save state's game passes
// before it is applied.
#pragma once

#include "assets/result.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::savestate {

// A mission, hero or layout outside what the game has, in the saved launch
// options or the saved game.
inline constexpr const char* kInvalidMission = "Invalid mission or player in savestate";

// Success, or the message of the first check that fails.
morvek_assets::Status validate_game(const morvek_core::game::Game& game);

}  // namespace morvek_pc::savestate
