// Smoothing of unindexed triangle lists: missing vertex normals filled from
// the faces around each position (hard edges of more than 60 degrees kept),
// and curved PN-triangle tessellation that keeps corners in place and
// border and folded edges straight. Skin influences follow the vertices.
//
// Geometry is joined by exact position only (the position key), so corners
// that share a position keep sharing it however their colour, uv or flags
// differ: texture seams never open.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/render_mesh/vertex.h"
#include "pc/visuals/appearance/skin.h"

namespace morvek_pc::visuals::smooth {

// A position as three words, the coordinates' bit patterns with -0.0 taken
// as +0.0 (a NaN keeps its bits). std::array's ordering is the lexicographic
// unsigned order every table is visited in.
using PositionKey = std::array<uint32_t, 3>;
PositionKey position_key(const std::array<float, 3>& position);

// The corners of a triangle list grouped by position key, the groups ranked
// in ascending key order: both passes build their per-position tables on it.
struct KeyRanks {
    std::vector<uint32_t> key_of;  // per corner: the rank of its key
    // The corners of rank k, in ascending corner order, are
    // corners[first[k]] up to corners[first[k + 1]].
    std::vector<uint32_t> corners;
    std::vector<uint32_t> first;
    size_t keys() const { return first.size() - 1; }
};
KeyRanks rank_keys(std::span<const render_mesh::Vertex> corners);

// v scaled to unit length, or zero when its reciprocal length is not a
// positive finite number.
std::array<float, 3> normalized(const std::array<float, 3>& v);

// (b - a) x (c - a) normalised; zero for a degenerate or non-finite triangle.
std::array<float, 3> face_normal(const render_mesh::Vertex& a, const render_mesh::Vertex& b,
                                 const render_mesh::Vertex& c);

// With `recompute_normals`, every vertex whose normal is missing (squared
// length at most 0.5, or NaN) gets the normalised sum of the face normals at
// its position that lie within 60 degrees of its own face. With 2 or more
// segments, every whole triangle becomes segments² triangles on its curved
// patch, blended towards the flat triangle by `strength` and kept within
// `distance_limit` of it (infinite or NaN: no limit); trailing vertices are
// dropped. `influences` is empty or one per vertex (any other length leaves
// mesh and list unchanged) and is rebuilt in step.
void curve_skinned(std::vector<render_mesh::Vertex>& mesh, bool recompute_normals, size_t segments, float strength,
                   float distance_limit, std::vector<appearance::skin::Influence>& influences);

// curve_skinned without influences.
void curve(std::vector<render_mesh::Vertex>& mesh, bool recompute_normals, size_t segments, float strength,
           float distance_limit);

// The segments and strength of a model detail level.
struct Detail {
    size_t segments;
    float strength;
};
Detail detail(uint16_t level);

// curve_skinned at a detail level, without distance limit or influences.
void prepare(std::vector<render_mesh::Vertex>& mesh, bool recompute_normals, uint16_t level);

}  // namespace morvek_pc::visuals::smooth
