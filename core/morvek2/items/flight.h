// The ballistic state every thrown item carries: where it is, how it moves
// and the floor it will come to rest on.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::items::flight {

using morvek_core::math::Vector3;

struct Flight {
    Vector3<int32_t> position{};
    // Per-update displacement, or a 4096-long direction scaled by `speed`.
    Vector3<int32_t> velocity{};
    int32_t gravity = 0;
    int32_t speed = 0;
    int32_t floor = 0;  // Y of the floor under the item; larger is lower
    bool submerged = false;

    MORVEK_FIELDS(position, velocity, gravity, speed, floor, submerged)
    bool operator==(const Flight&) const = default;
};

}  // namespace morvek_core::morvek2::items::flight
