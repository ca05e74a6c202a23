// Where a terrain surface lies in world space, for the studio's map views.
#pragma once

#include <array>

#include "assets/terrain.h"

namespace morvek_pc::level_editor::campaign::viewport {

// x, height, z in world units.
using Corner = std::array<float, 3>;

// The footprint's corners (x0, z0), (x1, z0), (x1, z1), (x0, z1), each at its
// height on the surface. A first-game footprint names its first and last
// cell, so its far edges lie one cell further out.
std::array<Corner, 4> corners(const morvek_assets::terrain::Node& surface, bool second_game);

}  // namespace morvek_pc::level_editor::campaign::viewport
