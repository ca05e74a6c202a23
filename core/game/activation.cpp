#include "core/game/game.h"

namespace morvek_core::game {

// Every actor the stage setup made active stays active.
Status Game::activate() { return {}; }

}  // namespace morvek_core::game
