/*
 * Grows, empties and chunks an indexed triangle mesh. Both append forms reserve room, note the
 * current vertex count, add the vertices and then number them consecutively from that count, so
 * indices always refer to the whole mesh. Clearing resets the lists and any pose together, which
 * keeps the pose in step with the vertices it describes.
 */
#include "pc/visuals/mesh/indexed.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace morvek_pc::render_mesh {

namespace {

[[noreturn]] void index_outside(uint32_t index, size_t size) {
    std::fprintf(stderr, "morvek: mesh index %u outside a slice of %zu vertices\n", index, size);
    std::abort();
}

// Room for `more` elements, growing geometrically so that appending one
// triangle at a time stays linear.
template <class T>
void reserve_more(std::vector<T>& list, size_t more) {
    const size_t needed = list.size() + more;
    // Reserving only what is needed could reallocate on every append. With capacity 100, size 99
    // and 3 more, 102 are needed and 200 are reserved.
    if (needed > list.capacity()) list.reserve(std::max(needed, 2 * list.capacity()));
}

void append_indices(std::vector<uint32_t>& indices, size_t first, size_t count) {
    for (size_t i = 0; i < count; ++i) indices.push_back(uint32_t(first + i));
}

}  // namespace

void Indexed::extend_triangles(const Triangle& triangle) {
    reserve_more(vertices, triangle.size());
    reserve_more(indices, triangle.size());
    // Read before the insert, while it is still the position of the first new vertex.
    const size_t first = vertices.size();
    vertices.insert(vertices.end(), triangle.begin(), triangle.end());
    append_indices(indices, first, triangle.size());
}

void Indexed::extend_triangles(std::span<const uint32_t> list, std::span<const Vertex> slice) {
    reserve_more(vertices, list.size());
    reserve_more(indices, list.size());
    const size_t first = vertices.size();
    for (const uint32_t index : list) {
        // Checked before the read; a bad index ends the program in every build type.
        if (index >= slice.size()) index_outside(index, slice.size());
        vertices.push_back(slice[index]);
    }
    // The incoming indices are not reused: the list {2, 0, 2} on a mesh of 10 vertices adds three
    // vertices, numbered 10, 11 and 12.
    append_indices(indices, first, list.size());
}

void Indexed::clear(std::shared_ptr<const visuals::posing::Token> source) {
    vertices.clear();
    indices.clear();
    ranges.clear();
    if (pose) pose->clear(std::move(source));
}

std::optional<renderer::culling::Aabb> Indexed::update_chunks(std::vector<renderer::culling::Chunk>& chunks) const {
    // Stays empty unless a pose with parts exists; otherwise bounds come from the pose for the
    // vertex span asked about.
    renderer::culling::RangeBounds posed;
    if (pose && !pose->parts.empty())
        posed = [this](size_t first, size_t end) { return pose->bounds(vertices, first, end); };
    return renderer::culling::update_indexed_chunks(vertices, indices, ranges, posed, chunks);
}

}  // namespace morvek_pc::render_mesh
