// Analogue walking: the walking clip the player borrows, and the host's
// decision for the coming update that the player walks. The running clip is
// not kept; it is found from the running registrations when needed.
#pragma once

#include <cstddef>

#include "assets/fields.h"

namespace morvek_core::game::walking {

struct State {
    size_t clip = 0;    // in the mission's shared clip list
    bool held = false;  // the player walks this update

    MORVEK_FIELDS(clip, held)
    bool operator==(const State&) const = default;

    // Written by the host before each update; an update without gameplay
    // input never walks.
    void latch(bool live, bool walk) { held = live && walk; }
};

}  // namespace morvek_core::game::walking
