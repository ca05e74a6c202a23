/*
 * Launches thrown rice and picks the actor it will draw. A launch has two forms, chosen by the
 * thrower's action: an ordinary throw follows the thrower's yaw and settles its floor at once,
 * while a throw from a wall follows the aim and leaves the floor open. The caller's landing point
 * is rewritten along the way. The search for an actor is separate and leaves storing the chosen
 * target to its caller; both run their terrain queries through the cursor passed in.
 */
#include "core/morvek2/items/rice.h"

#include <cstdlib>
#include <limits>

#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/items/aim.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::items::rice {

namespace w = morvek_assets::wrap;
using morvek_assets::Result;
using math::Vector3;

namespace {

inline constexpr int16_t kWallThrowLeft = 0x0310;
inline constexpr int16_t kWallThrowRight = 0x0311;
inline constexpr int32_t kRiceSpeed = 200;
inline constexpr int32_t kProbeLift = 500;
inline constexpr uint16_t kIgnoredFlag = 0x0008;
inline constexpr int32_t kReachAcross = 8000;
inline constexpr int32_t kReachUp = 4000;

}  // namespace

Result<Rice> Rice::launch(uint64_t owner, Vector3<int32_t>& landing, const actor::Actor& thrower,
                          const Vector3<int32_t>& aim, const morvek_assets::morvek2::collision::Collision& terrain,
                          terrain::Cursor& cursor, const math::Math& math) {
    const int16_t action = thrower.motion.action;
    const bool wall_throw = action == kWallThrowLeft || action == kWallThrowRight;
    const int16_t yaw = thrower.rotation.y;
    Vector3<int32_t> direction;
    Vector3<int32_t> probe;
    if (wall_throw) {
        // Reflects the thrower through the landing point, doubling the horizontal distance: a
        // thrower at 100 and a landing at 150 give 200. The height is kept.
        landing.x = w::sub32(w::mul32(landing.x, 2), thrower.position.x);
        landing.z = w::sub32(w::mul32(landing.z, 2), thrower.position.z);
        // About 14 degrees aside, away from the wall.
        int32_t dx = 0, dz = 0;
        // The second line uses the dx just computed, so the two must stay in order. An aim of (0,
        // 4096) in x and z becomes (-1024, 3840) to the left and (1024, 3840) to the right.
        if (action == kWallThrowLeft) {
            dx = w::sub32(aim.x, aim.z >> 2);
            dz = w::add32(aim.z, dx >> 2);
        } else {
            dx = w::add32(aim.x, aim.z >> 2);
            dz = w::sub32(aim.z, dx >> 2);
        }
        direction = math.normalized_components(as_short({dx, 0, dz}));
        probe = landing;
    } else {
        const auto [s, c] = math.pair(yaw);
        direction = {w::neg32(s), 0, w::neg32(c)};
        probe = {landing.x, w::sub32(landing.y, kProbeLift), landing.z};
    }
    const std::optional<int32_t> ground =
        MORVEK_TRY(terrain::level(terrain, cursor, probe, terrain::Lookup::Cached));
    int32_t floor = 0;
    // Without ground the rice drops back to the thrower, even after the mirroring above. A wall
    // throw that finds ground keeps its own height, and its floor stays 0 and is marked as not
    // initialized.
    if (!ground) {
        landing = thrower.position;
    } else if (!wall_throw) {
        landing.y = *ground;
        floor = *ground;
    }
    Rice rice;
    rice.owner = owner;
    rice.flight = {landing, direction, 0, kRiceSpeed, floor, false};
    rice.transform = {math.rotate_yxz({0, yaw, 0}), landing};
    rice.rotation = {0, yaw, 0};
    rice.floor_initialized = ground.has_value() && !wall_throw;
    return rice;
}

Result<std::optional<size_t>> nearest(size_t thrower, const Vector3<int32_t>& point,
                                      std::span<const ai::runtime::Agent> actors,
                                      const morvek_assets::morvek2::collision::Collision& terrain,
                                      terrain::Cursor& cursor, const math::Math& math) {
    int32_t best = std::numeric_limits<int32_t>::max();
    std::optional<size_t> choice;
    for (size_t i = 0; i < actors.size(); ++i) {
        const actor::Actor& a = actors[i].actor;
        if (i == thrower || (a.flags & kIgnoredFlag) != 0) continue;
        if (a.state == actor::State::Hurt || a.state == actor::State::Dead) continue;
        const Vector3<int32_t> d = math::vector::minus(a.position, point);
        // Widening to 64 bits keeps the absolute value defined for the smallest 32-bit number. An
        // actor exactly on the box's edge still counts.
        if (std::abs(int64_t(d.x)) > kReachAcross || std::abs(int64_t(d.y)) > kReachUp ||
            std::abs(int64_t(d.z)) > kReachAcross)
            continue;
        // Each actor's path starts from a fresh copy, so the walk cannot shift the point for the
        // next one.
        Vector3<int32_t> walked = point;
        const Vector3<int32_t> unit = math.normalized_components(as_short(d));
        const std::optional<Vector3<int32_t>> blocked =
            MORVEK_TRY(terrain::traverse(terrain, cursor, walked, as_short(unit), 0, math));
        const Vector3<int16_t> s = as_short(d);
        // The box keeps each component within 16 bits and the sum at 144,000,000 or less, so
        // nothing wraps.
        const int32_t squared = w::add32(w::add32(int32_t(s.x) * s.x, int32_t(s.y) * s.y), int32_t(s.z) * s.z);
        if (!blocked && squared < best) {
            best = squared;
            choice = i;
        }
    }
    return choice;
}

}  // namespace morvek_core::morvek2::items::rice
