/*
 * Sorts the triangles of placed models into a Builder's lists: the mesh with its ranges, two
 * scenery lists, and the blended surfaces with a depth each. The model, parts and scenery calls
 * all end in deformed_model, which appends a whole indexed mesh where it can and sends the rest
 * triangle by triangle through draw_triangle; shadows go straight to surface. The camera, shading,
 * fog flag and depth cue are read from the Builder during these calls, so they must be set first.
 * Surface depths are in camera units, while the cue counts in sixteenths of them.
 */
#include "pc/morvek2/native/render/builder.h"

#include <algorithm>
#include <limits>

#include "assets/wrap.h"
#include "core/morvek2/effects/shadow.h"
#include "core/motion/pose.h"
#include "core/scene.h"
#include "pc/morvek2/native/render/sources.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::morvek2::native::render {

namespace {

namespace rm = render_mesh;
namespace wrap = morvek_assets::wrap;
using rm::Vertex;
using Vec3 = std::array<float, 3>;

constexpr float kUnit = 1.0f / 4096.0f;
// Past this many depth units beyond the cue's start a triangle is dropped.
constexpr int64_t kCueFar = 256;
// A corner 64 depth units past the cue's start loses 64 / 128 = 0.5 from each colour channel; at
// 128 units a channel of 1.0 reaches black.
constexpr float kCueDarkening = 128.0f;
constexpr uint32_t kFogged = rm::BAKED_FOG | rm::FOG;
constexpr uint8_t kForcedRate = 3;

// One row of the camera's rotation in floats, with its translation.
struct Row {
    Vec3 r{};
    float t = 0.0f;

    Row(const Matrix& camera, size_t i)
        : r{float(camera.rotation[i][0]) * kUnit, float(camera.rotation[i][1]) * kUnit,
            float(camera.rotation[i][2]) * kUnit},
          t(float(camera.translation[i])) {}
    float operator()(const Vec3& p) const { return r[0] * p[0] + r[1] * p[1] + r[2] * p[2] + t; }
};

// Camera depth in depth units: negative and not-a-number count as 0, and
// the conversion saturates.
int32_t depth_units(float depth) {
    // The negated test is what catches not-a-number, which fails every comparison. The upper bound
    // must also come before the cast, since converting a float outside int32_t's range is
    // undefined. A depth of 1000.0 gives 1000 >> 4 = 62.
    if (!(depth > 0.0f)) return 0;
    if (depth >= 2147483648.0f) return std::numeric_limits<int32_t>::max() >> 4;
    return int32_t(depth) >> 4;
}

bool indexed_style(uint8_t style) { return style == kPlainStyle || style == kRampStyle || style >= 7; }
bool scenery_style(uint8_t style) { return style == kSceneryStyle || style == kSceneryObjectStyle; }
bool forced_translucent(uint8_t style) { return style == kTranslucentStyle || style == kTranslucentRampStyle; }

// A cue start below zero can push the distance past the 32-bit range.
int32_t saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The console's per-polygon rule: depth cue, colouring, forced
// translucency, and where the triangle goes.
void draw_triangle(Builder& b, const Row& depth_row, rm::Triangle t, uint8_t style) {
    const std::array<int32_t, 3> d{depth_units(depth_row(t[0].position)), depth_units(depth_row(t[1].position)),
                                   depth_units(depth_row(t[2].position))};
    if (b.depth_cue) {
        // Summed in 64 bits so a large cue start cannot wrap. With a start of 1000, a triangle
        // goes when all three corners are at 1256 or more; one nearer corner keeps it.
        const int64_t far = int64_t(*b.depth_cue) + kCueFar;
        if (d[0] >= far && d[1] >= far && d[2] >= far) return;
    }
    const bool scenery = scenery_style(style);
    // Scenery is judged by its farthest corner, other styles by the mean of the three.
    const int32_t e = scenery ? std::max({d[0], d[1], d[2]}) : int32_t((int64_t(d[0]) + d[1] + d[2]) / 3);
    const bool darken = style == kPlainStyle || style == kTranslucentStyle || (scenery && b.imported_stage);
    for (size_t i = 0; i < 3; ++i) {
        Vertex& v = t[i];
        int64_t q = 0;
        // Both the corner and the triangle's own depth must pass the start. With a start of 100,
        // corners at 90, 95 and 110 average 98, so a model's triangle is not cued at all, while
        // scenery takes 110 and its last corner gets 10.
        if (b.depth_cue && d[i] > *b.depth_cue && e > *b.depth_cue) q = int64_t(d[i]) - *b.depth_cue;
        if (darken) {
            const float amount = float(q) / kCueDarkening;
            for (float& c : v.color) c = std::max(c - amount, 0.0f);
        } else {
            palette_color(v, b.shading, saturate(q));
        }
        if (b.fog) v.flags |= kFogged;
        if (forced_translucent(style)) {
            v.flags |= rm::TRANSLUCENT;
            // The texture's own rate bits are cleared before the forced one goes in, so the
            // surface below gets blend 3 + 1 = 4.
            v.page = (v.page & ~kRateMask) | (uint32_t(kForcedRate) << kRateShift);
            if (style == kTranslucentStyle) v.flags |= rm::BLEND_ALL;
        }
        if (scenery) v.flags |= rm::SCENERY;
    }
    // Tested after the loop so that forced translucency counts too. The early return keeps blended
    // triangles of scenery styles out of the scenery lists.
    if (t[0].flags & rm::TRANSLUCENT) {
        b.surface({t.begin(), t.end()}, uint8_t(((t[0].page & kRateMask) >> kRateShift) + 1));
        return;
    }
    if (style == kSceneryObjectStyle)
        b.scenery_objects.insert(b.scenery_objects.end(), t.begin(), t.end());
    else if (style == kSceneryStyle)
        b.scenery.insert(b.scenery.end(), t.begin(), t.end());
    else
        b.mesh.extend_triangles(t);
}

}  // namespace

