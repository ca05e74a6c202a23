// A controller-vibration request the second game's world hands its host: the
// two motors' strengths and the cause, which the host scales by the user's
// vibration settings for that cause.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "core/effects/rumble.h"

namespace morvek_core::morvek2::feedback {

struct Feedback {
    uint8_t motor_a = 0;  // 0 off, anything else full strength
    uint8_t motor_b = 0;  // 0 to 255
    int16_t frames = 0;   // carried with the request; the host's player does not read it
    std::optional<::morvek_core::effects::RumbleAction> action;  // none when nothing vibrates

    MORVEK_FIELDS(motor_a, motor_b, frames, action)
    bool operator==(const Feedback&) const = default;

    void clear() { *this = {}; }
};

}  // namespace morvek_core::morvek2::feedback
