#include "core/game/game.h"

namespace morvek_core::game {

// No cinematic starts yet, so none runs: its camera, captions and second
// half have nothing to do.
Result<bool> Game::start_cinematic(uint8_t) { return false; }

Status Game::cinematic_camera(uint16_t) { return {}; }

void Game::cinematic_text() {}

Status Game::cinematic_step() { return {}; }

}  // namespace morvek_core::game
