#include "core/game/game.h"

namespace morvek_core::game {

Result<bool> Game::begin_update(uint16_t pad, drawing::Step step, bool cinematic_only) {
    (void)pad;
    (void)step;
    (void)cinematic_only;
    tick += 1;
    return false;
}

Status Game::finish_recorded_update(bool presented) {
    (void)presented;
    return {};
}

Status Game::step(uint16_t pad) {
    if (MORVEK_TRY(begin_update(pad, drawing::Step::Normal, false))) return finish_recorded_update(true);
    return {};
}

Result<bool> Game::step_cinematic(uint16_t pad) {
    const bool was_active = cinematic.active;
    const bool moved = MORVEK_TRY(begin_update(pad, drawing::Step::Normal, true));
    if (moved) MORVEK_TRY(finish_recorded_update(true));
    return was_active || moved;
}

Result<bool> Game::begin_recorded_update(uint16_t pad, drawing::Step step) {
    return begin_update(pad, step, false);
}

void Game::steer_player(int16_t facing) {
    (void)facing;
}

std::optional<int32_t> Game::death_wait_ticks() const {
    return std::nullopt;
}

Status Game::observe_death() {
    return morvek_assets::fail("Post-death observation requires a finished death sequence");
}

}  // namespace morvek_core::game
