#include "core/game/game.h"

namespace morvek_core::game {

// Tile-mission activation: nothing is activated yet.
Status Game::activate_trial(bool first) {
    (void)first;
    return {};
}

// The tile mission's HUD, traps and second half: nothing runs yet.
void Game::draw_trial_hud() {}

Status Game::trial_traps() { return {}; }

Status Game::trial_finish() { return {}; }

}  // namespace morvek_core::game
