// Scripted walking: the native clip the player walks with while the walk
// input is held.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/morvek2/actor.h"

namespace morvek_core::morvek2::world::controls::walking {

struct Walking {
    int16_t clip = 0;
    bool held = false;  // the walk input is held this frame

    MORVEK_FIELDS(clip, held)
    bool operator==(const Walking&) const = default;

    // Plays a walk action (0x0003, 0x0103) with `clip` when `use_clip`, else
    // with the definition's clip, recomputing the velocity on a new clip.
    static morvek_assets::Status motion(int16_t clip, bool use_clip, actor::Actor& actor,
                                        const actor::Resources& resources);
};

}  // namespace morvek_core::morvek2::world::controls::walking
