// A main-game stage converted for the second game's engine: its terrain
// becomes the level's collision and map grid, its models, image, placements,
// scrolling textures, pickups and hinged doors and gates the level's content
// (`Assets::import_stage`).
#pragma once

#include <cstdint>

#include "assets/morvek2/level/grid.h"
#include "assets/result.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_core::morvek2::world::assets::dravel {

inline constexpr int32_t kImportedDrawDistance = 17000;
inline constexpr uint16_t kImportedWaterDepth = 4000;
// Two hinge records per hinged spawn; a spawn is refused past this many.
inline constexpr size_t kMaxHingeRecords = 254;

// The map grid over the stage's terrain: one 16-unit cell per grid position
// of a box around every surface, cell i holding i.
morvek_assets::Result<morvek_assets::morvek2::level::grid::Grid> grid(const morvek_core::game::Game& game);

}  // namespace morvek_core::morvek2::world::assets::dravel
