// How a second-game guard turns toward a point, and a pad input held for a
// counted number of frames: quick turns, the walks after them, and jumps.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"

namespace morvek_core::morvek2::ai::steering {

// The turn from `facing` toward the offset (dx, dz), in -2047..2048: a
// facing differs from the bearing `atan2` gives by half a turn. Not the main
// game's `Math::direction`, which negates the offset and folds otherwise.
// `atan2`'s message is passed on.
morvek_assets::Result<int16_t> direction(const math::Math& math, int32_t dx, int32_t dz, uint16_t facing);

struct ForcedInput {
    uint16_t held = 0;      // the buttons pressed while it lasts
    int16_t remaining = 0;  // frames left

    MORVEK_FIELDS(held, remaining)
    bool operator==(const ForcedInput&) const = default;
};

}  // namespace morvek_core::morvek2::ai::steering
