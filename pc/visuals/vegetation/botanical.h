// The plant shape of a stage object kept for per-placement variation of
// its crown: its centre, its lowest point and its height, in model units.
#pragma once

#include "assets/fields.h"

namespace morvek_pc::visuals::vegetation::botanical {

struct Shape {
    float x = 0;       // centre
    float base = 0;    // the largest y, the lowest point (y points down)
    float z = 0;       // centre
    float height = 1;  // at least 1

    MORVEK_FIELDS(x, base, z, height)
    bool operator==(const Shape&) const = default;
};

}  // namespace morvek_pc::visuals::vegetation::botanical
