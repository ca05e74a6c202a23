// Sparks of the enhanced combat effects: the rayed flash of an impact and
// the glints of flying sparks.
#pragma once

#include <cstdint>

#include "pc/render_effects/combat/painter.h"

namespace morvek_core::effects {
struct Effects;
}
namespace morvek_core::scene {
class Scene;
}

namespace morvek_pc::render_effects::combat::sparks {

// Seven rays and a core, fading out over four updates of `t`.
void impact_flash(const Rows& rows, const Vec3& position, float t, uint32_t seed, Sink sink);

// The watched slots without a gun effect: impact flashes, and the blue and
// yellow sparks as glints, `density` / 100 of them each (at most three).
void draw(Painter& painter, const morvek_core::effects::Effects& effects, const morvek_core::scene::Scene& scene,
          uint16_t density, float fraction);

}  // namespace morvek_pc::render_effects::combat::sparks
