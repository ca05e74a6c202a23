// A caller's memory of the stage surface its last floor query found. Every
// actor, item, probe and the camera keep their own; the world keeps one
// general-purpose cursor shared by animation, effects and the camera, so the
// order of the queries through it is part of the behaviour.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/fields.h"

namespace morvek_core::morvek2::terrain {

// One surface of the collision grid.
struct Surface {
    uint64_t cell = 0;   // row-major index of the grid cell
    uint64_t index = 0;  // position in that cell's surface list

    MORVEK_FIELDS(cell, index)
    bool operator==(const Surface&) const = default;
};

struct Cursor {
    std::optional<Surface> current;   // none after a miss or on a surface that is no floor
    std::optional<Surface> previous;  // the surface held before the last miss; the hit after a hit
    uint16_t attributes = 0;          // attributes word of the last surface found, 0 after a miss
    uint64_t fresh_index = 0;         // found by the last full search; 0 when the remembered surface answered

    MORVEK_FIELDS(current, previous, attributes, fresh_index)
    bool operator==(const Cursor&) const = default;
};

}  // namespace morvek_core::morvek2::terrain
