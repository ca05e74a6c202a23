// The shared world of the actor, item and effect tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/actor/actor.h"

namespace morvek_test {

// ---------------------------------------------------------------------------
// Actor records.
//
//     morvek_core::actor::Actor a = full_actor(20);  // every optional part present
//
// The actor has `parts` body parts on scene coordinates 10, 11, ... with a
// matrix and a posed motion track each, two weapons (slots 0 and 2), two trails, a patrol of three
// waypoints, a sheathing state with two attack records, a bleeding state, a
// severed part, a motion table whose pairs are out of motion order, and a
// value of its own in every other field.
morvek_core::actor::Actor full_actor(size_t parts = 4);

}  // namespace morvek_test
