/*
 * Works out how an arrow starts: its velocity per update, its first phase and the turn of its
 * model. Both ways of making an arrow take their velocity from launch_velocity, except an
 * unlaunched fire arrow, which keeps zero velocity and speed. Unit vectors use 4096 for one, and Y
 * grows downward, so lift is subtracted.
 */
#include "core/morvek2/items/arrow.h"

#include <limits>

#include "assets/wrap.h"
#include "core/morvek2/items/aim.h"

namespace morvek_core::morvek2::items::arrow {

namespace w = morvek_assets::wrap;

inline constexpr int32_t kArrowSpeed = 400;
inline constexpr int32_t kUntargetedLift = 100;
inline constexpr int32_t kSteadyRange = 2048;  // no spread this close
inline constexpr int32_t kArrowGravity = 4;

Vector3<int32_t> launch_velocity(const Vector3<int32_t>& direction, int32_t distance, bool jitter,
                                 const math::Math& math, random::Random& random) {
    // The cut to 16 bits comes before the normalizing, so a component of 40000 would enter as
    // -25536.
    const Vector3<int32_t> unit =
        math.normalized_components({w::to_i16(direction.x), w::to_i16(direction.y), w::to_i16(direction.z)});
    Vector3<int32_t> v{w::mul32(unit.x, kArrowSpeed) >> 12, w::mul32(unit.y, kArrowSpeed) >> 12,
                       w::mul32(unit.z, kArrowSpeed) >> 12};
    if (distance < 0) {
        v.y = w::sub32(v.y, kUntargetedLift);
        return v;
    }
    if (jitter) {
        // Returning before the draw leaves the random sequence untouched, and the shot follows the
        // aim with no lift.
        if (distance <= kSteadyRange) return v;
        const int32_t spread = random.next() & 0x1FFF;
        distance = w::sub32(distance, spread + 2000);
    }
    const int32_t horizontal = math.length({v.x, 0, v.z});
    if (horizontal == 0) return v;
    // The flight takes distance / horizontal updates, and gravity 4 uses up twice that as lift.
    // For 4000 at 400 the lift is 20, and a level shot is back at launch height after about 10
    // updates.
    v.y = w::sub32(v.y, w::div32(w::shl32(distance, 4) >> 3, horizontal));
    return v;
}

Arrow Arrow::launch(const Vector3<int32_t>& origin, const Vector3<int32_t>& direction, int32_t distance,
                   const math::Math& math, random::Random& random) {
    const Vector3<int32_t> velocity = launch_velocity(direction, distance, true, math, random);
    // This value is also negative, so launch_velocity gives a flaming shot the fixed lift of 100
    // and takes no draw.
    const bool fire = distance == std::numeric_limits<int32_t>::min();
    Arrow arrow;
    arrow.flight = {origin, velocity, kArrowGravity, kArrowSpeed, 0, false};
    arrow.transform = {pointing_back(velocity, math), origin};
    arrow.phase = fire ? Phase{phase::Flaming{}} : Phase{phase::Flying{}};
    arrow.fire_model = fire;
    return arrow;
}

Arrow Arrow::fire(uint64_t owner, const Vector3<int32_t>& origin, const Vector3<int32_t>& direction,
                  int32_t distance, uint8_t mode, const math::Math& math, random::Random& random) {
    Arrow arrow;
    arrow.owner = owner;
    arrow.launched_by = owner;
    arrow.phase = phase::Flaming{};
    arrow.fire_model = true;
    arrow.flight = {origin, {}, kArrowGravity, 0, 0, false};
    arrow.transform.translation = origin;
    if (mode == kUnlaunched) return arrow;
    const Vector3<int32_t> unit = math.normalized_components(as_short(direction));
    const Vector3<int32_t> axis{w::neg32(unit.x), w::neg32(unit.y), w::neg32(unit.z)};
    const Vector3<int32_t> velocity = launch_velocity(direction, distance, mode == kAimedWithSpread, math, random);
    arrow.flight.velocity = velocity;
    arrow.flight.speed = kArrowSpeed;
    // The up vector must not lie along the arrow's axis, so a vertical shot takes one along Z.
    const Vector3<int32_t> up = velocity.x == 0 && velocity.z == 0 ? Vector3<int32_t>{0, 0, w::neg32(velocity.y)}
                                                                   : Vector3<int32_t>{0, -4096, 0};
    arrow.transform.rotation = basis(axis, up, math);
    return arrow;
}

void Arrow::orient(const math::Math& math) {
    const Vector3<int32_t> u = math.normalized_components(as_short(flight.velocity));
    const Vector3<int32_t> axis{w::neg32(u.x), w::neg32(u.y), w::neg32(u.z)};
    const Vector3<int32_t> up = u.x == 0 && u.z == 0 ? Vector3<int32_t>{0, 0, u.y} : Vector3<int32_t>{0, -4096, 0};
    transform.rotation = basis(axis, up, math);
}

}  // namespace morvek_core::morvek2::items::arrow
