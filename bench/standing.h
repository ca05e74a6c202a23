#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "core/game/game.h"

namespace morvek_bench {

// The kit's full cast closes in on a hero who stands at the start and cuts
// him down about 1,050 updates in; from then on the mission is decided and
// an update does almost nothing. A benchmark that plays on past that holds
// his health at its maximum after each update (outside its timing), so the
// fight goes on and what it times stays a mission in play.
inline void keep_hero_up(morvek_core::game::Game& game) {
    const auto& hero = std::as_const(game).player_actor();
    if (hero.health < hero.max_health) game.player_actor().health = hero.max_health;
}

// False, with the benchmark stopped on an error, once the mission is
// decided: its figures would time a finished game.
inline bool in_play(benchmark::State& state, const morvek_core::game::Game& game) {
    if (game.events.outcome == morvek_core::game::events::Outcome::Running) return true;
    state.SkipWithError(("the mission was decided at tick " + std::to_string(game.tick)).c_str());
    return false;
}

}  // namespace morvek_bench
