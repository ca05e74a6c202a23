// Whether an actor can be, or was, part of a reinforcement call. The second
// game's save state stores it in the same form.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::ai {

enum class Recruitment : uint8_t {
    Available,      // may call for or join reinforcements; every actor starts here
    Called,         // has called reinforcements
    Reinforcement,  // was spawned as a reinforcement
    Requested,      // was summoned to join a call
};
MORVEK_ENUM_NAMES(Recruitment, "Available", "Called", "Reinforcement", "Requested")

}  // namespace morvek_core::ai
