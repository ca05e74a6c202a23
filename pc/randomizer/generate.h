// Randomizer runs: a seed document and a round number, and the plan of the
// round they give.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/randomizer/config.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::visuals::appearance::library {
class Library;
}

namespace morvek_pc::randomizer::generate {

// The plan of one round.
struct Plan {
    std::optional<int16_t> player_health;  // the player's maximum health, when the round sets one
    uint16_t sight = 0;                    // from the rules' sight range

    MORVEK_FIELDS(player_health, sight)
    bool operator==(const Plan&) const = default;
};

struct Run {
    config::Document document;
    uint32_t round = 0;

    MORVEK_FIELDS(document, round)
    bool operator==(const Run&) const = default;

    // The round's game, ready to play, and its plan; nothing of a half-built
    // round survives an error.
    morvek_assets::Result<std::pair<morvek_core::game::Game, Plan>> load(
        const morvek_assets::game::GameAssets& assets, const visuals::appearance::library::Library& library) const;
    // The run's next round; an error when the run has none left.
    morvek_assets::Result<Run> next() const;
};

}  // namespace morvek_pc::randomizer::generate
