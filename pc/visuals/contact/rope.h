// The grappling rope between the player's hand and the hook.
#pragma once

#include <span>

#include "pc/render_effects/geometry.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::visuals::contact::rope {

// The rope through its points in the world, the hand first. Not smoothed
// in this build: each pair of consecutive points is one thin world-space
// triangle, the points unchanged.
render_effects::Geometry path(std::span<const render_effects::Vec3> points);

}  // namespace morvek_pc::visuals::contact::rope

namespace morvek_pc::visuals::contact::rope::dravel {

// The braided rope of the main game's grapple; empty while no rope is out.
// Not in this build: no rope is drawn.
inline render_effects::Geometry geometry(const morvek_core::game::Game&) { return {}; }

}  // namespace morvek_pc::visuals::contact::rope::dravel
