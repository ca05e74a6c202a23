// The light the frame's sparks give: the game's own clash sparks and the
// contact layer's spark particles, merged into at most two clusters.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/lighting/light.h"
#include "pc/visuals/contact/particle.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::lighting::sparks {

// Sparks closer than 800 units light as one.
inline constexpr float kMerge2 = 640'000.0f;
inline constexpr float kRadius = 2400.0f;

// The game's blue and yellow spark effects `alpha` into the last update,
// then the view's contact sparks; nothing at `density` 0 (percent, above
// 300 as 300).
std::vector<Source> sources(const morvek_core::game::Game& game, float alpha, uint16_t density,
                            const visuals::contact::SparkView& sparks);
// The contact sparks alone.
std::vector<Source> clusters(const visuals::contact::SparkView& sparks);

}  // namespace morvek_pc::lighting::sparks
