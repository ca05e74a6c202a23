#include "core/morvek2/items/arrow.h"

#include <limits>

#include "assets/wrap.h"

namespace morvek_core::morvek2::items::arrow {

namespace w = morvek_assets::wrap;

inline constexpr int32_t kArrowSpeed = 400;
inline constexpr int32_t kUntargetedLift = 100;
inline constexpr int32_t kSteadyRange = 2048;  // no spread this close
inline constexpr int32_t kArrowGravity = 4;

Vector3<int32_t> launch_velocity(const Vector3<int32_t>& direction, int32_t distance, bool jitter,
                                 const math::Math& math, random::Random& random) {
    const Vector3<int32_t> unit =
        math.normalized_components({w::to_i16(direction.x), w::to_i16(direction.y), w::to_i16(direction.z)});
    Vector3<int32_t> v{w::mul32(unit.x, kArrowSpeed) >> 12, w::mul32(unit.y, kArrowSpeed) >> 12,
                       w::mul32(unit.z, kArrowSpeed) >> 12};
    if (distance < 0) {
        v.y = w::sub32(v.y, kUntargetedLift);
        return v;
    }
    if (jitter) {
        if (distance <= kSteadyRange) return v;
        const int32_t spread = random.next() & 0x1FFF;
        distance = w::sub32(distance, spread + 2000);
    }
    const int32_t horizontal = math.length({v.x, 0, v.z});
    if (horizontal == 0) return v;
    v.y = w::sub32(v.y, w::div32(w::shl32(distance, 4) >> 3, horizontal));
    return v;
}

Arrow Arrow::launch(const Vector3<int32_t>& origin, const Vector3<int32_t>& direction, int32_t distance,
                   const math::Math& math, random::Random& random) {
    const Vector3<int32_t> velocity = launch_velocity(direction, distance, true, math, random);
    const bool fire = distance == std::numeric_limits<int32_t>::min();
    Arrow arrow;
    arrow.flight = {origin, velocity, kArrowGravity, kArrowSpeed, 0, false};
    arrow.transform = {pointing_back(velocity, math), origin};
    arrow.phase = fire ? Phase{phase::Flaming{}} : Phase{phase::Flying{}};
    arrow.fire_model = fire;
    return arrow;
}

}  // namespace morvek_core::morvek2::items::arrow
