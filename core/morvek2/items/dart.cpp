/*
 * Builds a dart whose velocity is already a finished per-update step, the form Flight::advance
 * takes in its plain mode.
 */
#include "core/morvek2/items/dart.h"

#include "assets/wrap.h"

namespace morvek_core::morvek2::items::dart {

namespace w = morvek_assets::wrap;

inline constexpr int32_t kDartSpeed = 700;

Dart Dart::launch(uint64_t owner, const math::Vector3<int32_t>& origin, const math::Vector3<int16_t>& direction,
                  const math::Math& math) {
    const math::Vector3<int32_t> unit = math.normalized_components(direction);
    Dart dart;
    dart.owner = owner;
    // Units are 4096 long: a component of 2048 becomes 2048 * 700 >> 12 = 350. Zero gravity keeps
    // the path straight.
    dart.flight = {origin,
                   {w::mul32(unit.x, kDartSpeed) >> 12, w::mul32(unit.y, kDartSpeed) >> 12,
                    w::mul32(unit.z, kDartSpeed) >> 12},
                   0,
                   kDartSpeed,
                   0,
                   false};
    dart.trail = true;
    return dart;
}

}  // namespace morvek_core::morvek2::items::dart
