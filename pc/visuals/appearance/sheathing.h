// The draw / sheathe edit of the player: the imported second-game unarmed
// moves it can use, and its installation into a game.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "assets/morvek2/moves.h"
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

namespace imports {
// The imported moves of the user's second-game moves file.
morvek_assets::Result<morvek_assets::morvek2::Moves> load();
// Writes the moves as the user's second-game moves file.
morvek_assets::Status save(const morvek_assets::morvek2::Moves& moves);
}  // namespace imports

// The main game's boss character's attack clips: (its motion slot, the
// clip) in the character's order; "Missing Murreth character" without it.
// Not built yet: refused with its text.
morvek_assets::Result<std::vector<std::pair<int16_t, morvek_assets::motion::Clip>>> murreth_attacks(
    const morvek_assets::game::GameAssets& assets);

// Installs the settings' edit into the game.
morvek_assets::Status configure(morvek_core::game::Game& game, const morvek_assets::game::GameAssets& assets,
                                const morvek_core::game::sheathing::Settings& settings);

}  // namespace morvek_pc::sheathing
