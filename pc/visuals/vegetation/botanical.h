// Leafy canopies and per-placement plant shapes. At the highest foliage
// levels, small folded hexagonal leaves are scattered over a plant's
// triangles wherever its own texture shows foliage of the right colour; and
// every placed copy of a plant is turned, scaled and bent a little by a
// variant drawn from its seed words. Both are deterministic: the canopy
// generator restarts from a fixed seed on every call.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "assets/fields.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/models/material.h"

namespace morvek_pc::visuals::vegetation {
enum class Kind : uint8_t;
}

namespace morvek_pc::visuals::vegetation::botanical {

struct Variant;

// A plant model's bounds in model units.
struct Shape {
    float center_x = 0;
    float base = 0;  // the largest y, the lowest point (y points down)
    float center_z = 0;
    float height = 1;  // at least 1

    MORVEK_FIELDS(center_x, base, center_z, height)
    bool operator==(const Shape&) const = default;

    // An empty list gives centres that are not numbers, base -infinity and
    // height 1.
    static Shape create(std::span<const render_mesh::Vertex> vertices);
    // The variant of one placement, from three seed words.
    Variant variant(uint32_t s0, uint32_t s1, uint32_t s2) const;
};

// One placement's variation of a plant: a turn about the vertical axis, a
// scale per axis and a bend phase.
struct Variant {
    Shape shape;
    // (c, 0, -s), (0, 1, 0), (s, 0, c) for the yaw's cosine c and sine s.
    std::array<std::array<float, 3>, 3> rotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::array<float, 3> scale{1, 1, 1};
    float phase = 0;  // radians

    MORVEK_FIELDS(shape, rotation, scale, phase)
    bool operator==(const Variant&) const = default;

    // Rewrites one vertex's position and normal: the base stays, the crown
    // turns, scales and leans in full.
    void vertex(render_mesh::Vertex& vertex) const;
};

// A copy of `vertices` (a triangle list of one leaves, blossoms, autumn or
// shrub group) followed by its leaves, 12 vertices each from `budget`,
// stopping when fewer than 12 remain.
std::vector<render_mesh::Vertex> canopy(std::span<const render_mesh::Vertex> vertices,
                                        std::span<const models::Material> materials, Kind kind, bool dense,
                                        uint64_t& budget);

}  // namespace morvek_pc::visuals::vegetation::botanical
