// The grappling rope as a braided round cord: the tube along a polyline,
// and the main game's rope curve that feeds it.
#pragma once

#include <span>

#include "pc/render_effects/geometry.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::visuals::contact::rope {

// An 8-sided tube of radius 16 through the points in the world, the hand
// first, with three light strands winding along it; one batch of draw
// state 0, empty below two points. Segments of no length draw nothing but
// still turn the braid.
render_effects::Geometry path(std::span<const render_effects::Vec3> points);

}  // namespace morvek_pc::visuals::contact::rope

namespace morvek_pc::visuals::contact::rope::dravel {

// The main game's rope: the flying rope of the effect table along its
// curve as far as it has flown, or while the hero is pulled along a caught
// rope, from his hand to the camera's target; its tip pinned where the
// game's own rope drawing ends. Empty while no rope is out, and for a hero
// without the 15 parts the rope leaves from.
render_effects::Geometry geometry(const morvek_core::game::Game& game);

}  // namespace morvek_pc::visuals::contact::rope::dravel
