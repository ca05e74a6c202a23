// The walking edit of the player: its clip, installed into a game.
#pragma once

#include "assets/result.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::walking {

morvek_assets::Status configure(morvek_core::game::Game& game, const morvek_assets::game::GameAssets& assets,
                                bool enabled);

}  // namespace morvek_pc::walking
