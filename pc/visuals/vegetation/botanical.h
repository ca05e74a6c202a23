// The plant shape of a stage object kept for per-placement variation of
// its crown: its centre, its lowest point and its height, in model units;
// and the variant one placement draws it with.
#pragma once

#include <array>

#include "assets/fields.h"
#include "pc/render_mesh/vertex.h"

namespace morvek_pc::visuals::vegetation::botanical {

struct Shape {
    float x = 0;       // centre
    float base = 0;    // the largest y, the lowest point (y points down)
    float z = 0;       // centre
    float height = 1;  // at least 1

    MORVEK_FIELDS(x, base, z, height)
    bool operator==(const Shape&) const = default;
};

// One placement's variation of a plant: a turn about the vertical axis, a
// scale per axis and a sway phase.
struct Variant {
    Shape shape;
    std::array<std::array<float, 3>, 3> rotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};  // rows
    std::array<float, 3> scale{1, 1, 1};
    float phase = 0;  // radians

    // Applies the variant to one vertex in place. Not in this build: the
    // vertex stays as it is.
    void vertex(render_mesh::Vertex& vertex) const;
};

}  // namespace morvek_pc::visuals::vegetation::botanical
