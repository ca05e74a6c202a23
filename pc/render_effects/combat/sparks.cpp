/*
 * Paints impact flashes and the glints of flying sparks from the effect slots that have no gun
 * effect. A slot holding an impact is placed and timed by the gun code's helpers and becomes a
 * ring of rays; a blue or yellow spark becomes a short trail of glints. Random variation is seeded
 * by the slot's index and not by the update, so a spark keeps its look while it stays in its slot.
 */
#include "pc/render_effects/combat/sparks.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "core/effects/effects.h"
#include "core/scene.h"
#include "pc/render_effects/combat/gun.h"
#include "pc/render_effects/combat/hash.h"

namespace morvek_pc::render_effects::combat::sparks {

namespace fx = morvek_core::effects;

void impact_flash(const Rows& rows, const Vec3& position, float t, uint32_t seed, Sink sink) {
    // Brightness falls with the square: t = 2 gives a fade of 0.5 and an opacity of 0.25, and from
    // t = 4 on nothing is drawn.
    const float fade = std::max(1.0f - 0.25f * t, 0.0f);
    const float c = fade * fade;
    if (c == 0.0f) return;
    // Rays in the screen plane, lengthening as the flash ages.
    constexpr Vec3 kRay{2.2f, 1.6f, 0.75f};
    uint32_t x = seed * kHashC;
    for (int k = 0; k < 7; ++k) {
        // Rays are about 0.9 radians apart and the jitter is at most 0.35, so they cannot swap
        // places.
        const float theta = float(k) * 2.0f * std::numbers::pi_v<float> / 7.0f + 0.35f * random(x);
        const float cos_t = std::cos(theta), sin_t = std::sin(theta);
        const Vec3 e = cos_t * rows[0] + sin_t * rows[1];
        const Vec3 across = (-sin_t) * rows[0] + cos_t * rows[1];
        const float l = (130.0f + 220.0f * random(x + kHashC)) * (1.0f + 0.12f * t);
        const float half_width = 3.0f + 4.0f * random(x + 2u * kHashC);
        // The ray reaches from 0.1 l behind the centre to l in front of it, so the rays cross in
        // the middle.
        sink(position + (0.45f * l) * e, {(0.55f * l) * e, half_width * across}, kRay, 1, true, c);
        x += 0x38C115FFu;
    }
    sink(position, {25.0f * rows[0], 25.0f * rows[1]}, {2.5f, 2.4f, 2.0f}, 1, true, c);
}

void draw(Painter& painter, const fx::Effects& effects, const morvek_core::scene::Scene& scene, uint16_t density,
          float fraction) {
    const Rows& rows = painter.camera.rows;
    const uint32_t capped = std::min<uint32_t>(density, 300);
    const uint32_t whole = capped / 100;
    const float frac = float(capped % 100) / 100.0f;
    constexpr fx::Colour kBlue{0, 127, 255}, kYellow{255, 255, 0};
    const size_t n = std::min({fx::Effects::kLive, effects.gun_effects.size(), effects.slots.size()});
    for (size_t i = 0; i < n; ++i) {
        const auto& slot = effects.slots[i];
        if (!slot.has_value() || effects.gun_effects[i].has_value()) continue;
        const uint32_t index = uint32_t(i);
        // An impact flash.
        if (const auto* impact = std::get_if<fx::impact::Impact>(&*slot)) {
            if (impact->image != 1) continue;
            const auto at = gun::impact_point(*impact, scene);
            if (at) impact_flash(rows, *at, gun::impact_time(*impact, fraction), 71u * index, painter);
            continue;
        }
        // Glints of a blue or yellow spark.
        const auto* spark = std::get_if<fx::blood::Bleed>(&*slot);
        if (spark == nullptr) continue;
        const bool yellow = spark->colour == kYellow;
        if (!yellow && spark->colour != kBlue) continue;
        // The remainder is a chance per slot: density 150 gives one glint to each spark and a
        // second to about half of them. The seed is fixed for the slot, so the count does not
        // flicker between frames.
        const uint32_t glints = whole + (frac > random(index * kHashC) ? 1 : 0);
        const Vec3 velocity{float(spark->velocity[0]), float(spark->velocity[1]), float(spark->velocity[2])};
        const Vec3 drawn = Vec3{float(spark->position.x), float(spark->position.y), float(spark->position.z)} -
                           (1.0f - fraction) * velocity;
        const Vec3 d = screen_direction(rows, velocity);
        const Vec3 side = cross(d, rows[2]);
        const float speed = length(velocity);
        const Vec3 colour = yellow ? Vec3{2.0f, 1.1f, 0.3f} : Vec3{0.55f, 1.2f, 2.0f};
        // Fades over the last six updates, smoothly between them: life 2 at fraction 0.5 gives 2.5
        // / 6, about 0.42.
        const float opacity = std::clamp((float(spark->life) + 1.0f - fraction) / 6.0f, 0.0f, 1.0f);
        for (uint32_t j = 0; j < glints; ++j) {
            const uint32_t v = 0xD18DDB1u - index * 0x5E77FC79u + j * 0x38C115FFu;
            const float half_length = std::clamp((random(v) + 0.65f) * speed, 8.0f, 90.0f);
            const float half_width = 4.0f + 4.0f * random(v - 0x8BB3E76u);
            // Glint 0 sits on the spark; later ones trail by 0.3 of the velocity each and stray
            // sideways by up to 6 units times j.
            const Vec3 centre =
                drawn - (0.3f * float(j)) * velocity + ((random(v - 0x45D9F3Bu) - 0.5f) * 12.0f * float(j)) * side;
            painter.patch_with_opacity(centre, {half_length * d, half_width * side}, colour, 1, true, opacity);
        }
    }
}

}  // namespace morvek_pc::render_effects::combat::sparks
