// The follow camera's choice of a wall mode: which sides of an actor on a
// wall have no floor at head height.
#pragma once

#include <cstdint>

#include "assets/result.h"
#include "core/morvek2/camera/geometry.h"

namespace morvek_core::morvek2::camera::follow {

// 9, 10, 11 or 12 for an actor at the end of a wall, else 0.
Result<int16_t> wall_mode(const Focus& actor, const Context& context);

}  // namespace morvek_core::morvek2::camera::follow
