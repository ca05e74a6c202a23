// A pad input held for a counted number of frames: quick turns, the walks
// after them, and jumps.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::morvek2::ai::steering {

struct ForcedInput {
    uint16_t held = 0;      // the buttons pressed while it lasts
    int16_t remaining = 0;  // frames left

    MORVEK_FIELDS(held, remaining)
    bool operator==(const ForcedInput&) const = default;
};

}  // namespace morvek_core::morvek2::ai::steering
