/*
 * Launches a grappling hook, steers it to its target, lets the rope settle and then pulls the
 * origin toward the hook. Grapple::launch sets up the state and changes the caller's direction and
 * aim phase; Grapple::advance runs one update of the states Flying, Attached and Released. Flying
 * has two parts told apart by speed: while it is nonzero the hook travels, and at zero the rope
 * tightens. The countdown serves both parts, first as flight time and then as the wait.
 */
#include "core/morvek2/items/grapple.h"

#include "assets/wrap.h"
#include "core/morvek2/items/flight.h"

namespace morvek_core::morvek2::items::grapple {

namespace w = morvek_assets::wrap;

namespace {

inline constexpr int32_t kHookSpeed = 600;
inline constexpr int32_t kLiftDivisor = 600;  // aim distance per unit of the lift's root
inline constexpr int32_t kArrivalWait = 4;
inline constexpr int32_t kPullStep = 400;
inline constexpr size_t kRopeFull = 64;

Vector3<int32_t> hook_unit(const Vector3<int32_t>& v, const math::Math& math) {
    return math.normalized_components(as_short(v));
}

}  // namespace

std::optional<Grapple> Grapple::launch(uint64_t owner, const Vector3<int32_t>& origin, Vector3<int32_t>& direction,
                                       aim::Aim& aim, const math::Math& math) {
    // Upward is negative y, so a level or downward aim is refused. This comes before any change,
    // leaving direction and phase untouched.
    if (direction.y >= 0 || !aim.reach || aim.distance == 0) return std::nullopt;
    // Raised by 2·d² for a far target.
    const int32_t d = aim.distance / kLiftDivisor;
    direction.y = w::sub32(direction.y, w::shl32(w::mul32(d, d), 4) >> 3);
    direction = hook_unit(direction, math);

    // Alternating sides, a little further each throw.
    const int32_t k = aim.phase;
    aim.phase = w::add32(aim.phase, 1);
    // Phases 0, 1, 2 and 3 give angles -2, 4, -6 and 8. The mask limits m to 126, and phase 63
    // wraps it to 0.
    const int32_t m = w::add32(w::shl32(k, 1), 2) & 0x7E;
    const int32_t angle = (k & 1) ? m : -m;
    const auto [s, c] = math.pair(int16_t(angle));
    const int32_t x = w::sub32(w::mul32(direction.x, c), w::mul32(direction.z, s)) >> 12;
    const int32_t z = w::add32(w::mul32(s, x), w::mul32(c, direction.z)) >> 12;
    direction = hook_unit({x, direction.y, z}, math);

    const Vector3<int32_t> up = direction.x == 0 && direction.z == 0 ? Vector3<int32_t>{0, 0, w::neg32(direction.y)}
                                                                     : Vector3<int32_t>{0, -4096, 0};
    math::Rotation rotation = basis(direction, up, math);
    // Turns column 2 from the flight direction to its reverse, along with the other two columns.
    for (auto& row : rotation)
        for (int16_t& e : row) e = w::neg16(e);

    Grapple hook;
    hook.owner = owner;
    hook.state = State::Flying;
    hook.transform = {rotation, origin};
    hook.direction = direction;
    hook.speed = kHookSpeed;
    // Distance over 600 is also the straight flight time at speed 600, with a little added for
    // wide angles: d = 30 and m = 126 give 30 + 3 = 33.
    hook.countdown = w::add32(d, w::mul32(m, d) >> 10);
    hook.origin = origin;
    return hook;
}

GrappleStep Grapple::advance(const Vector3<int32_t>& target, const Vector3<int32_t>& hand, const math::Math& math) {
    GrappleStep result;
    Vector3<int32_t>& hook = transform.translation;
    switch (state) {
        case State::Flying:
            if (speed != 0) {
                const Vector3<int32_t> u =
                    hook_unit({w::sub32(target.x, hook.x), w::sub32(target.y, hook.y), w::sub32(target.z, hook.z)},
                              math);
                // The turn toward the target grows as the countdown falls.
                const auto bent = [&](int32_t to, int32_t along) {
                    // The old direction weighs countdown times as much as the target's, and
                    // nothing at 0. The shift keeps the sum within the 16 bits that normalizing
                    // takes: a countdown of 30 gives at most 31 * 4096 >> 4 = 7936.
                    return w::add32(to, w::mul32(countdown, along)) >> 4;
                };
                direction = hook_unit({bent(u.x, direction.x), bent(u.y, direction.y), bent(u.z, direction.z)}, math);
                countdown = w::sub32(countdown, 1);
                hook = {w::add32(hook.x, w::mul32(direction.x, speed) >> 12),
                        w::add32(hook.y, w::mul32(direction.y, speed) >> 12),
                        w::add32(hook.z, w::mul32(direction.z, speed) >> 12)};
                // A countdown of 10 arrives on the eleventh update, placing the hook exactly on
                // the target whatever gap is left. This precedes the rope push, so the rope's last
                // point is the target.
                if (countdown < 0) {
                    hook = target;
                    speed = 0;
                    countdown = kArrivalWait;
                    result = {true, u};
                }
                const size_t held = rope.size();
                if (held < kRopeFull) rope.push_back(hook);
                if (held + 1 >= kRopePoints) state = State::Released;
            } else {
                // The rope settles toward the straight line from the hand.
                const size_t n = rope.size();
                if (n >= 2) {
                    const Vector3<int32_t> last = rope.back();
                    const int32_t count = int32_t(n);
                    const auto relaxed = [&](int32_t p, int32_t h, int32_t l, int32_t i) {
                        // Moves a point a quarter of the way to its place on the line: with hand
                        // 0, last 800, 8 points and index 2, that place is 200, so 600 becomes
                        // 500.
                        return w::add32(w::add32(w::mul32(p, 3), h), w::mul32(i, w::sub32(l, h)) / count) >> 2;
                    };
                    // Stops short of the last point, which stays fixed at the hook.
                    for (size_t i = 0; i + 1 < n; ++i) {
                        Vector3<int32_t>& p = rope[i];
                        const int32_t at = int32_t(i);
                        p = {relaxed(p.x, hand.x, last.x, at), relaxed(p.y, hand.y, last.y, at),
                             relaxed(p.z, hand.z, last.z, at)};
                    }
                }
                const int32_t before = countdown;
                countdown = w::sub32(countdown, 1);
                // Uses the value before the decrement, so a wait of 4 attaches on the fifth
                // update.
                if (before <= 0) {
                    state = State::Attached;
                    const Vector3<int32_t> pull{w::sub32(hook.x, origin.x), w::sub32(hook.y, origin.y),
                                                w::sub32(hook.z, origin.z)};
                    pull_direction = hook_unit(pull, math);
                    pull_distance = math.length(pull);
                    // Caught below the thrower: nothing to climb.
                    if (pull_direction.y > 0) state = State::Released;
                }
            }
            break;
        case State::Attached:
            origin = {w::add32(origin.x, w::mul32(pull_direction.x, kPullStep) >> 12),
                      w::add32(origin.y, w::mul32(pull_direction.y, kPullStep) >> 12),
                      w::add32(origin.z, w::mul32(pull_direction.z, kPullStep) >> 12)};
            // A distance of 1000 falls to 600, 200 and -200, so the origin moves 1200 and may pass
            // the hook by less than one step.
            pull_distance = w::sub32(pull_distance, kPullStep);
            if (pull_distance <= 0) state = State::Released;
            break;
        case State::Released: break;
    }
    return result;
}

}  // namespace morvek_core::morvek2::items::grapple
