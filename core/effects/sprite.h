// A sprite drawn where its origin's projection is taken already (by the
// visibility test before it), so the draw does not project it again.
#pragma once

#include <vector>

#include "core/effects/effects.h"
#include "core/visibility.h"

namespace morvek_core::effects {

// append_sprite() with `origin`, `composed`'s projection of the model-space
// origin.
void append_sprite(std::vector<Drawing>& out, const Graphic& graphic, const Matrix& composed, uint32_t scale,
                   const Colour& colour, int32_t rotation, const visibility::Screen& origin);

}  // namespace morvek_core::effects
