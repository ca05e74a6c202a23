// Lightning of the enhanced combat effects: every bolt segment as a wide
// blue glow with a narrow bright core, random forks, an end glow with
// splinters, and the lightning sparks as short streaks. The shapes follow
// the update counter, so every frame drawn within one update shows the same
// bolt.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/render_effects/combat/painter.h"

namespace morvek_core::effects {
struct Effects;
}

namespace morvek_pc::render_effects::combat::lightning {

inline constexpr size_t kBolts = 32;       // bolts painted per frame
inline constexpr size_t kSegments = 512;  // segments painted per bolt

// `update` is the game's update counter.
void draw(Painter& painter, const morvek_core::effects::Effects& effects, uint64_t update, float fraction);

}  // namespace morvek_pc::render_effects::combat::lightning
