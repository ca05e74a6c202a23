// Triangle lists for the mesh operations, built over VertexBuilder, with
// zero normals unless asked otherwise:
//
//     auto cube = morvek_test::meshes::cube();              // 12 triangles, outward
//     auto sphere = morvek_test::meshes::random_closed(7, 4, 5);
//     morvek_test::meshes::split_seams(sphere);             // every corner its own uv
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/render_mesh/vertex.h"
#include "tests/support/vertex_builder.h"

namespace morvek_test::meshes {

using Mesh = std::vector<morvek_pc::render_mesh::Vertex>;
using Point = VertexBuilder::Point;

// Byte for byte the same vertices.
inline bool same_bytes(const Mesh& a, const Mesh& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
}

// An axis-aligned cube of the given half size around the origin, two
// triangles per side, wound outward.
Mesh cube(float half = 1.0f);
// A closed tetrahedron wound outward: corners (1,1,1), (1,-1,-1), (-1,1,-1),
// (-1,-1,1).
Mesh tetrahedron();
// The unit square in the x-z plane (y = 0) as two triangles sharing the
// diagonal from (0,0,0) to (1,0,1).
Mesh flat_square();
// Two triangles on the edge (0,0,0)-(1,0,0) folded back onto each other:
// (A, B, C) facing +z and (B, A, D) facing away from it; D = `fold` tip.
Mesh folded_pair(Point fold = {0.5f, 0.5f, 0.0f});
// A closed lat-long sphere of `stacks` bands and `slices` segments (2 ×
// slices × (stacks − 1) triangles), each position's radius jittered from the
// seed, wound outward.
Mesh random_closed(uint32_t seed, int stacks, int slices);

// Corner k's uv becomes (k, k²): corners that share a position differ in uv,
// and no blend of a triangle's corners gives another corner's uv.
void split_seams(Mesh& mesh);

}  // namespace morvek_test::meshes
