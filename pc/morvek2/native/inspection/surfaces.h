// The collision floor of the inspection view: the pieces of the stage's
// collision cells, shared by the drawing and the floor pick.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "assets/morvek2/collision.h"

namespace morvek_pc::morvek2::native::inspection::surfaces {

using Point = std::array<float, 3>;

// The confirmed collision floor point nearest along the ray, in integer
// world units.
std::optional<std::array<int32_t, 3>> pick(const morvek_assets::morvek2::collision::Collision& collision,
                                           const Point& origin, const Point& direction);

}  // namespace morvek_pc::morvek2::native::inspection::surfaces
