// Triangle lists for the mesh operations, built over VertexBuilder, with
// zero normals unless asked otherwise:
//
//     auto cube = morvek_test::meshes::cube();              // 12 triangles, outward
//     auto sphere = morvek_test::meshes::random_closed(7, 4, 5);
//     morvek_test::meshes::split_seams(sphere);             // every corner its own uv
//
// and second-game model parts with the mesh the model set would build for
// them:
//
//     auto box = morvek_test::meshes::part_mesh(cube(50));  // one geometry, each corner its own vertex
//     box.add_to(meshes);                                   // keyed by the part's identity
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "assets/model/model.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/models/meshes.h"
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

// A second-game model part (one geometry holding the mesh's corners,
// rounded to whole units, so what grounds the part is what is drawn) and
// its render-ready mesh. The identity is the part's geometry list: keep the
// value where it is while the meshes it was added to are in use.
struct PartMesh {
    morvek_assets::model::Part part;
    morvek_pc::visuals::models::Mesh mesh;

    void add_to(morvek_pc::visuals::models::Meshes& meshes) const;
};
// Distinct corners and the triangles over them.
PartMesh part_mesh(Mesh corners, std::vector<std::array<uint32_t, 3>> triangles, int16_t number = 0,
                   int16_t parent = -1, morvek_assets::model::Short3 offset = {});
// Every three vertices one triangle, no corner shared.
PartMesh part_mesh(Mesh triangles, int16_t number = 0, int16_t parent = -1,
                   morvek_assets::model::Short3 offset = {});

}  // namespace morvek_test::meshes
