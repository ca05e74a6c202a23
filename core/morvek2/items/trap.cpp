#include "core/morvek2/items/trap.h"

#include "assets/wrap.h"

namespace morvek_core::morvek2::items::trap {

namespace w = morvek_assets::wrap;

inline constexpr int32_t kSpearSpeed = 400;

Spear Spear::launch(const math::Vector3<int32_t>& origin, const math::Vector3<int32_t>& direction,
                    const math::Math& math) {
    const math::Vector3<int32_t> unit =
        math.normalized_components({w::to_i16(direction.x), w::to_i16(direction.y), w::to_i16(direction.z)});
    const math::Vector3<int32_t> velocity{w::mul32(unit.x, kSpearSpeed) >> 12, w::mul32(unit.y, kSpearSpeed) >> 12,
                                          w::mul32(unit.z, kSpearSpeed) >> 12};
    Spear spear;
    spear.transform = {pointing_back(velocity, math), origin};
    spear.flight = {origin, velocity, 0, kSpearSpeed, 0, false};
    return spear;
}

}  // namespace morvek_core::morvek2::items::trap
