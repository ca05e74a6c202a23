#include "pc/morvek2/native/render/background.h"

#include <cmath>
#include <string>

#include "assets/morvek2/level.h"
#include "assets/wrap.h"
#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/render/sources.h"

namespace morvek_pc::morvek2::native::render::background {

namespace {

namespace rm = render_mesh;
namespace level = morvek_assets::morvek2::level;
using morvek_core::math::Matrix;
using Vec3 = std::array<float, 3>;

constexpr float kUnit = 1.0f / 4096.0f;
constexpr uint32_t kKeptFlags = rm::TEXTURED | rm::TRANSLUCENT | rm::DOUBLE_SIDED;
constexpr uint32_t kAddedFlags = rm::SKY | rm::UNLIT;

// Where the camera stands: its world-to-camera transform undone at the
// camera's origin.
Vec3 camera_point(const Matrix& camera) {
    Vec3 point{};
    for (size_t column = 0; column < 3; ++column) {
        float sum = 0.0f;
        for (size_t row = 0; row < 3; ++row)
            sum += float(camera.rotation[row][column]) * kUnit * float(camera.translation[row]);
        point[column] = -sum;
    }
    return point;
}

// Where a point stands in the camera's frame (x right, y down, z forward).
Vec3 camera_space(const Matrix& camera, const Vec3& p) {
    Vec3 out{};
    for (size_t row = 0; row < 3; ++row)
        out[row] = (float(camera.rotation[row][0]) * p[0] + float(camera.rotation[row][1]) * p[1] +
                    float(camera.rotation[row][2]) * p[2]) *
                       kUnit +
                   float(camera.translation[row]);
    return out;
}

// A one-sided face the camera sees from behind draws nothing (its pixels
// are discarded), yet a software rasteriser shades them all first: the kit's
// walls are wound both ways, so half of every sky pixel's work was such
// faces. Only a face turned away by more than this share of a right angle
// is left out, so that the rasteriser, whatever its rounding, agrees.
constexpr float kTurnedAwayMargin = 1.0f / 1024.0f;

// In the camera's frame (x right, y down, z forward) a face is front-facing,
// clockwise in the picture, when its normal (b - a) × (c - a) points away
// from the eye at the origin.
bool turned_away(const Matrix& camera, const rm::Vertex& a, const rm::Vertex& b, const rm::Vertex& c) {
    if (a.flags & rm::DOUBLE_SIDED) return false;
    const Vec3 p = camera_space(camera, a.position);
    const Vec3 q = camera_space(camera, b.position);
    const Vec3 r = camera_space(camera, c.position);
    const Vec3 u{q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const Vec3 v{r[0] - p[0], r[1] - p[1], r[2] - p[2]};
    const Vec3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double facing = double(n[0]) * p[0] + double(n[1]) * p[1] + double(n[2]) * p[2];
    const double scale = std::sqrt((double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]) *
                                   (double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]));
    return facing < -double(kTurnedAwayMargin) * scale;
}

// One placed model as one geometry: its triangles scaled and shifted, kept
// to the flags a sky takes, each its own surface; one-sided faces turned
// away from the camera are left out.
render_effects::Geometry layer(const visuals::models::Meshes& meshes, const morvek_assets::model::Part& part,
                               const Matrix& placement, float scale, const Vec3& shift, const Matrix& camera) {
    std::vector<render_effects::Surface> surfaces;
    meshes.visit(visuals::models::identity(part.geometry), placement, false, 0, nullptr,
                 [&](const rm::Vertex& a, const rm::Vertex& b, const rm::Vertex& c) {
                     std::vector<rm::Vertex> corners{a, b, c};
                     float depth = 0.0f;
                     for (rm::Vertex& v : corners) {
                         for (size_t axis = 0; axis < 3; ++axis)
                             v.position[axis] = v.position[axis] * scale + shift[axis];
                         v.flags = (v.flags & kKeptFlags) | kAddedFlags;
                         depth += camera_space(camera, v.position)[2];
                     }
                     if (turned_away(camera, corners[0], corners[1], corners[2])) return;
                     const uint8_t blend = (a.flags & rm::TRANSLUCENT)
                                               ? uint8_t(((a.page & kRateMask) >> kRateShift) + 1)
                                               : kOpaque;
                     surfaces.push_back({std::move(corners), depth / 3.0f, blend});
                 });
    return render_effects::surface_geometry_into(std::move(surfaces), {});
}

}  // namespace

std::vector<visuals::catalog::ModelSource> sources(const level::Level& level) {
    const std::string map = "map" + std::to_string(level.index);
    std::vector<visuals::catalog::ModelSource> out;
    const auto& layers = level.background.layers;
    for (size_t i = 0; i < layers.size(); ++i) {
        auto layer_sources = render::sources(map + "/sky" + std::to_string(i), {&layers[i].part, 1},
                                             visuals::catalog::kOther);
        out.insert(out.end(), std::make_move_iterator(layer_sources.begin()),
                   std::make_move_iterator(layer_sources.end()));
    }
    if (level.background.backdrop) {
        auto backdrop = render::sources(map + "/background", {&*level.background.backdrop, 1},
                                        visuals::catalog::kOther);
        out.insert(out.end(), std::make_move_iterator(backdrop.begin()), std::make_move_iterator(backdrop.end()));
    }
    return out;
}

std::vector<render_effects::Geometry> geometry(const level::background::Background& background,
                                               const level::shading::Shading& shading,
                                               const visuals::models::Meshes& meshes, const Matrix& camera,
                                               const morvek_core::math::Math& math, uint64_t tick) {
    namespace wrap = morvek_assets::wrap;
    const Vec3 shift = camera_point(camera);
    // Half a unit a tick: the layer turns on every other tick.
    const int16_t turn = int16_t(uint16_t(tick - tick / 2));
    std::vector<render_effects::Geometry> out;
    out.reserve(background.layers.size() + 1);
    for (const auto& sky : background.layers) {
        const int16_t yaw = sky.spins ? wrap::add16(sky.yaw, turn) : sky.yaw;
        const Matrix placement{math.rotate_yxz({0, yaw, 0}),
                               {sky.part.offset[0], sky.part.offset[1], sky.part.offset[2]}};
        out.push_back(layer(meshes, sky.part, placement, 1.0f, shift, camera));
    }
    if (background.backdrop)
        out.push_back(layer(meshes, *background.backdrop, Matrix{}, float(kBackdropScale), {}, camera));
    for (auto& geometry : out)
        for (rm::Vertex& v : geometry.vertices) palette_color(v, shading, 0);
    return out;
}

}  // namespace morvek_pc::morvek2::native::render::background
