// The player's aim for thrown items and arrows, and the reticle it hands to
// the HUD.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::items::aim {

using morvek_core::math::Vector3;

struct Aim {
    Vector3<int32_t> direction{};
    std::optional<int32_t> reach;  // horizontal length to the target when it lies ahead
    Vector3<int32_t> target{};     // the aimed point
    int32_t distance = 0;
    int32_t phase = 0;  // consecutive updates in the aiming camera mode

    MORVEK_FIELDS(direction, reach, target, distance, phase)
    bool operator==(const Aim&) const = default;
};

struct Reticle {
    int16_t scale = 0;     // 4096 full size
    bool locked = false;   // the aim is usable

    MORVEK_FIELDS(scale, locked)
    bool operator==(const Reticle&) const = default;
};

}  // namespace morvek_core::morvek2::items::aim
