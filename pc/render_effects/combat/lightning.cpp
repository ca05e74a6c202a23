/*
 * Turns the game's bolts and lightning-coloured sparks into glowing strips on the painter. A bolt
 * is walked corner by corner, and its stretches, forks and splinters, like the spark streaks, all
 * go through one routine that lays a wide glow and then a narrow core between two points. Seeds
 * come from the update counter and the bolt's index and advance by fixed steps, so the order of
 * the random draws decides the shape.
 */
#include "pc/render_effects/combat/lightning.h"

#include <algorithm>
#include <variant>

#include "core/effects/effects.h"
#include "pc/render_effects/combat/hash.h"

namespace morvek_pc::render_effects::combat::lightning {

namespace fx = morvek_core::effects;

namespace {

// Half-widths and colours of an outer glow and its core.
struct Strip {
    float outer = 0.0f;
    float core = 0.0f;
    Vec3 outer_colour{};
    Vec3 core_colour{};
};

constexpr Strip kSegment{48, 12, {0.13f, 0.3f, 1.0f}, {1.8f, 2.1f, 2.5f}};
// The main strip at half width with its colours scaled by 0.65 (0.13 becomes 0.0845); the
// splinter's colours are scaled by 0.8.
constexpr Strip kFork{24, 6, {0.0845f, 0.195f, 0.65f}, {1.17f, 1.365f, 1.625f}};
constexpr Strip kSplinter{20, 5, {0.104f, 0.24f, 0.8f}, {1.44f, 1.68f, 2.0f}};

Vec3 point(const morvek_core::math::Vector3<int32_t>& p) { return {float(p.x), float(p.y), float(p.z)}; }

// Both strips from n to w, overlapping their neighbours; nothing when the
// segment has no side across the screen.
void segment(Painter& painter, const Vec3& n, const Vec3& w, const Strip& strip) {
    const Vec3 e = w - n;
    const Vec3 across = cross(e, painter.camera.rows[2]);
    const Vec3 u = (1.0f / length(across)) * across;
    // A segment of no length, or one pointing straight along the view, has a zero cross product;
    // dividing by its length gives NaN, which stops here.
    if (!finite(u)) return;
    const Vec3 m = 0.5f * (n + w);
    const Vec3 along = 0.55f * e;
    painter.patch_with_opacity(m, {strip.outer * u, along}, strip.outer_colour, 1, false, 1.0f);
    painter.patch_with_opacity(m, {strip.core * u, along}, strip.core_colour, 1, false, 1.0f);
}

Vec3 random_vector(uint32_t seed) {
    return {random(seed) - 0.5f, random(seed + kHashC) - 0.5f, random(seed + 2u * kHashC) - 0.5f};
}

void bolt(Painter& painter, const fx::lightning::Bolt& bolt, uint32_t q, uint32_t s) {
    // 1.-4. The segments through the corners, a fork on every fourth.
    const auto& corners = bolt.points;
    const size_t inner = corners.size() > 1 ? corners.size() - 1 : 0;  // corners after the start
    // The first corner is skipped because `from` stands for it: 5 corners give 4 inner ones and 5
    // segments, the last ending at `to`. With no corners a single straight segment remains.
    const size_t segments = std::min(inner + 1, kSegments);
    Vec3 from = point(bolt.from);
    for (size_t i = 0; i < segments; ++i) {
        const Vec3 to = point(i + 1 < inner + 1 ? corners[i + 1] : bolt.to);
        segment(painter, from, to, kSegment);
        // Forks leave at i = 2, 6, 10 and so on. Each uses three seeds from q on, and q moves one
        // step per segment, so two forks of a bolt share none.
        if (i % 4 == 2) segment(painter, to, to + 550.0f * random_vector(q), kFork);
        q += kHashC;
        from = to;
    }
    // The end glow.
    const Rows& rows = painter.camera.rows;
    const Vec3 end = point(bolt.to);
    painter.patch_with_opacity(end, {140.0f * rows[0], 140.0f * rows[1]}, {0.25f, 0.6f, 1.6f}, 1, true, 1.0f);
    // Splinters.
    for (int k = 0; k < 7; ++k) {
        const Vec3 r = random_vector(s);
        const Vec3 e = (1.0f / length(r)) * r;
        // The added constant is 3 * kHashC, the next seed after the three that gave the direction.
        // Lengths run from 80 to 330.
        const float l = 80.0f + 250.0f * random(s + 0xD18DDB1u);
        segment(painter, end + (0.2f * l) * e, end + l * e, kSplinter);
        s += 0x3005D789u;
    }
}

}  // namespace

void draw(Painter& painter, const fx::Effects& effects, uint64_t update, float fraction) {
    // The shapes change every update and hold within it.
    const uint32_t c = uint32_t(update);
    const size_t bolts = std::min(effects.bolts.size(), kBolts);
    for (size_t b = 0; b < bolts; ++b) {
        const uint32_t index = uint32_t(b);
        const uint32_t q = c * 0x87564825u + index * 0x35F7295Du;
        const uint32_t s = c * 0xBBB9BEE9u + index * 0xA779555Bu;
        bolt(painter, effects.bolts[b], q, s);
    }

    // The lightning sparks: short streaks behind them, dimming at the end.
    constexpr fx::Colour kLightning{255, 255, 120};
    const size_t n = std::min(effects.slots.size(), fx::Effects::kLive);
    for (size_t i = 0; i < n; ++i) {
        const auto* spark = effects.slots[i] ? std::get_if<fx::blood::Bleed>(&*effects.slots[i]) : nullptr;
        if (spark == nullptr || spark->colour != kLightning) continue;
        const float f = std::min(1.0f, float(spark->life) / 10.0f);
        const Vec3 velocity{float(spark->velocity[0]), float(spark->velocity[1]), float(spark->velocity[2])};
        // At fraction 0 the spark is drawn one velocity step back, at 1 where the last update left
        // it.
        const Vec3 p = point(spark->position) - (1.0f - fraction) * velocity;
        const Strip strip{28, 7, f * kSegment.outer_colour, f * kSegment.core_colour};
        segment(painter, p - 0.8f * velocity, p, strip);
    }
}

}  // namespace morvek_pc::render_effects::combat::lightning
