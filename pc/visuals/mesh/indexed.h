// The indexed triangle mesh, with per-actor ranges and an optional GPU
// posing frame, that the second game's renderer and the posing pass use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "pc/render_mesh/culling.h"
#include "pc/render_mesh/range.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/posing.h"

namespace morvek_pc::render_mesh {

struct Indexed {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle
    std::vector<Range> ranges;
    // The GPU posing frame whose parts, token and counters belong to this mesh.
    std::optional<visuals::posing::Frame> pose;

    // Appends the triangle's vertices and the indices of the new vertices;
    // no vertex is shared.
    void extend_triangles(const Triangle& triangle);
    // Appends the vertices of `slice` that `indices` name, in list order,
    // and their new indices. Every index must lie in the slice.
    void extend_triangles(std::span<const uint32_t> indices, std::span<const Vertex> slice);

    // Empties the lists, keeping their allocations; a pose drops its parts,
    // zeroes its counters and adopts `source` when one is given.
    void clear(std::shared_ptr<const visuals::posing::Token> source = nullptr);
    // Refills `chunks` with the mesh's culling chunks: one per range (or one
    // for a posed mesh, from the frame's posed bounds), else the index list
    // cut like a plain list; returns the box of its SCENERY vertices. An
    // index outside the vertex list counts as an excluded vertex.
    std::optional<renderer::culling::Aabb> update_chunks(std::vector<renderer::culling::Chunk>& chunks) const;
};

}  // namespace morvek_pc::render_mesh
