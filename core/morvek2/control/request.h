// The next action a control step asks of its actor, applied by the world
// after the step through the actor's motion change.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::morvek2::control {

struct Request {
    uint16_t action = 0;  // the action code to play next; the world starts it at the current one
    uint8_t kind = 1;     // the velocity mode of the change: 0 stop, 1 keep, 2 from the new clip

    MORVEK_FIELDS(action, kind)
    bool operator==(const Request&) const = default;
};

}  // namespace morvek_core::morvek2::control
