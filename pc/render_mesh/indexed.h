// The indexed triangle mesh, with per-actor ranges and an optional GPU
// posing frame, that the second game's renderer and the posing pass use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "pc/render_mesh/vertex.h"
#include "pc/visuals/posing.h"

namespace morvek_pc::render_mesh {

// One drawn actor or part group: a vertex range and an index range, ends
// exclusive.
struct Range {
    size_t first_vertex = 0;
    size_t end_vertex = 0;
    uint32_t first_index = 0;
    uint32_t end_index = 0;
    bool operator==(const Range&) const = default;
};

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
};

}  // namespace morvek_pc::render_mesh
