// The result of one finished mission, as the campaign records it.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::game::score {

struct Record {
    uint8_t bosses = 0;
    uint8_t enemies = 0;
    uint8_t found = 0;  // times the player was found
    uint8_t murders = 0;
    uint8_t criticals = 0;
    uint8_t friend_hits = 0;
    int32_t clock = 0;  // updates taken

    // A record with neither bosses nor enemies is an empty slot.
    bool filled() const { return bosses != 0 || enemies != 0; }
    bool operator==(const Record&) const = default;

    MORVEK_FIELDS(bosses, enemies, found, murders, criticals, friend_hits, clock)
};

}  // namespace morvek_core::game::score
