// The next action a control step asks of its actor, applied by the world
// after the step through the actor's motion change, and the per-frame input
// the world hands the step and reads back from it.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "core/morvek2/physics.h"

namespace morvek_core::morvek2::control {

struct Request {
    uint16_t action = 0;  // the action code to play next; the world starts it at the current one
    uint8_t kind = 1;     // the velocity mode of the change: 0 stop, 1 keep, 2 from the new clip

    MORVEK_FIELDS(action, kind)
    bool operator==(const Request&) const = default;
};

// Built by the world for one actor and frame before the control calls.
struct ControlInput {
    uint32_t clock = 0;    // the world's tick
    physics::Water water;  // the actor's water this frame
    uint16_t held = 0;     // the pad's buttons after the world's adjustments; the bodies write theirs back
    uint16_t mode = 0;     // the camera's mode, stored back into the camera after the step
    uint16_t phase = 0;    // the world's script word; 0 in ordinary play
    uint16_t rig_word = 0;
    bool is_player = false;
    bool is_focus = false;  // the actor is the controls' camera actor

    MORVEK_FIELDS(clock, water, held, mode, phase, rig_word, is_player, is_focus)
    bool operator==(const ControlInput&) const = default;
};

}  // namespace morvek_core::morvek2::control
