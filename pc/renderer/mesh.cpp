/*
 * Derives from a vertex list what the draw passes ask of a mesh (count, batches, chunks, bounds,
 * flags, materials) and records its draws. set_geometry serves unindexed lists and reads each
 * vertex's material, so it must see the vertices after they are annotated.
 */
#include "pc/renderer/mesh.h"

#include <algorithm>

namespace morvek_pc::renderer {

using render_mesh::Vertex;

uint8_t shading_class(const Vertex& v) {
    // UNLIT is tested first, so a vertex with both flags is class 2.
    if (v.flags & render_mesh::UNLIT) return 2;
    if (v.flags & render_mesh::WATER) return 1;
    return 0;
}

bool plain_scenery(const Vertex& v) { return (v.flags & kSceneryMask) == render_mesh::SCENERY; }

void Mesh::set_geometry(std::span<const Vertex> vertices, uint32_t new_count) {
    ++generation;
    count = new_count;
    batches.clear();
    batched = std::all_of(vertices.begin(), vertices.end(), plain_scenery);
    if (batched) {
        const uint32_t n = std::min<uint32_t>(count, uint32_t(vertices.size()));
        // Each triangle takes its first vertex's class. Classes 0, 0, 1 over nine vertices give
        // {0, 6, 0} and {6, 9, 1}.
        for (uint32_t c = 0; c < n; c += 3) {
            const uint8_t shading = shading_class(vertices[c]);
            const uint32_t end = std::min(n, c + 3);
            if (!batches.empty() && batches.back().shading == shading)
                batches.back().end = end;
            else
                batches.push_back({c, end, shading});
        }
    }
    bounds = culling::update_chunks(vertices, chunks);
    // The draw picks a cheaper program when none of these has a pack image.
    std::vector<uint32_t> used;
    const uint32_t drawn = std::min<uint32_t>(count, uint32_t(vertices.size()));
    flags = 0;
    for (uint32_t i = 0; i < drawn; ++i) {
        flags |= vertices[i].flags;
        // This skips repeats in a row only; sorting and unique remove the rest: 5, 5, 2, 5 becomes
        // 5, 2, 5 and then 2, 5.
        if (used.empty() || used.back() != vertices[i].material) used.push_back(vertices[i].material);
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    materials = std::move(used);
}

void Mesh::bind(gpu::RenderPass& pass) const {
    buffers.bind(pass);
    if (indices) pass.set_index_buffer(indices->buffer, gpu::IndexFormat::Uint32);
}

void Mesh::draw(gpu::RenderPass& pass, uint32_t first, uint32_t end) const {
    end = std::min(end, count);
    // Returning here also keeps end - first from wrapping below zero.
    if (end <= first) return;
    if (indices)
        pass.draw_indexed(end - first, 1, first, 0, 0);
    else
        pass.draw(end - first, 1, first, 0);
}

}  // namespace morvek_pc::renderer
