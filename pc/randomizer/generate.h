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
namespace morvek_assets::stage {
struct MissionAssets;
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
    uint64_t mission = 0;  // a destination of the catalog
    int16_t character = 0;
    uint64_t layout = 0;     // 0 any, else the layout index + 1
    uint8_t difficulty = 0;  // 0 to 2
    std::optional<std::string> player_model;  // none keeps the hero's own body
    std::optional<uint16_t> health;           // the player's maximum health, when the round sets one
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
    // The plan of this round from the catalog's destinations and bodies;
    // the document's validation message when it does not fit the catalog.
    morvek_assets::Result<Plan> plan(const Catalog& catalog) const;
    // Rerolls the ground pickups of the loaded layout below kind 19 into
    // consumables the rules allow; every pickup counts for its index.
    void reroll_pickups(morvek_assets::stage::MissionAssets& assets) const;
    // Rolls the facing, body and health of every eligible actor and the two
    // reinforcement definitions; the first import or replacement error ends
    // it, the game half changed.
    morvek_assets::Status enemies(morvek_core::game::Game& game, const visuals::appearance::library::Library& library,
                                  const std::vector<Entry>& entries) const;
    // The same document one round on; "Randomizer round limit reached"
    // after the last round.
    morvek_assets::Result<Run> next() const;
    // The shareable text: the run's JSON with two-space indentation.
    std::string export_text() const;
    // A run of an exported text, or round 0 of a bare seed document.
    static morvek_assets::Result<Run> import(std::string_view text);
    Run clone() const { return *this; }
};

}  // namespace morvek_pc::randomizer::generate
