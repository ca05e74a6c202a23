// The stage setup's mission statistics: the cast counters the score is
// measured against, raised by the actors as kills happen.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::game::setup {

struct Statistics {
    int16_t citizens = 0;   // civilians (actor kinds 0x90 to 0x9F)
    int16_t enemies = 0;    // every other countable actor
    int16_t criticals = 0;  // stealth kills

    MORVEK_FIELDS(citizens, enemies, criticals)
    bool operator==(const Statistics&) const = default;
};

}  // namespace morvek_core::game::setup
