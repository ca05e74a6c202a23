// The lightning bolt's own state: where it starts and where it points.
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::items::lightning {

struct Lightning {
    math::Vector3<int32_t> start{};
    std::array<int16_t, 3> rotation{};  // x, y, z, 4096 to the turn

    MORVEK_FIELDS(start, rotation)
    bool operator==(const Lightning&) const = default;
};

}  // namespace morvek_core::items::lightning
