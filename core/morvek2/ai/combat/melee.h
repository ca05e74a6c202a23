// A close fighter's approach and strike clock.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::ai::combat {

// A new one is all zero.
struct Melee {
    uint8_t attack_delay = 0;  // frames since the last attack press
    bool engaged = false;      // closed in; false while walking to the approach point
    // The approach point relative to the target (y always 0); zero asks for a new one.
    morvek_core::math::Vector3<int32_t> offset{};

    MORVEK_FIELDS(attack_delay, engaged, offset)
    bool operator==(const Melee&) const = default;
};

}  // namespace morvek_core::morvek2::ai::combat
