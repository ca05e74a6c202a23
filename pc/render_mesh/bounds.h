// The boxes over a vertex list that culling and shadow fitting use: one
// over the vertices that can cast shadows, one over scenery.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "pc/render_mesh/vertex.h"

namespace morvek_pc::render_mesh::bounds {

// Vertices with any of SCREEN, DEBUG, ALPHA or WATER cast no shadow: the
// shadow-caster shader discards them by the same mask.
inline constexpr uint32_t kNotCasting = SCREEN | DEBUG | ALPHA | WATER;
static_assert(kNotCasting == 0x10842);

struct Box {
    std::array<float, 3> min{};
    std::array<float, 3> max{};
    bool operator==(const Box&) const = default;
};

using Axes = std::array<std::array<float, 3>, 3>;  // x, y and z axis columns

// Grows the box (made at the first point) to take the point or the other
// box; a NaN side gives way to the other.
void grow(std::optional<Box>& box, const std::array<float, 3>& point);
void grow(std::optional<Box>& box, const Box& other);

struct Bounds {
    std::optional<Box> casters;
    std::optional<Box> scenery;
    bool foliage = false;  // a casting vertex has FOLIAGE

    bool operator==(const Bounds&) const = default;

    static Bounds collect(std::span<const Vertex> vertices);
    static Bounds collect(const Vertex& vertex) { return collect(std::span<const Vertex>(&vertex, 1)); }

    // The boxes after `axes` and `translation`, with `low` and `high` added
    // to the new corners and a rounding margin of 2^-20 of the magnitudes
    // involved, so the result always encloses the transformed vertices.
    Bounds transformed(const Axes& axes, const std::array<float, 3>& translation, const std::array<float, 3>& low,
                       const std::array<float, 3>& high) const;

    // Grows each box by the other's; ORs `foliage`.
    void merge(const Bounds& other);
};

}  // namespace morvek_pc::render_mesh::bounds
