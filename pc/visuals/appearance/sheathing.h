// The draw / sheathe edit of the player: the imported second-game unarmed
// moves it can use, and its installation into a game.
#pragma once

#include "assets/morvek2/moves.h"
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
}  // namespace imports

// Installs the settings' edit into the game.
morvek_assets::Status configure(morvek_core::game::Game& game, const morvek_assets::game::GameAssets& assets,
                                const morvek_core::game::sheathing::Settings& settings);

}  // namespace morvek_pc::sheathing
