// What a camera or a shadow face can see, conservatively: the six planes of
// a view-projection, the screen rectangle of a box, and the per-region
// chunks of a mesh's triangles that are tested instead of every triangle.
// Plain arithmetic on 32-bit floats; only the chunk builders allocate.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "pc/render_mesh/bounds.h"
#include "pc/render_mesh/range.h"
#include "pc/render_mesh/vertex.h"

namespace morvek_pc::renderer::shadows::culling {
struct Culled;
}

namespace morvek_pc::renderer::culling {

// An axis-aligned box in world units; the render meshes' bounds box.
using Aabb = render_mesh::bounds::Box;

// Vertices that never count towards a chunk's bounds: SCREEN, DEBUG, ALPHA
// and WATER, the shadow casters' excluded set.
inline constexpr uint32_t kExcluded = render_mesh::bounds::kNotCasting;
// A chunk holds at most 512 triangles.
inline constexpr uint32_t kChunkElements = 1536;
// Consecutive triangles further apart than 5000 units start a new chunk.
inline constexpr float kChunkGap2 = 25'000'000.0f;

// One consecutive range of drawn elements (vertices of a plain mesh,
// index-list positions of an indexed one) with the box of what it draws.
struct Chunk {
    std::optional<Aabb> bounds;   // absent when every vertex is excluded
    std::optional<Aabb> foliage;  // present when a counted vertex has FOLIAGE
    uint32_t start = 0;
    uint32_t end = 0;
    bool operator==(const Chunk&) const = default;
};

// A texel rectangle of a square target, rows from the top; x1, y1
// exclusive.
struct Rect {
    uint32_t x0 = 0;
    uint32_t y0 = 0;
    uint32_t x1 = 0;
    uint32_t y1 = 0;
    bool operator==(const Rect&) const = default;

    // The box grown by `margin`, projected and grown by one texel; the whole
    // target when a corner is behind the eye or not finite. `size` >= 1.
    static Rect projected(const Aabb& box, const glm::mat4& view_projection, uint32_t size, float margin);
    // Becomes the bounding rectangle of both; returns the result.
    Rect union_with(const Rect& other);
};

// What of a shadow face must be drawn again: what the meshes posed every
// frame drew, and the foliage of static meshes, which sways.
struct Damage {
    std::optional<Rect> moving;
    std::optional<Rect> swaying;
    bool operator==(const Damage&) const = default;

    // Each part the union of the parts present.
    Damage union_with(const Damage& other) const;
    // The moving part, with the swaying one when asked; none when nothing
    // is present.
    std::optional<Rect> region(bool include_swaying) const;
};

struct Frustum {
    // Left, right, bottom, top, near (depth 0), far; unnormalised.
    std::array<std::array<float, 4>, 6> planes{};

    static Frustum create(const glm::mat4& view_projection);

    // Whether the box grown by `margin` is not wholly behind any plane (a
    // tolerance of 0.001; a NaN is outside).
    bool contains(const Aabb& box, float margin) const;
    // Whether any chunk with bounds passes with its margin: 2 units, or
    // |sway| × 100 + 2 for foliage.
    bool any_visible(std::span<const Chunk> chunks, float sway) const;
    // The chunks one shadow face draws (this frustum being the face's),
    // and what of the face they force to be redrawn.
    shadows::culling::Culled cull(std::span<const Chunk> chunks, float sway, bool indexed,
                                  const glm::mat4& face, uint32_t face_size) const;
};

// The six planes of a view volume and its eight corners, near ones first,
// for testing two volumes against each other.
struct Volume {
    std::array<std::array<float, 4>, 6> planes{};  // as `Frustum`'s
    std::array<std::array<float, 3>, 8> corners{};

    static Volume create(const glm::mat4& view_projection);
    // False only when a plane of one has every corner of the other more
    // than two units outside it.
    bool intersects(const Volume& other) const;
};

// Refills `chunks` from a triangle list; returns the box of its SCENERY
// vertices.
std::optional<Aabb> update_chunks(std::span<const render_mesh::Vertex> vertices, std::vector<Chunk>& chunks);
// The box of an indexed mesh's vertices `first` to `end` (exclusive).
using RangeBounds = std::function<render_mesh::bounds::Bounds(size_t first, size_t end)>;
// The same over an indexed mesh's lists: one chunk per range, its box from
// `range_bounds` where given (a posed mesh's) and from its vertices
// otherwise; without ranges, one range over the whole list when
// `range_bounds` is given, else the index list cut like a plain list. An
// index outside the vertex list counts as an excluded vertex.
std::optional<Aabb> update_indexed_chunks(std::span<const render_mesh::Vertex> vertices,
                                          std::span<const uint32_t> indices,
                                          std::span<const render_mesh::Range> ranges, const RangeBounds& range_bounds,
                                          std::vector<Chunk>& chunks);

// The whole triangles of the list (a trailing remainder dropped) ordered
// non-foliage first, then by 5000-unit cells along x, z and height, so that
// consecutive triangles lie close together.
std::vector<render_mesh::Vertex> spatial(std::span<const render_mesh::Vertex> vertices);

}  // namespace morvek_pc::renderer::culling

namespace morvek_pc::renderer::shadows::culling {

// The drawing of one mesh into one shadow face.
struct Culled {
    // Element ranges in drawing order, touching ones merged.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    bool foliage = false;  // a visible chunk has foliage
    renderer::culling::Damage damage;
    bool operator==(const Culled&) const = default;
};

}  // namespace morvek_pc::renderer::shadows::culling