FogSettings fog_settings(const settings::Graphics& graphics, int32_t fog_distance) {
    FogSettings out;
    out.fog = graphics.post.enabled && (graphics.post.fog_tint != 0 || graphics.post.haze != 0);
    if (graphics.fog) {
        // The setting is a percentage of the stage's distance. With 50 and 32000, far is 16000, or
        // 1000 depth units, and the cue starts at 744; adding kCueFar puts the dropping point back
        // at exactly 1000.
        const int32_t far = wrap::div32(wrap::mul32(int32_t(graphics.fog_distance), fog_distance), 100);
        out.depth_cue = wrap::sub32(wrap::sar32(far, 4), 256);
    }
    return out;
}

// The depth is returned undivided as the third value and keeps its sign, negative for a point
// behind the camera.
std::array<float, 3> Builder::project(const Vector3<int32_t>& point) const {
    const Vec3 p{float(point.x), float(point.y), float(point.z)};
    const float depth = Row(camera, 2)(p);
    return {projection * Row(camera, 0)(p) / depth, projection * Row(camera, 1)(p) / depth, depth};
}

void Builder::surface(std::vector<Vertex> vertices, uint8_t blend) {
    const Row depth_row(camera, 2);
    float sum = 0.0f;
    for (Vertex& v : vertices) {
        if (fog && !(v.flags & rm::SCREEN)) v.flags |= rm::FOG;
        sum += depth_row(v.position);
    }
    // An empty list gets depth 0 instead of 0 / 0, which would be not-a-number.
    const float depth = vertices.empty() ? 0.0f : sum / float(vertices.size());
    surfaces.push_back({std::move(vertices), depth, blend});
}

void Builder::model(const visuals::models::Meshes& meshes, const morvek_assets::model::Part& part,
                    const Matrix& matrix, uint8_t style) {
    deformed_model(meshes, visuals::models::identity(part.geometry), matrix, style, nullptr);
}

void Builder::deformed_model(const visuals::models::Meshes& meshes, visuals::models::Identity identity,
                             const Matrix& matrix, uint8_t style, const visuals::motion::Deformation* deformation) {
    const size_t vertices_before = mesh.vertices.size();
    const size_t indices_before = mesh.indices.size();
    // The cue needs each triangle's own depth, which a vertex shared between triangles cannot
    // hold, so the indexed path is taken only without it. append_indexed changes the mesh and
    // therefore stands last in the condition.
    uint32_t filter = 0;
    // The instance flag stays off: FOG is this builder's to set.
    if (!depth_cue && indexed_style(style) &&
        meshes.append_indexed(mesh, identity, matrix, false, deformation, meshes.motion_rules(identity))) {
        for (Vertex& v : std::span<Vertex>(mesh.vertices).subspan(vertices_before)) {
            if (style >= kRampStyle) palette_color(v, shading, 0);
            if (fog) v.flags |= kFogged;
        }
        filter = rm::TRANSLUCENT;
    }
    const Row depth_row(camera, 2);
    meshes.visit(identity, matrix, false, filter, deformation,
                 [&](const Vertex& a, const Vertex& b, const Vertex& c) {
                     draw_triangle(*this, depth_row, {a, b, c}, style);
                 });
    // A model whose triangles all went to surfaces or scenery added no indices and gets no range.
    if (mesh.indices.size() != indices_before)
        mesh.ranges.push_back(
            {vertices_before, mesh.vertices.size(), uint32_t(indices_before), uint32_t(mesh.indices.size())});
}

