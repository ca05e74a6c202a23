// Randomizer runs: a seed document and a round number, and the plan of the
// round they give.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    uint32_t mission = 0;  // a destination of the catalog
    int16_t character = 0;
    uint64_t layout = 0;     // 0 any, else the layout index + 1
    uint8_t difficulty = 0;  // 0 to 2
    std::optional<std::string> player_model;  // none keeps the hero's own body
    std::optional<int16_t> health;            // the player's maximum health, when the round sets one
    std::vector<uint8_t> inventory;           // a count per item, 255 unlimited
    uint16_t sight = 0;                       // from the rules' sight range
    uint32_t seed = 0;

    MORVEK_FIELDS(mission, character, layout, difficulty, player_model, health, inventory, sight, seed)
    bool operator==(const Plan&) const = default;
};

struct Run {
    static constexpr std::string_view json_name = "Run";
    static constexpr bool json_deny_unknown = true;

    config::Document document;
    uint32_t round = 0;

    MORVEK_FIELDS(document, round)
    bool operator==(const Run&) const = default;

    // The round's game, ready to play, and its plan; nothing of a half-built
    // round survives an error.
    morvek_assets::Result<std::pair<morvek_core::game::Game, Plan>> load(
        const morvek_assets::game::GameAssets& assets, const visuals::appearance::library::Library& library) const;
    // The plan of this round from the catalog's destinations and bodies.
    // Not built yet: refused with the randomizer's notice.
    morvek_assets::Result<Plan> plan(const Catalog& catalog) const;
    // The same document one round on; "Randomizer round limit reached"
    // after the last round.
    morvek_assets::Result<Run> next() const;
};

}  // namespace morvek_pc::randomizer::generate
