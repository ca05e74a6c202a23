/*
 * Turns world billboards and line segments into quads that stand in the world, built from the rows
 * of the view matrix so that they face its camera. For a billboard, material() picks sprite, blend
 * and anchor, the sprite and depth tests decide whether there is a quad, and the style settles the
 * final blend. sprites() feeds the frame's billboards through that path, while line() builds its
 * ribbon directly. Rotations are 4.12 fixed point, so 4096 stands for 1.0.
 */
#include "pc/visuals/effects/world.h"

#include <cmath>

#include "core/game/game.h"
#include "pc/render_effects/graphic.h"
#include "pc/render_effects/marker.h"
#include "pc/visuals/death/blood.h"

namespace morvek_pc::render_effects::world {

namespace fx = morvek_core::effects;
namespace rm = render_mesh;
using morvek_core::math::Matrix;
using morvek_core::math::Vector3;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// An index past the table becomes kNoSprite, which the size test in billboard() then drops, so a
// bad image byte never reads outside the table.
size_t table_entry(std::span<const size_t> table, size_t i) { return i < table.size() ? table[i] : kNoSprite; }

// The quad leaves the screen for the world: lit by nothing, seen from both
// sides, and marked for the shader by the kind of sprite.
void into_world(std::span<rm::Vertex> vertices, uint32_t marker) {
    for (rm::Vertex& v : vertices) v.flags = (v.flags & ~rm::SCREEN) | rm::DOUBLE_SIDED | rm::UNLIT | marker;
}

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 times(const Vec3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }

}  // namespace

std::optional<Material> material(const fx::Graphic& graphic) {
    static constexpr size_t kSmoke[] = {6, 58};
    static constexpr size_t kBloodBase[] = {0, 2, 4, 56};
    static constexpr size_t kImpacts[] = {15, 11, 12, 59, 60};
    // The case numbers are the positions of the alternatives in fx::Graphic; if that variant is
    // reordered, the std::get calls throw.
    switch (graphic.index()) {
        case 0: {
            const auto& p = std::get<fx::Plain>(graphic);
            return Material{p.image, p.mode, false};
        }
        case 1: return Material{table_entry(kSmoke, std::get<fx::SmokeImage>(graphic).image), 2, false};
        case 2: return Material{size_t(std::get<fx::FireImage>(graphic).frame) + 7, 2, false};
        case 3: return Material{14, 2, true};
        case 5: {
            const int32_t n = int32_t(std::get<fx::GlowImage>(graphic).frame) + 40;
            return Material{n < 0 ? kNoSprite : size_t(n), 2, false};
        }
        case 6: {
            const auto& b = std::get<fx::BloodImage>(graphic);
            const size_t base = table_entry(kBloodBase, b.image);
            const uint8_t blend = b.second ? 3 : (b.fading != 0 ? 2 : 0);
            // Image 1 has base 2, so its second form is sprite 3 with blend 3. kNoSprite must not
            // get the + 1, since SIZE_MAX would wrap round to sprite 0.
            return Material{base == kNoSprite ? kNoSprite : base + (b.second ? 1 : 0), blend, false};
        }
        case 7: return Material{table_entry(kImpacts, std::get<fx::ImpactImage>(graphic).image), 2, false};
        case 8: return Material{table_entry(kImpacts, std::get<fx::GunImpactImage>(graphic).image), 2, false};
        default: return std::nullopt;
    }
}

float depth(const Matrix& view, const Vector3<int32_t>& p) {
    const auto& r = view.rotation[2];
    // Summed in 64 bits, because a 16-bit row entry times a 32-bit coordinate can overflow 32.
    const int64_t dot = int64_t(r[0]) * p.x + int64_t(r[1]) * p.y + int64_t(r[2]) * p.z;
    return float(double(dot) / 4096.0) + float(view.translation.z);
}

float depth(const Matrix& view, const Vec3& p) {
    const Vec3 r = row(view.rotation[2]);
    return r[0] * p[0] + r[1] * p[1] + r[2] * p[2] + float(view.translation.z);
}

// A value of 2048 at depth 600 gives 2 * 300 / 600 = 1 screen unit.
float projected_size(int32_t value, float d) { return float(value) / 1024.0f * 300.0f / d; }

Vec3 point(const Vector3<int32_t>& p) { return {float(p.x), float(p.y), float(p.z)}; }

Vec3 row(const std::array<int16_t, 3>& r) { return {float(r[0]) / 4096.0f, float(r[1]) / 4096.0f, float(r[2]) / 4096.0f}; }

