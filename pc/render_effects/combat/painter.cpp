/*
 * Builds the soft patches that the combat effects are made of and runs the effects for a frame.
 * The frame's draw wraps the output list and the converted camera in a painter, which the enabled
 * effects fill in a fixed order. Each patch is tested against the near limit and stored as a
 * surface of its own with its centre's depth, by which surfaces can be ordered later.
 */
#include "pc/render_effects/combat/painter.h"

#include <algorithm>

#include "core/game/game.h"
#include "pc/render_effects/combat/blood.h"
#include "pc/render_effects/combat/gun.h"
#include "pc/render_effects/combat/lightning.h"
#include "pc/render_effects/combat/sparks.h"

namespace morvek_pc::render_effects::combat {

namespace rm = render_mesh;

// Rotation entries are fixed point with 4096 as one, so 2048 becomes 0.5. Of the translation only
// z is kept, since a depth needs nothing else.
Camera Camera::of(const morvek_core::math::Matrix& view) {
    Camera out;
    for (size_t r = 0; r < 3; ++r) {
        for (size_t c = 0; c < 3; ++c) out.rows[r][c] = float(view.rotation[r][c]) / 4096.0f;
    }
    out.z = float(view.translation.z);
    return out;
}

std::array<rm::Vertex, 6> soft_patch(const Vec3& centre, const Axes& axes, const Vec3& colour, uint8_t flags,
                                     bool radial, float opacity) {
    const Vec3& a = axes[0];
    const Vec3& b = axes[1];
    const std::array<Vec3, 4> corners{centre - a - b, centre + a - b, centre - a + b, centre + a + b};
    auto out = quad(corners, {colour, colour, colour, colour}, std::nullopt, 0);
    // The triangles' corners, as quad lays them out.
    constexpr std::array<size_t, 6> kCorners{0, 1, 2, 1, 3, 2};
    // Replaces the flags quad set, SCREEN among them, because the corners here are world
    // positions.
    const uint32_t bits = (uint32_t(flags) << 23) | rm::SOFT | rm::ALPHA | rm::FOG | rm::DOUBLE_SIDED;
    for (size_t i = 0; i < 6; ++i) {
        const size_t k = kCorners[i];
        out[i].flags = bits;
        out[i].opacity = opacity;
        // Bit 0 of the corner number selects the +a side and bit 1 the +b side: corner 2 gets (-1,
        // 1) when radial and (-1, 0) for a strip.
        const float u = (k & 1) ? 1.0f : -1.0f;
        const float v = radial ? ((k & 2) ? 1.0f : -1.0f) : 0.0f;
        out[i].uv = {u, v};
    }
    return out;
}

void Painter::patch_with_opacity(const Vec3& centre, const Axes& axes, const Vec3& colour, uint8_t flags, bool radial,
                                 float opacity) {
    const float depth = camera.depth(centre);
    if (depth < kNear) return;  // a NaN depth is drawn
    const auto vertices = soft_patch(centre, axes, colour, flags, radial, opacity);
    surfaces.push_back({{vertices.begin(), vertices.end()}, depth, kBlend});
}

void Painter::patch(const Vec3& centre, const Axes& axes, const Vec3& colour, bool unlit, bool radial) {
    patch_with_opacity(centre, axes, colour, unlit ? 1 : 0, radial, unlit ? 1.0f : 0.9f);
}

Vec3 screen_direction(const Rows& rows, const Vec3& v) {
    // Removes the part along the view. If nothing is left the division gives NaN and row 1 is
    // returned, so callers get a usable direction even for a zero v.
    const Vec3 w = v - dot(v, rows[2]) * rows[2];
    const Vec3 d = (1.0f / length(w)) * w;
    return finite(d) ? d : rows[1];
}

void draw(std::vector<Surface>& surfaces, const morvek_core::game::Game& game, const morvek_core::math::Matrix& camera,
          const style::Style& style, const ShownBlood& blood) {
    // The painter; moving effects are drawn between the last two updates.
    Painter painter{surfaces, Camera::of(camera)};
    const float a = std::clamp(style.frame_fraction, 0.0f, 1.0f);
    // Blood drops and the burst mist.
    if (style.blood.hit == settings::blood::Style::Modern) {
        blood::drops(painter, game.effects, blood.slots, style.gunfire, a);
        blood::mist(painter, blood.billboards);
    }
    // Lightning.
    if (style.lightning) lightning::draw(painter, game.effects, game.tick, a);
    // Muzzle flashes and bullet hits.
    if (style.gunfire) gun::gunfire(painter, game.effects, game.scene, a);
    // Impact flashes and spark glints.
    if (style.sparks && style.spark_density != 0) sparks::draw(painter, game.effects, game.scene, style.spark_density, a);
}

}  // namespace morvek_pc::render_effects::combat
