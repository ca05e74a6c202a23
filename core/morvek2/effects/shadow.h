// A character's ground shadow: a flat quad under its two feet, recomputed
// every frame and never stored.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::effects::shadow {

struct Shadow {
    // Offsets from `centre`: back end, first side, second side, front end.
    std::array<math::Vector3<int16_t>, 4> corners{};
    math::Vector3<int32_t> centre{};  // midway between the feet, on the ground

    bool operator==(const Shadow&) const = default;

    // None when the feet are too far apart in height (more than 1024 after
    // scaling). The quad spans 1.5 times the feet's distance, never less
    // than twice `radius`.
    static std::optional<Shadow> create(const std::array<world::Foot, 2>& feet, int16_t radius,
                                        const math::Math& math);
    // Whether the front end projects on screen within `far`.
    static bool visible(const Shadow& shadow, const math::Matrix& camera, int32_t far);
};

}  // namespace morvek_core::morvek2::effects::shadow
