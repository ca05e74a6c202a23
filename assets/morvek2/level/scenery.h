// The stage lists the world's scenery reads each frame: the light and sound
// emitters, the two light colour tables and the two scenery model lists.
// No loader fills them yet (where the disc keeps them is not known), so a
// loaded level holds them empty.
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"

namespace morvek_assets::morvek2::level::scenery {

// One 40-byte emitter record.
struct Emitter {
    bool enabled = false;
    int16_t kind = 0;
    std::array<int32_t, 3> position{};
    // A light colour entry, or for a disabled emitter the static object it
    // shows.
    uint16_t index = 0;

    MORVEK_FIELDS(enabled, kind, position, index)
    bool operator==(const Emitter&) const = default;
};

// One 10-byte light colour record: the second value is a height factor,
// the fifth a phase colour.
using LightColour = std::array<int16_t, 5>;

// One 12-byte scenery model record. In the first list the second value is
// the model's height offset; in the second the fourth to sixth are its half
// extents in y, x and z.
using SceneryModel = std::array<int16_t, 6>;

}  // namespace morvek_assets::morvek2::level::scenery
