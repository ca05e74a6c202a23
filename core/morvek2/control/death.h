// Where the victim's side of a stealth kill stands in its sequence of timed
// events.
#pragma once

#include <cstddef>

#include "assets/fields.h"

namespace morvek_core::morvek2::control::death {

struct StealthPlayback {
    size_t hero = 0;   // the playable character, 0 to 2
    size_t style = 0;  // 0 to 6
    size_t next = 0;   // the sequence's next event to fire

    MORVEK_FIELDS(hero, style, next)
    bool operator==(const StealthPlayback&) const = default;
};

}  // namespace morvek_core::morvek2::control::death
