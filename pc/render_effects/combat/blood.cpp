/*
 * Replaces blood effects with clusters of patches whose scatter comes from hashes, so no state is
 * kept between frames. drops picks the effects to show and fills a Drop for each, and Drop::draw
 * places its patches through the painter. mist does the like for burst billboards, while
 * original_hd only rewrites a sprite's vertices in place.
 */
#include "pc/render_effects/combat/blood.h"

#include <algorithm>
#include <array>
#include <variant>

#include "core/effects/effects.h"
#include "pc/render_effects/combat/hash.h"

namespace morvek_pc::render_effects::combat::blood {

namespace fx = morvek_core::effects;

uint8_t original_hd(std::span<render_mesh::Vertex> vertices, uint8_t blend) {
    if (vertices.empty()) return blend;
    const size_t n = std::min<size_t>(vertices.size(), 6);
    // The first vertex decides for the whole sprite.
    if (!(vertices[0].flags & render_mesh::TEXTURED)) {
        // The two triangles' corners in the mask's coordinates.
        constexpr std::array<std::array<float, 2>, 6> kCorners{
            {{-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, 1}}};
        for (size_t i = 0; i < n; ++i) {
            vertices[i].flags |= render_mesh::BLOOD_HD | render_mesh::STAIN | render_mesh::ALPHA;
            vertices[i].uv = kCorners[i];
        }
        return 5;
    }
    for (size_t i = 0; i < n; ++i) vertices[i].flags |= render_mesh::BLOOD_HD | render_mesh::STAIN;
    return blend;
}

// The part of the velocity along rows[2] is removed first, so only motion across the screen
// lengthens a patch.
void Drop::draw(const Rows& rows, Sink sink) const {
    // The streak runs across the screen along the motion.
    const Vec3 w = velocity - dot(velocity, rows[2]) * rows[2];
    const float speed = length(w);
    const Vec3 unit = (1.0f / speed) * w;
    // At speed 0 the division gives no usable unit vector; rows[1] stands in, so a still drop
    // keeps valid axes.
    const Vec3 d = speed != 0.0f && finite(unit) ? unit : rows[1];
    const Vec3 s = cross(d, rows[2]);
    // Faster drops are longer.
    const float stretch = 0.22f * speed;
    // The patches.
    for (uint32_t k = 0; k < count; ++k) {
        // Each patch gets its own hash base, and the constants added below draw separate values
        // from it. 0xD18DDB1 is used twice, so the z jitter and the red of a patch vary together.
        const uint32_t x = seed * kHashC + k * 0x38C115FFu;
        // For a random value of 0.5 and a size of 19, h is 0.95 * 19 = 18.05.
        const float h = (random(x) + 0.45f) * size;
        const Axes axes{h * s, (stretch + h) * d};
        const float jx = random(x + 0x45D9F3Bu) - 0.5f;
        const float jy = random(x + 0x8BB3E76u) - 0.5f;
        const float jz = random(x + 0xD18DDB1u) - 0.5f;
        const Vec3 jitter = (3.0f * size) * Vec3{jx, jy, jz};
        // Counted in updates of motion: a random value of 0.5 puts the patch 0.7 updates behind
        // the drop.
        const float trail = random(x + 0x11767CECu) * 1.4f;
        const Vec3 centre = position + jitter - trail * velocity;
        const Vec3 colour{0.3f + 0.16f * random(x + 0xD18DDB1u), 0.006f, 0.012f};
        sink(centre, axes, colour, 0, true, 0.9f);
    }
}

namespace {

Vec3 point(const morvek_core::math::Vector3<int32_t>& p) { return {float(p.x), float(p.y), float(p.z)}; }
Vec3 velocity_of(const std::array<int16_t, 3>& v) { return {float(v[0]), float(v[1]), float(v[2])}; }

}  // namespace

void drops(Painter& painter, const fx::Effects& effects, std::span<const fx::Effect* const> watched, bool gunfire,
           float fraction) {
    // The game's watched slots (those on a replayed body read as none), then
    // the replay's; n counts every entry.
    for (size_t n = 0; n < watched.size(); ++n) {
        const fx::Effect* effect = watched[n];
        if (effect == nullptr) continue;
        // Blood a gun effect owns is the gunfire's to draw.
        if (gunfire && n < fx::Effects::kLive && n < effects.gun_effects.size() &&
            effects.gun_effects[n].has_value())
            continue;
        // Airborne sprays and blood-coloured sparks.
        Drop drop;
        if (const auto* spray = std::get_if<fx::blood::Blood>(effect)) {
            if (spray->state != 0) continue;  // on the ground: drawn as a stain
            drop.count = 5;
            // A scale of 8192 gives 19. The clamp holds the size between 9.5, from 4096 down, and
            // 38, from 16384 up.
            drop.size = std::clamp(float(spray->scale) / 8192.0f, 0.5f, 2.0f) * 19.0f;
            drop.velocity = velocity_of(spray->velocity);
            drop.position = point(spray->position);
        } else if (const auto* spark = std::get_if<fx::blood::Bleed>(effect)) {
            if (!style::blood_color(spark->colour)) continue;
            drop.count = 1;
            drop.size = 11.0f;
            drop.velocity = velocity_of(spark->velocity);
            drop.position = point(spark->position);
        } else {
            continue;
        }
        // Between the last two updates.
        drop.position = drop.position - (1.0f - fraction) * drop.velocity;
        // The seed depends on the slot alone, so a drop keeps its pattern from frame to frame
        // while it stays in its slot.
        drop.seed = uint32_t(37u * n);
        drop.draw(painter.camera.rows, painter);
    }
}

void mist(Painter& painter, std::span<const fx::Billboard* const> shown) {
    const Rows& rows = painter.camera.rows;
    for (size_t i = 0; i < shown.size(); ++i) {
        const fx::Billboard& billboard = *shown[i];
        const auto* burst = std::get_if<fx::ImpactImage>(&billboard.graphic);
        if (burst == nullptr || burst->image != 2) continue;
        // The radius reaches its limits at scales of 6000 and 27000.
        const float r = std::clamp(float(billboard.scale[0]) / 300.0f, 20.0f, 90.0f);
        const Vec3 p = point(billboard.position);
        // Seeded by the place in the list, so a burst that moves to another place changes its
        // pattern.
        uint32_t s = uint32_t(i) * 0x87564825u;
        const Axes axes{(0.45f * r) * rows[0], (0.6f * r) * rows[1]};
        for (int k = 0; k < 5; ++k) {
            const float ra = random(s) - 0.5f;
            const float rb = random(s + kHashC) - 0.5f;
            const Vec3 centre = p + (2.0f * r) * (ra * rows[0] + rb * rows[1]);
            painter.patch_with_opacity(centre, axes, {0.38f, 0.008f, 0.016f}, 0, true, 0.4f);
            s += 0x1E8F5A9Du;
        }
    }
}

}  // namespace morvek_pc::render_effects::combat::blood
