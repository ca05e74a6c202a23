// Aiming projectiles at actors, and keeping a projectile's world placement
// when it sticks in a body part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"

namespace morvek_core::actor {
struct Context;
}
namespace morvek_core::roster {
struct Actors;
}

namespace morvek_core::items::projectile {

struct Target {
    std::optional<size_t> actor;  // the actor aimed at, if one was chosen
    math::Vector3<int32_t> aim{};
};

// The point a shot from `origin` along `angles` aims at: the nearest living
// actor other than the shooter in front (more than 100 ahead, within 500
// across and 1000 up or down), else where the line meets the terrain within
// 17,000 units.
morvek_assets::Result<Target> target(size_t shooter, const math::Vector3<int16_t>& angles,
                                     const math::Vector3<int32_t>& origin, roster::Actors& actors,
                                     actor::Context& ctx);
// Turns an item's local rotation so that under a parent of world rotation
// `parent` it keeps its world rotation, in the console's 16-bit inverse; a
// parent whose determinant lies outside 0.5 to 1.0 leaves it unchanged.
void arrange_local(math::Matrix& item, const math::Matrix& parent);

}  // namespace morvek_core::items::projectile
