// What a guard's last sight test measured, the distances it judges by, and
// its verdict.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::ai::sight {

using morvek_core::math::Vector3;

struct Sight {
    int32_t distance = 0;      // 3-D distance to the target; 2147483647 when too far to measure
    int16_t angle = 0;         // bearing of the target from the guard's facing, -2047..2048
    int16_t player_angle = 0;  // bearing of the guard from the reference actor's facing
    Vector3<int32_t> destination{};  // where the target was last seen along a clear ray

    MORVEK_FIELDS(distance, angle, player_angle, destination)
    bool operator==(const Sight&) const = default;
};

struct Thresholds {
    int32_t notice = 0;
    int32_t recognize = 0;
    int32_t forget = 0;

    MORVEK_FIELDS(notice, recognize, forget)
    bool operator==(const Thresholds&) const = default;
};

struct Ranges {
    Thresholds standing;
    Thresholds crouched;

    MORVEK_FIELDS(standing, crouched)
    bool operator==(const Ranges&) const = default;
};

enum class Visibility : uint8_t { Unchanged, Hidden, Unnoticed, Recognized, Suspicious };
MORVEK_ENUM_NAMES(Visibility, "Unchanged", "Hidden", "Unnoticed", "Recognized", "Suspicious")

}  // namespace morvek_core::morvek2::ai::sight
