/*
 * Converts model faces into lit or shadow-casting triangles and gathers the static stage from
 * them. The stage functions all go through static_stage, which visits each stage part and hands it
 * to append_geometry or append_caster. These try the model set first and otherwise filter the
 * faces that draw_tmd_faces returns, passing each kept one to append_face. That function does the
 * final checks, so a face can still yield no vertices.
 */
#include "pc/visuals/mesh/stage.h"

#include <array>

#include "pc/visuals/mesh/visitors.h"

namespace morvek_pc::render_mesh {

namespace {

using morvek_assets::model::Face;
using morvek_assets::model::Geometry;
using morvek_core::math::Vector3;

// The index is not checked here; append_face tests every corner first. Floats appear only after
// the integer transform, so corners with equal coordinates land on exactly equal positions under
// one matrix.
std::array<float, 3> corner_position(const Geometry& geometry, uint16_t index, const Matrix& matrix) {
    const auto& v = geometry.vertices[index];
    const Vector3<int32_t> p = matrix.transform(Vector3<int16_t>{v[0], v[1], v[2]});
    return {float(p.x), float(p.y), float(p.z)};
}

// Takes the cross product of the two edges leaving p0; its squared length is zero when the points
// coincide or lie on a line. For (0,0,0), (10,0,0) and (20,0,0) all three components are 0.
bool degenerate(const std::array<float, 3>& p0, const std::array<float, 3>& p1, const std::array<float, 3>& p2) {
    const std::array<float, 3> a{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const std::array<float, 3> b{p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const float cx = a[1] * b[2] - a[2] * b[1];
    const float cy = a[2] * b[0] - a[0] * b[2];
    const float cz = a[0] * b[1] - a[1] * b[0];
    return cx * cx + cy * cy + cz * cz == 0.0f;
}

template <class Keep>
void append_faces(std::vector<Vertex>& out, Geometries geometries, const Matrix& matrix, bool fog, Keep keep) {
    for (const Geometry& geometry : geometries)
        for (const Face& face : draw_tmd_faces(geometry))
            if (keep(face)) append_face(out, geometry, face, matrix, fog);
}

std::vector<Vertex> static_stage(const morvek_assets::stage::MissionAssets& assets,
                                 const morvek_core::math::Math& math, const ModelSet* models, bool caster) {
    std::vector<Vertex> out;
    visit_stage(assets, math, [&](Geometries geometries, const Matrix& matrix) {
        if (caster)
            append_caster(out, geometries, matrix, models);
        else
            append_geometry(out, geometries, matrix, models);
    });
    // The append functions do not know they are building scenery, so the flag is added once at the
    // end, to model set vertices as well.
    for (Vertex& v : out) v.flags |= SCENERY;
    return out;
}

}  // namespace

void append_face(std::vector<Vertex>& out, const Geometry& geometry, const Face& face, const Matrix& matrix,
                 bool fog) {
    const size_t count = face.corners.size();
    // Only triangles and quads are supported, and the fixed arrays below hold four corners at
    // most.
    if (count != 3 && count != 4) return;
    // Stored geometry is validated on load; a corner outside its table is
    // still left undrawn rather than read.
    for (const auto& corner : face.corners)
        if (corner.vertex >= geometry.vertices.size()) return;
    std::array<std::array<float, 3>, 4> p{};
    for (size_t i = 0; i < count; ++i) p[i] = corner_position(geometry, face.corners[i].vertex, matrix);
    // For a quad this test decides for both triangles: the second is not examined separately.
    if (degenerate(p[0], p[1], p[2])) return;

    const bool textured = face.texture.has_value();
    // A textured colour of 128 becomes 1.0, leaving the texel unchanged if multiplied, and 255
    // becomes about 1.99, which brightens it. An untextured colour reaches 1.0 at 255.
    const float scale = textured ? 128.0f : 255.0f;
    uint32_t flags = 0;
    if (textured) flags |= TEXTURED;
    if (face.translucent) flags |= TRANSLUCENT;
    if (face.double_sided) flags |= DOUBLE_SIDED;
    if (fog) flags |= FOG;

    // Each corner's vertex once; a quad's shared corners are copied.
    std::array<Vertex, 4> corners;
    for (size_t i = 0; i < count; ++i) {
        const auto& corner = face.corners[i];
        Vertex& v = corners[i];
        v.position = p[i];
        v.color = {float(corner.colour[0]) / scale, float(corner.colour[1]) / scale, float(corner.colour[2]) / scale};
        v.uv = {float(corner.uv[0]), float(corner.uv[1])};
        // Zero is only a filler for untextured faces; the TEXTURED flag tells it apart from a real
        // page 0.
        v.page = textured ? face.texture->page : 0;
        v.palette = textured ? face.texture->clut : 0;
        v.flags = flags;
    }
    out.insert(out.end(), {corners[0], corners[1], corners[2]});
    // Quad corners run in zigzag order, so the second triangle shares edge 1-2 and keeps the
    // winding of the first. With corners (0,0), (1,0), (0,1), (1,1), both triangles turn the same
    // way.
    if (count == 4) out.insert(out.end(), {corners[1], corners[3], corners[2]});
}

// Stops at the first face whose lowest flag bit is clear: flags 1, 1, 0, 1 give two faces, and the
// last is not drawn despite its bit. The span points into the geometry, which must outlive it and
// keep its face list unchanged.
std::span<const Face> draw_tmd_faces(const Geometry& geometry) {
    size_t end = 0;
    while (end < geometry.faces.size() && (geometry.faces[end].flags & 1) != 0) ++end;
    return std::span<const Face>(geometry.faces.data(), end);
}

void append_geometry(std::vector<Vertex>& out, Geometries geometries, const Matrix& matrix, const ModelSet* models) {
    if (models && models->visit_deformed(geometries, matrix, true, 0, false, out)) return;
    // Translucent disc faces are dropped here, not deferred to another list.
    append_faces(out, geometries, matrix, true, [](const Face& face) { return !face.translucent; });
}

void append_caster(std::vector<Vertex>& out, Geometries geometries, const Matrix& matrix, const ModelSet* models) {
    if (models && models->visit_deformed(geometries, matrix, false, 0, false, out)) return;
    append_faces(out, geometries, matrix, false, [](const Face&) { return true; });
}

std::vector<Vertex> stage(const morvek_core::game::Game& game, const morvek_core::math::Math& math,
                          const ModelSet* models) {
    return static_stage(game.assets, math, models, false);
}

std::vector<Vertex> stage(const morvek_assets::stage::MissionAssets& assets, const morvek_core::math::Math& math,
                          const ModelSet* models) {
    return static_stage(assets, math, models, false);
}

std::vector<Vertex> shadow_stage(const morvek_core::game::Game& game, const morvek_core::math::Math& math,
                                 const ModelSet* models) {
    return static_stage(game.assets, math, models, true);
}

}  // namespace morvek_pc::render_mesh
