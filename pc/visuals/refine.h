// Damped Loop subdivision of unindexed triangle lists, within a vertex
// budget shared by one model set. Geometry is joined by exact position
// (smooth::position_key) while colour, uv and draw attributes stay with each
// triangle corner, so texture seams never open. Open borders and sharply
// folded edges stay put; every offset is damped to 70 percent and capped at
// a length taken from the mesh's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/render_mesh/vertex.h"
#include "pc/visuals/appearance/skin.h"

namespace morvek_pc::visuals::refine {

// Most levels a mesh is refined by: each multiplies its size by four.
inline constexpr uint16_t kMaxLevels = 3;

// Refines `mesh` by up to kMaxLevels levels, then recomputes every normal.
// The whole cost, vertex count × 4^levels, is taken from `budget` before any
// work; a mesh that does not fit is left untouched and costs nothing. Each
// offset is capped at `limit_factor` times the largest extent of the input's
// bounding box; `preserve_height` forbids vertical movement. `influences` is
// empty or one per vertex (any other length leaves everything unchanged)
// and is rebuilt in step.
void refine(std::vector<render_mesh::Vertex>& mesh, uint16_t levels, float limit_factor, size_t& budget,
            bool preserve_height, std::vector<appearance::skin::Influence>& influences);

// One level: every whole triangle becomes four (trailing vertices are
// dropped), offsets capped at `limit`; the new vertices carry zero normals.
void subdivide(std::vector<render_mesh::Vertex>& mesh, float limit, bool preserve_height,
               std::vector<appearance::skin::Influence>& influences);

// refine without preserving height or influences.
void prepare(std::vector<render_mesh::Vertex>& mesh, uint16_t levels, float limit_factor, size_t& budget);

// refine by kMaxLevels levels with height preserved.
void preserve_height(std::vector<render_mesh::Vertex>& mesh, float limit_factor, size_t& budget,
                     std::vector<appearance::skin::Influence>& influences);

}  // namespace morvek_pc::visuals::refine
