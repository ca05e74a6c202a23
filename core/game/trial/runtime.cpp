#include "core/game/game.h"

namespace morvek_core::game {

// Tile-mission activation: nothing is activated yet.
Status Game::activate_trial(bool first) {
    (void)first;
    return {};
}

}  // namespace morvek_core::game
