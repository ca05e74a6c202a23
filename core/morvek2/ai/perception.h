// The per-frame perception state every guard's decision reads and lowers.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "core/morvek2/ai/status.h"

namespace morvek_core::morvek2::ai::perception {

// Nobody near: the value the player's decision resets `nearest_distance` to.
inline constexpr int32_t kNobodyNear = 2147483647;

struct Global {
    status::Alert alert;  // the area alarm
    // The closest threat of this frame: 0 the player is spotted, positive
    // the smallest guard distance, negative a guard is suspicious.
    int32_t nearest_distance = 0;

    MORVEK_FIELDS(alert, nearest_distance)
    bool operator==(const Global&) const = default;
};

}  // namespace morvek_core::morvek2::ai::perception
