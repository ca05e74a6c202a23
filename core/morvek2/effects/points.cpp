/*
 * Runs a spray of twelve points from its start to its last frame. burst builds the starting state
 * from four corners and a table of weights; update then moves the points in the origin's frame,
 * projects them through the camera to decide which to show, and appends a drawing for those.
 * Points move and fall whether or not they are drawn, so a spray that leaves the screen comes back
 * in the right place.
 */
#include "core/morvek2/effects/points.h"

#include <algorithm>
#include <cstdlib>

#include "assets/wrap.h"
#include "core/morvek2/visibility.h"
#include "core/scene.h"
#include "core/visibility.h"

namespace morvek_core::morvek2::effects::points {

namespace w = morvek_assets::wrap;
using morvek_assets::Result;
using math::Vector3;

namespace {

constexpr int16_t kBurstLifetime = 24;
// The points' half screen: narrower than the sprites'.
constexpr int32_t kHalfWidth = 160;
constexpr int32_t kHalfHeight = 120;
// Must divide kPoints, as update reads the last point of a group without a bounds check.
constexpr size_t kGroup = 3;

}  // namespace

Points Points::burst(const Vector3<int32_t>& origin, const std::array<Vector3<int16_t>, 4>& corners, int16_t gravity,
                     const morvek_assets::morvek2::effects::Rules& pattern) {
    Points p;
    p.origin = origin;
    p.colour = {128, 128, 128};
    p.lifetime = kBurstLifetime;
    p.gravity = gravity;
    for (size_t k = 0; k < kPoints; ++k) {
        const auto& weights = pattern.spread[k];
        const uint32_t shift = pattern.spread_shift_count(k);
        const auto axis = [&](int16_t Vector3<int16_t>::*c) {
            int32_t sum = 0;
            for (size_t v = 0; v < corners.size(); ++v) sum = w::add32(sum, w::mul32(weights[v], corners[v].*c));
            // Weights count in sixteenths: 16 on one corner and 0 on the others gives that corner
            // itself.
            return w::to_i16(sum >> 4);
        };
        const Vector3<int16_t> direction{axis(&Vector3<int16_t>::x), axis(&Vector3<int16_t>::y),
                                         axis(&Vector3<int16_t>::z)};
        p.particles[k].velocity = direction;
        // Starts the point some way along its path: a direction of 10 with a shift of 2 starts at
        // 40, and the first update moves it to 50 before drawing.
        p.particles[k].position = {w::to_i16(w::sllv(direction.x, shift)), w::to_i16(w::sllv(direction.y, shift)),
                                   w::to_i16(w::sllv(direction.z, shift))};
    }
    return p;
}

Result<bool> Points::update(scene::Scene& scene, const visibility::View& view, std::vector<Drawing>& drawings) {
    const int16_t g = age;
    if (g >= 0) {
        // Colour.
        std::array<uint8_t, 3> shade{};
        // Worked out from the starting colour each frame, so nothing accumulates: 128 with a fade
        // of -8 gives 48 at age 10 and 0 from age 16 on.
        const std::array<int16_t, 3> fades{fade.x, fade.y, fade.z};
        for (size_t k = 0; k < 3; ++k)
            shade[k] = static_cast<uint8_t>(std::clamp(colour[k] + w::mul32(fades[k], g), 0, 255));
        // The matrices.
        math::Matrix base;
        base.translation = origin;
        // With a node, the origin is an offset in that node's frame, so the spray follows it. A
        // failed lookup returns before a point has moved or the age has changed.
        if (node) base = math::Matrix::compose(MORVEK_TRY(scene.world(*node)), base);
        const math::Matrix seen = math::Matrix::compose(view.matrix, base);
        const int32_t cull = view.range >> 4;
        const auto project = [&](const Particle& p) {
            return ::morvek_core::visibility::project(seen, {p.position.x, p.position.y, p.position.z});
        };
        // Three points at a time, culled by the third.
        for (size_t first = 0; first < kPoints; first += kGroup) {
            // The whole group moves first, because the new depth of its last point decides for all
            // three.
            for (size_t n = first; n < first + kGroup; ++n) {
                Particle& p = particles[n];
                p.position = {w::add16(p.position.x, p.velocity.x), w::add16(p.position.y, p.velocity.y),
                              w::add16(p.position.z, p.velocity.z)};
            }
            const int32_t d = int32_t((project(particles[first + kGroup - 1]).sz >> 4) & 0xFFF);
            const bool hidden = d == 0 || d > cull;
            for (size_t n = first; n < first + kGroup; ++n) {
                Particle& p = particles[n];
                const auto s = project(p);
                const bool skipped = !size && (hidden || std::abs(int32_t(s.screen_x())) > kHalfWidth ||
                                               std::abs(int32_t(s.screen_y())) > kHalfHeight);
                if (!skipped) {
                    std::optional<blood::Particle> streak;
                    if (blood)
                        streak = blood::Particle{
                            base.apply_large({p.velocity.x, p.velocity.y, p.velocity.z}), uint8_t(n), std::nullopt};
                    drawings.push_back(Drawing{streak, contact, base.transform(p.position), shade,
                                               size.value_or(std::array<int16_t, 2>{1, 1}), transparency});
                }
                // Gravity comes after the drawing, so it first shows in the next frame's move.
                p.velocity.y = w::add16(p.velocity.y, gravity);
            }
        }
    }
    // Age.
    age = w::add16(g, 1);
    // Tests the age from before the step: with a lifetime of 24 the points are still moved and
    // drawn at age 24, in the call that returns false.
    return g < lifetime;
}

}  // namespace morvek_core::morvek2::effects::points
