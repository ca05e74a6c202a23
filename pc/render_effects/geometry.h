// One frame's effect triangles (blood, sparks, sprites, HUD, retail 2-D
// primitives) and the ordered batches that say which blend each range is
// drawn with.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/render_mesh/vertex.h"

namespace morvek_pc::render_effects {

// Blend modes: 0 opaque, 1 to 4 the console's semi-transparency codes 0 to
// 3, 5 the translucent mode of the HD impact effects.
struct Batch {
    struct Range {
        uint32_t start = 0;
        uint32_t end = 0;  // exclusive
        bool operator==(const Range&) const = default;
    };
    Range range;
    uint8_t blend = 0;
    bool operator==(const Batch&) const = default;
};

struct Geometry {
    std::vector<render_mesh::Vertex> vertices;  // triangle k is 3k, 3k + 1, 3k + 2
    std::vector<Batch> batches;                 // drawn in list order
};

}  // namespace morvek_pc::render_effects
