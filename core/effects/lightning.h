// One lightning bolt of one update: its world corner points.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::effects::lightning {

struct Bolt {
    math::Vector3<int32_t> from{};
    math::Vector3<int32_t> to{};
    std::vector<math::Vector3<int32_t>> points;  // corners; the first is `from`
    std::array<uint8_t, 3> colour{};

    MORVEK_FIELDS(from, to, points, colour)
    bool operator==(const Bolt&) const = default;
};

}  // namespace morvek_core::effects::lightning