std::optional<Surface> billboard(const fx::Billboard& b, std::span<const morvek_assets::texture::Image> sprites,
                                 const Matrix& view, const style::Style& style) {
    const auto m = material(b.graphic);
    float w = float(b.scale[0]), h = float(b.scale[1]), q = 255.0f;
    std::optional<QuadTexture> texture;
    if (m) {
        // A saved state may carry a sprite number this mission lacks.
        if (m->sprite >= sprites.size()) return std::nullopt;
        const auto& entry = sprites[m->sprite];
        // Scale 1024 makes one texel one world unit: 2048 on a sprite 32 wide gives 64. Untextured
        // kinds use the scale itself as their size.
        w = w * float(entry.width) / 1024.0f;
        h = h * float(entry.height) / 1024.0f;
        texture = QuadTexture{entry.width, entry.height, entry.page, entry.clut, entry.uv[0], entry.uv[1]};
        // Textured colour counts 128 as full strength, so 255 nearly doubles the texel; untextured
        // colour is divided by 255.
        q = 128.0f;
    }
    const float d = depth(view, b.position);
    if (!(d >= kNearest)) return std::nullopt;

    const float k = m && m->bottom_anchored ? 1.0f : 0.5f;
    const float left = -w * 0.5f, right = w - w * 0.5f;
    // Negative y is up here: a bottom-anchored sprite spans -h to 0, a centred one -h/2 to h/2.
    const float top = -h * k, bottom = h - h * k;
    // The rotation holds degrees in 4.12, so 368640 is 90 degrees.
    const float a = float(b.rotation) / 4096.0f * kDegreesToRadians;
    const float c = std::cos(a), s = std::sin(a);
    const Vec3 across = row(view.rotation[0]), down = row(view.rotation[1]), origin = point(b.position);
    const std::array<std::array<float, 2>, 4> local{{{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
    std::array<Vec3, 4> corners;
    for (size_t i = 0; i < 4; ++i) {
        const auto [x, y] = local[i];
        corners[i] = add(origin, add(times(across, x * c - y * s), times(down, x * s + y * c)));
    }
    const Vec3 colour{float(b.colour[0]) / q, float(b.colour[1]) / q, float(b.colour[2]) / q};
    const uint8_t blend = m ? m->blend : 0;
    const auto quad_vertices = quad(corners, {colour, colour, colour, colour}, texture, blend);

    Surface out;
    out.vertices.assign(quad_vertices.begin(), quad_vertices.end());
    into_world(out.vertices, marker(b.graphic, b.colour));
    out.blend = style.present(b.graphic, b.colour, out.vertices, blend);
    out.depth = d;
    return out;
}

void sprites(std::vector<Surface>& surfaces, const morvek_core::game::Game& game, const Matrix& view,
             const style::Style& style, const visuals::interpolation::Frame* presented) {
    for (const fx::Billboard* b : visuals::death::blood::billboards(game.effects, presented)) {
        if (style.replaces(b->graphic, b->colour)) continue;
        if (auto s = billboard(*b, game.assets.images, view, style)) surfaces.push_back(std::move(*s));
    }
}

void line(std::vector<Surface>& surfaces, const Vec3& p0, const Vec3& p1, const std::array<uint8_t, 3>& color,
          uint8_t blend, const Matrix& view) {
    const Vec3 mid = times(add(p0, p1), 0.5f);
    // The midpoint's depth stands for the whole segment, both in the near test and in the width.
    const float d = depth(view, mid);
    if (d < kNearest) return;
    float half = d / 600.0f;
    // A NaN depth passes the test above and std::max would hand it on, so it is caught first.
    // Depth 1200 gives half 2, a ribbon four units wide.
    half = std::isnan(half) ? 1.0f : std::max(half, 1.0f);

    const Vec3 along = sub(p1, p0), axis = row(view.rotation[2]);
    // The cross product with the viewing axis is perpendicular to both, which turns the ribbon's
    // flat side to the camera.
    const Vec3 across{along[1] * axis[2] - along[2] * axis[1], along[2] * axis[0] - along[0] * axis[2],
                      along[0] * axis[1] - along[1] * axis[0]};
    const float length = std::sqrt(across[0] * across[0] + across[1] * across[1] + across[2] * across[2]);
    // A segment without length, or one pointing straight along the viewing axis, has no such
    // direction; a zero offset collapses the quad and avoids dividing by zero.
    const Vec3 n = length > 0.0f && std::isfinite(length) ? times(across, half / length) : Vec3{0, 0, 0};

    const Vec3 colour{float(color[0]) / 255.0f, float(color[1]) / 255.0f, float(color[2]) / 255.0f};
    const auto vertices = quad({sub(p0, n), sub(p1, n), add(p0, n), add(p1, n)}, {colour, colour, colour, colour},
                               std::nullopt, blend);
    Surface out;
    out.vertices.assign(vertices.begin(), vertices.end());
    into_world(out.vertices, 0);
    out.depth = d;
    out.blend = blend;
    surfaces.push_back(std::move(out));
}

}  // namespace morvek_pc::render_effects::world