Status Builder::parts(const visuals::models::Meshes& meshes, std::span<const morvek_assets::model::Part> parts,
                      size_t count, const Matrix& root, const morvek_core::math::Math& math, bool grounded) {
    const auto drawn = parts.first(std::min(count, parts.size()));
    morvek_core::scene::Scene scene;
    scene.models[0].set_local(root);
    const auto pose = MORVEK_TRY(morvek_core::motion::Pose::create(drawn));
    const std::vector<size_t> nodes = pose.bind(scene, 0, math);
    std::vector<Matrix> worlds;
    worlds.reserve(nodes.size());
    // Every world matrix is resolved before the first part is drawn, so a failure here leaves the
    // lists untouched.
    for (const size_t node : nodes) worlds.push_back(MORVEK_TRY(scene.world(node)));

    int32_t offset = 0;
    if (grounded) {
        std::optional<int64_t> lowest;  // the largest y: y grows downwards
        for (size_t i = 0; i < drawn.size(); ++i) {
            const Matrix& w = worlds[i];
            for (const auto& geometry : drawn[i].geometry)
                for (const auto& p : geometry.vertices) {
                    // The rotation has 12 fraction bits; the products are summed in 64 bits and
                    // shifted once, so rounding happens once per vertex.
                    const int64_t y = int64_t(w.translation.y) + ((int64_t(w.rotation[1][0]) * p[0] +
                                                                   int64_t(w.rotation[1][1]) * p[1] +
                                                                   int64_t(w.rotation[1][2]) * p[2]) >>
                                                                  12);
                    lowest = lowest ? std::max(*lowest, y) : y;
                }
        }
        // With the root at y 0 and the lowest vertex at 120, the offset is -120 and lifts that
        // vertex to the root's height. All parts share the one offset, which keeps them joined;
        // without vertices it stays 0.
        if (lowest) offset = wrap::to_i32(int64_t(root.translation.y) - *lowest);
    }
    for (size_t i = 0; i < drawn.size(); ++i) {
        Matrix placed = worlds[i];
        placed.translation.y = wrap::add32(placed.translation.y, offset);
        deformed_model(meshes, visuals::models::identity(drawn[i].geometry), placed, kRampStyle, nullptr);
    }
    return {};
}

Status Builder::scenery_placement(const visuals::models::Meshes& meshes, const SceneryModels& models,
                                  const morvek_core::math::Math& math, const SceneryPlacement& placement) {
    const morvek_assets::model::Part* part = nullptr;
    if (placement.by_key) {
        if (models.keyed)
            if (const auto found = models.keyed->find(placement.model); found != models.keyed->end())
                part = &found->second;
    } else if (placement.model < models.list.size()) {
        part = &models.list[placement.model];
    }
    // Reached by a key that is not found, a key when there is no keyed table, or an index past the
    // list.
    if (!part) return morvek_assets::fail("Missing native scenery model");
    const uint8_t style = placement.object ? kSceneryObjectStyle : kSceneryStyle;
    model(meshes, *part, Matrix{math.rotate_yxz(placement.angles), placement.translation}, style);
    return {};
}

void Builder::shadow(const morvek_core::morvek2::effects::shadow::Shadow& shadow,
                     const render_effects::QuadTexture& texture) {
    std::array<Vec3, 4> corners;
    for (size_t k = 0; k < 4; ++k)
        for (size_t axis = 0; axis < 3; ++axis)
            corners[k][axis] = float(int64_t(shadow.centre[axis]) + shadow.corners[k][axis]);
    constexpr Vec3 kWhite{1.0f, 1.0f, 1.0f};
    const auto quad = render_effects::quad(corners, {kWhite, kWhite, kWhite, kWhite}, texture, kSubtract);
    std::vector<Vertex> vertices(quad.begin(), quad.end());
    for (Vertex& v : vertices) {
        // One unit up, as y grows downwards, so the shadow does not lie in the same plane as its
        // corners' ground. SCREEN is cleared before the call to surface, which would otherwise
        // leave the quad without fog.
        v.position[1] -= 1.0f;
        v.flags = (v.flags & ~rm::SCREEN) | rm::DOUBLE_SIDED | rm::UNLIT;
    }
    surface(std::move(vertices), kSubtract);
}

// Size falls with depth: 64 wide with factor 320 at depth 640 gives 32.
std::array<float, 2> Builder::billboard(std::array<float, 2> size, float factor, float depth) {
    return {size[0] * factor / depth, size[1] * factor / depth};
}

}  // namespace morvek_pc::morvek2::native::render
