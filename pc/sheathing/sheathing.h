// The draw / sheathe edit of the player: the imported second-game unarmed
// moves it can use, and its installation into a game.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "assets/motion/clip.h"
#include "assets/result.h"
#include "core/game/sheathing.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::sheathing {

// The main game's boss character's attack clips: (its motion slot, the
// clip) in the character's order; "Missing Murreth character" without it.
// Not built yet: refused with its text.
morvek_assets::Result<std::vector<std::pair<int16_t, morvek_assets::motion::Clip>>> murreth_attacks(
    const morvek_assets::game::GameAssets& assets);

// Installs the settings' edit into the game.
morvek_assets::Status configure(morvek_core::game::Game& game, const morvek_assets::game::GameAssets& assets,
                                const morvek_core::game::sheathing::Settings& settings);

}  // namespace morvek_pc::sheathing
