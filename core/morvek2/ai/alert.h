// The states of alerted guards: confusion, and investigating a body.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::ai::alert {

enum class ConfusionPhase : uint8_t { Right, Retreat, Left };
MORVEK_ENUM_NAMES(ConfusionPhase, "Right", "Retreat", "Left")

struct Confusion {
    ConfusionPhase phase = ConfusionPhase::Right;
    bool started = false;   // the phase's first frame was played
    uint8_t remaining = 0;  // frames left of a retreat

    MORVEK_FIELDS(phase, started, remaining)
    bool operator==(const Confusion&) const = default;
};

struct CorpseInvestigation {
    morvek_core::math::Vector3<int32_t> position{};  // where the body lies
    bool arrived = false;  // reached it and raised the alarm
    int16_t elapsed = 0;   // frames walking toward it
    uint8_t turning = 0;   // frames left of the current look-around turn

    MORVEK_FIELDS(position, arrived, elapsed, turning)
    bool operator==(const CorpseInvestigation&) const = default;
};

}  // namespace morvek_core::morvek2::ai::alert
