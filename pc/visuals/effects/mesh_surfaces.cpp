/*
 * Turns model faces into surfaces that stay in world space and carry a depth along the camera's
 * view axis. The model set is asked first for a deformed triangle mesh; if it has none, the parts'
 * own faces are walked instead. Both paths append to the caller's list and leave its earlier
 * entries alone.
 */
#include "pc/visuals/effects/mesh_surfaces.h"

#include "pc/visuals/mesh/stage.h"

namespace morvek_pc::render_effects {

namespace rm = render_mesh;
using morvek_core::math::Matrix;

namespace {

// Bits 5 and 6 of the page word are the console's semi-transparency code.
uint8_t translucent_blend(uint32_t page) { return uint8_t(1 + ((page >> 5) & 3)); }

// Deformed triangles, one surface each; false when the set has no mesh
// for the parts.
bool deformed_surfaces(std::vector<Surface>& surfaces, rm::Geometries parts, const Matrix& part,
                       const Matrix& camera, bool translucent_only, bool fog, const rm::ModelSet& models) {
    // Kept per thread so that its capacity is reused. It must be cleared first, since the previous
    // call's triangles are still in it.
    thread_local std::vector<rm::Vertex> triangles;
    triangles.clear();
    // The set's caster mode keeps the blended triangles.
    if (!models.visit_deformed(parts, part, fog, translucent_only ? rm::TRANSLUCENT : 0, true, triangles))
        return false;
    // Only the camera's third row is needed for depth. Its entries count 4096 as one: a row of (0,
    // 0, 4096) with translation 500 gives a point at z 100 the depth 600.
    const auto& r = camera.rotation[2];
    const float rx = float(r[0]), ry = float(r[1]), rz = float(r[2]), tz = float(camera.translation.z);
    for (size_t i = 0; i + 3 <= triangles.size(); i += 3) {
        const rm::Vertex& first = triangles[i];
        if (translucent_only && !(first.flags & rm::TRANSLUCENT)) continue;
        Surface s;
        s.blend = (first.flags & rm::TRANSLUCENT) ? translucent_blend(first.page) : 0;
        float sum = 0.0f;
        for (size_t k = i; k < i + 3; ++k) {
            const auto& p = triangles[k].position;
            sum += (rx * p[0] + ry * p[1] + rz * p[2]) / 4096.0f + tz;
        }
        s.depth = sum / 3.0f;
        s.vertices.assign(triangles.begin() + ptrdiff_t(i), triangles.begin() + ptrdiff_t(i + 3));
        surfaces.push_back(std::move(s));
    }
    return true;
}

}  // namespace

void mesh_surfaces(std::vector<Surface>& surfaces, rm::Geometries parts, const Matrix& part, const Matrix& camera,
                   bool translucent_only, bool fog, const rm::ModelSet* models) {
    if (models && deformed_surfaces(surfaces, parts, part, camera, translucent_only, fog, *models)) return;

    const Matrix view = Matrix::compose(camera, part);
    const auto& r = view.rotation[2];
    for (const auto& geometry : parts)
        for (const auto& face : rm::draw_tmd_faces(geometry)) {
            if (translucent_only && !face.translucent) continue;
            // A face naming a vertex outside the geometry is dropped whole, before its vertices
            // are read. The empty test also keeps the division by the corner count from dividing
            // by zero.
            bool inside = true;
            for (const auto& corner : face.corners) inside = inside && corner.vertex < geometry.vertices.size();
            if (!inside || face.corners.empty()) continue;
            Surface s;
            // An untextured translucent face has no page word and takes blend 1. A textured one
            // gets 1 to 4: page 0x40 holds code 2 and gives 3.
            s.blend = !face.translucent ? 0 : face.texture ? translucent_blend(face.texture->page) : 1;
            float sum = 0.0f;
            for (const auto& corner : face.corners) {
                const auto& v = geometry.vertices[corner.vertex];
                const int64_t dot = int64_t(r[0]) * v[0] + int64_t(r[1]) * v[1] + int64_t(r[2]) * v[2];
                sum += float(int64_t(view.translation.z) + (dot >> 12));
            }
            s.depth = sum / float(face.corners.size());
            // In world space like every other surface of the frame; the
            // view only orders them.
            rm::append_face(s.vertices, geometry, face, part, fog);
            surfaces.push_back(std::move(s));
        }
}

}  // namespace morvek_pc::render_effects
