// The answer and the measurement of a guard's sight search.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::actor::sight {

enum class Detection : uint8_t {
    Gone,     // too far, beyond the height limits, or the line of sight is blocked
    Unseen,   // within reach but outside the field or range of view
    None,     // not tested in this update
    Seen,     // in view within the near range
    Glimpse,  // in view beyond the near range
};
MORVEK_ENUM_NAMES(Detection, "Gone", "Unseen", "None", "Seen", "Glimpse")

// What the last search measured.
struct Sight {
    int32_t distance = 0;  // observer to target point
    int16_t angle = 0;     // relative to the observer's facing, 4096ths of a turn

    MORVEK_FIELDS(distance, angle)
    bool operator==(const Sight&) const = default;
};

}  // namespace morvek_core::actor::sight
