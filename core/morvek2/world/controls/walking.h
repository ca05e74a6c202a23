// Scripted walking: the native clip the player walks with while the walk
// input is held.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::morvek2::world::controls::walking {

struct Walking {
    int16_t clip = 0;
    bool held = false;  // the walk input is held this frame

    MORVEK_FIELDS(clip, held)
    bool operator==(const Walking&) const = default;
};

}  // namespace morvek_core::morvek2::world::controls::walking
