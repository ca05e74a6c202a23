// The stage setup: the starting cast of a mission, and the mission
// statistics the score is measured against, raised by the actors as kills
// happen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_core::actor {
struct Context;
}
namespace morvek_core::roster {
struct Roster;
}
namespace morvek_core::items {
struct Items;
}
namespace morvek_core::misc {
struct Misc;
}

namespace morvek_core::game::setup {

struct Statistics {
    int16_t citizens = 0;     // civilians (actor kinds 0x90 to 0x9F)
    int16_t enemies = 0;      // every other countable actor, bosses included
    int16_t bosses = 0;       // actor kinds 0x80 to 0x8F
    int16_t criticals = 0;    // stealth kills
    int16_t murders = 0;      // other kills
    int16_t friend_hits = 0;  // civilians struck

    MORVEK_FIELDS(citizens, enemies, bosses, criticals, murders, friend_hits)
    bool operator==(const Statistics&) const = default;
};

struct Cast {
    size_t player = 0;  // the player's roster slot
    Statistics statistics;
};

// Fills the empty roster, item and prop tables with the mission's starting
// cast and counts it.
morvek_assets::Result<Cast> construct(roster::Roster& roster, items::Items& items, misc::Misc& props,
                                      uint16_t player_kind, actor::Context& world);

}  // namespace morvek_core::game::setup
