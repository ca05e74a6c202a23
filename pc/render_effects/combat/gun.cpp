/*
 * Draws the flashes, smoke and sparks that gun effects own. gunfire walks the effect slots and
 * gun_effects by a common index; for an impact it gets the point from impact_point and the age
 * from impact_time, then calls gun_impact, while sparks it paints itself. Shapes follow from the
 * effect's counters, the frame fraction and fixed hashes, so nothing is remembered between frames.
 */
#include "pc/render_effects/combat/gun.h"

#include <algorithm>
#include <array>
#include <variant>

#include "assets/wrap.h"
#include "core/effects/effects.h"
#include "core/scene.h"
#include "pc/render_effects/combat/hash.h"

namespace morvek_pc::render_effects::combat::gun {

namespace fx = morvek_core::effects;

namespace {

// A zero vector makes the scaling non-finite, and the zero returned instead keeps such values out
// of the patch axes.
Vec3 unit_or_zero(const Vec3& v) {
    const Vec3 u = (1.0f / length(v)) * v;
    return finite(u) ? u : Vec3{};
}

}  // namespace

// State 0 is a shot, and state 2, a strike on an actor, gets the flash but no smoke. t is the age
// in updates.
void gun_impact(const Rows& rows, const Vec3& position, const Vec3& direction, uint8_t state, float t, Sink sink) {
    // A shot's flash is longer and lasts longer than a hit's.
    const bool shot = state == 0;
    const float duration = shot ? 3.0f : 1.8f;
    const float l = shot ? 150.0f : 55.0f;
    // At age 1.5 a shot has fade 0.5 and g 0.25. The floor at 0 matters because of the square
    // below: a negative fade would make the flash grow again.
    const float fade = std::max(1.0f - t / duration, 0.0f);
    const float g = fade * fade;
    // The flash: three flames fanned about the screen direction, a core.
    if (g > 0.0f) {
        const Vec3 along = screen_direction(rows, direction);
        const Vec3 v = cross(along, rows[2]);
        // Centred half the flash length ahead, so the flames reach forward from the point. The
        // outer two lean by 0.32 of v to either side, about 18 degrees.
        const Vec3 c = position + (0.5f * l) * direction;
        const Axes left{(0.650848f * l) * unit_or_zero(along - 0.32f * v), (0.12f * l) * v};
        const Axes middle{(0.637353f * l) * along, (0.12f * l) * v};
        const Axes right{(0.765304f * l) * unit_or_zero(along + 0.32f * v), (0.12f * l) * v};
        constexpr Vec3 kFlame{2.7f, 1.3f, 0.32f};
        sink(c - 18.0f * v, left, kFlame, 1, true, 0.8f * g);
        sink(c, middle, kFlame, 1, true, 0.8f * g);
        sink(c + 18.0f * v, right, kFlame, 1, true, 0.8f * g);
        sink(position + 25.0f * direction, {(0.18f * l) * rows[0], (0.18f * l) * rows[1]}, {3.5f, 2.8f, 1.7f}, 1,
             true, g);
    }
    // Smoke, rising (negative Y is up) and spreading.
    if (state == 2) return;
    const Vec3 smoke = shot ? Vec3{0.32f, 0.29f, 0.26f} : Vec3{0.24f, 0.22f, 0.19f};
    // Falls in a straight line from 0.28 to 0 over 16 updates, so it is 0.14 at age 8.
    const float opacity = std::max(1.0f - t / 16.0f, 0.0f) * 0.28f;
    for (uint32_t k = 0; k < 5; ++k) {
        // Hashed from k alone, so the five puffs scatter in the same way at every impact.
        const uint32_t h = k * 0x4A3792EBu;
        const float ra = random(h + 0xD18DDB1u);
        const float rb = random(h + 0x11767CECu);
        const float re = random(h + 0x15D41C27u);
        const float rf = random(h + 0x1A31BB62u);
        // Puffs start 25 units apart along the direction and all move on by 14 per update: at age
        // 2, puff 3 is 75 + 28 = 103 units ahead, before the scatter.
        const Vec3 centre = position + (25.0f * float(k) + 14.0f * t) * direction +
                            (12.0f * t) * Vec3{ra - 0.5f, -0.8f - rb, re - 0.5f};
        const float radius = 35.0f + t * (6.0f + 4.0f * rf);
        sink(centre, {radius * rows[0], radius * rows[1]}, smoke, 0, true, opacity);
    }
}

std::optional<Vec3> impact_point(const fx::impact::Impact& impact, const morvek_core::scene::Scene& scene) {
    const auto& offset = impact.offset;
    // Without a node the offset is used as a world position; with one it is local to that model.
    if (!impact.node.has_value()) return Vec3{float(offset.x), float(offset.y), float(offset.z)};
    if (*impact.node >= scene.models.size()) return std::nullopt;
    // The frame the step placed it through, as the scene cached it.
    namespace w = morvek_assets::wrap;
    const morvek_core::math::Vector3<int16_t> local{w::to_i16(offset.x), w::to_i16(offset.y), w::to_i16(offset.z)};
    const auto placed = scene.models[*impact.node].world.transform(local);
    return Vec3{float(placed.x), float(placed.y), float(placed.z)};
}

// Counters 0 and 1 both count as age 0; counter 3 at fraction 0.5 gives 2.5.
float impact_time(const fx::impact::Impact& impact, float fraction) {
    return float(std::max(int(impact.counter) - 1, 0)) + fraction;
}

void gunfire(Painter& painter, const fx::Effects& effects, const morvek_core::scene::Scene& scene, float fraction) {
    const Rows& rows = painter.camera.rows;
    // The shortest of the three bounds keeps the common index valid in both lists.
    const size_t n = std::min({fx::Effects::kLive, effects.gun_effects.size(), effects.slots.size()});
    for (size_t i = 0; i < n; ++i) {
        const auto& slot = effects.slots[i];
        const auto& gun = effects.gun_effects[i];
        if (!slot.has_value() || !gun.has_value()) continue;
        const uint8_t state = uint8_t(gun->part);
        // The shot or the strike at its placed point.
        if (const auto* impact = std::get_if<fx::impact::Impact>(&*slot)) {
            const auto at = impact_point(*impact, scene);
            // The impact names a model the scene lacks, so there is no place to draw it.
            if (!at) continue;
            const Vec3 direction = unit_or_zero({float(gun->vector.x), float(gun->vector.y), float(gun->vector.z)});
            gun_impact(rows, *at, direction, state, impact_time(*impact, fraction), painter);
            continue;
        }
        // The sparks of a strike: a blood streak on an actor, a hot one
        // elsewhere.
        const auto* spark = std::get_if<fx::blood::Bleed>(&*slot);
        // Sparks of a shot itself, state 0, are not drawn here.
        if (spark == nullptr || state == 0) continue;
        const Vec3 velocity{float(spark->velocity[0]), float(spark->velocity[1]), float(spark->velocity[2])};
        // Stepped back along the velocity by the part of the update not yet shown.
        const Vec3 position =
            Vec3{float(spark->position.x), float(spark->position.y), float(spark->position.z)} -
            (1.0f - fraction) * velocity;
        const Vec3 d = screen_direction(rows, velocity);
        const Vec3 side = cross(d, rows[2]);
        // Full while life is 8 or more, then fading: a life of 4 gives 0.5.
        const float opacity = std::min(1.0f, float(spark->life) * 0.125f);
        if (state == 2) {
            painter.patch_with_opacity(position, {10.0f * side, 22.0f * d}, {0.4f, 0.008f, 0.016f}, 0, true, opacity);
        } else {
            painter.patch_with_opacity(position, {5.0f * side, 40.0f * d}, {2.4f, 0.9f, 0.18f}, 1, true, opacity);
        }
    }
}

}  // namespace morvek_pc::render_effects::combat::gun
