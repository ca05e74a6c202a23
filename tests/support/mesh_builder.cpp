/*
 * Builds small triangle lists with known winding and wraps such lists as model parts. The shape
 * functions pass corners to a VertexBuilder and return its vertices; split_seams rewrites only the
 * uvs of a list, in place. part_mesh keeps the corners in two forms, whole-number vertices in the
 * part's geometry and unrounded ones in the mesh, and add_to files the mesh under that geometry's
 * identity.
 */
#include "tests/support/mesh_builder.h"

#include <cmath>
#include <numbers>
#include <random>

namespace morvek_test::meshes {

Mesh cube(float half) {
    const float h = half;
    VertexBuilder b;
    // Each side's corners counter-clockwise seen from outside.
    b.quad({h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h});      // +x
    b.quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h});  // -x
    b.quad({-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h});      // +y
    b.quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});  // -y
    b.quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});      // +z
    b.quad({-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h});  // -z
    return b.build();
}

Mesh tetrahedron() {
    const Point a{1, 1, 1}, b{1, -1, -1}, c{-1, 1, -1}, d{-1, -1, 1};
    return VertexBuilder().triangle(a, b, c).triangle(a, d, b).triangle(a, c, d).triangle(b, d, c).build();
}

// Both triangles face +y by the right-hand rule: for the first, (0,0,1) × (1,0,1) = (0,1,0).
Mesh flat_square() {
    return VertexBuilder().triangle({0, 0, 0}, {0, 0, 1}, {1, 0, 1}).triangle({0, 0, 0}, {1, 0, 1}, {1, 0, 0}).build();
}

Mesh folded_pair(Point fold) {
    const Point a{0, 0, 0}, b{1, 0, 0}, c{0.5f, 1, 0};
    return VertexBuilder().triangle(a, b, c).triangle(b, a, fold).build();
}

// Needs at least 2 stacks for a ring to exist and 3 slices to enclose a volume. Radii are drawn
// ring by ring, then for the top and the bottom; another order would change the shape a seed
// gives.
Mesh random_closed(uint32_t seed, int stacks, int slices) {
    std::mt19937 random(seed);
    // The generator's words are specified; its distributions are not.
    auto jitter = [&] { return 0.75f + 0.5f * float(random() >> 8) / float(1 << 24); };
    std::vector<Point> ring_points;  // (stacks - 1) rings of `slices`
    for (int i = 1; i < stacks; ++i) {
        const double theta = std::numbers::pi * i / stacks;
        for (int j = 0; j < slices; ++j) {
            const double phi = 2 * std::numbers::pi * j / slices;
            const float r = jitter();
            ring_points.push_back({float(r * std::sin(theta) * std::cos(phi)), float(r * std::cos(theta)),
                                   float(r * std::sin(theta) * std::sin(phi))});
        }
    }
    const Point top{0, jitter(), 0}, bottom{0, -jitter(), 0};
    // The modulo closes each ring: with 5 slices, the last segment's j + 1 = 5 comes back to point
    // 0.
    auto at = [&](int ring, int j) { return ring_points[size_t(ring * slices + (j % slices))]; };
    VertexBuilder b;
    for (int j = 0; j < slices; ++j) {
        b.triangle(top, at(0, j + 1), at(0, j));
        for (int ring = 0; ring + 1 < stacks - 1; ++ring) {
            b.triangle(at(ring, j), at(ring, j + 1), at(ring + 1, j + 1));
            b.triangle(at(ring, j), at(ring + 1, j + 1), at(ring + 1, j));
        }
        b.triangle(bottom, at(stacks - 2, j), at(stacks - 2, j + 1));
    }
    return b.build();
}

void split_seams(Mesh& mesh) {
    for (size_t k = 0; k < mesh.size(); ++k) mesh[k].uv = {float(k), float(k) * float(k)};
}

void PartMesh::add_to(morvek_pc::visuals::models::Meshes& meshes) const {
    meshes.meshes[morvek_pc::visuals::models::identity(part.geometry)] = mesh;
}

PartMesh part_mesh(Mesh corners, std::vector<std::array<uint32_t, 3>> triangles, int16_t number, int16_t parent,
                   morvek_assets::model::Short3 offset) {
    PartMesh out;
    out.part.number = number;
    out.part.parent = parent;
    out.part.offset = offset;
    morvek_assets::model::Geometry geometry;
    // Halves round away from zero: 0.5 becomes 1 and -0.5 becomes -1. This has to read the corners
    // before they are moved into the mesh below.
    for (const auto& v : corners)
        geometry.vertices.push_back({int16_t(std::lround(v.position[0])), int16_t(std::lround(v.position[1])),
                                     int16_t(std::lround(v.position[2]))});
    out.part.geometry.push_back(std::move(geometry));
    // Only a triangle's first corner lends its flags, and a first index out of range adds none.
    for (const auto& t : triangles)
        if (t[0] < corners.size()) out.mesh.flags |= corners[t[0]].flags;
    out.mesh.vertices = std::move(corners);
    out.mesh.triangles = std::move(triangles);
    return out;
}

PartMesh part_mesh(Mesh triangles, int16_t number, int16_t parent, morvek_assets::model::Short3 offset) {
    std::vector<std::array<uint32_t, 3>> list;
    // Testing i + 2 keeps an empty list from wrapping an unsigned size. Of 7 vertices, the last
    // stays in the mesh without a triangle.
    for (uint32_t i = 0; i + 2 < triangles.size(); i += 3) list.push_back({i, i + 1, i + 2});
    return part_mesh(std::move(triangles), std::move(list), number, parent, offset);
}

}  // namespace morvek_test::meshes
