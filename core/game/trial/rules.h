// What the tile-mission runtime shares: the tile geometry, the turn rule of
// its actors and the setup checks it runs on before it trusts a setup.
#pragma once

#include <cstdint>

#include "assets/result.h"
#include "assets/stage/mission_assets.h"
#include "assets/trial/mission.h"
#include "assets/trial/setup.h"

namespace morvek_core::game::trial {

inline constexpr int32_t kTile = 2000;  // world units per tile edge
inline constexpr int32_t kTiles = 32;   // tiles per map edge
inline constexpr size_t kCellCodes = 1024;
inline constexpr size_t kMarkerImages = 3;

// A tile's centre; rows grow toward -z.
constexpr int32_t tile_centre_x(int32_t column) { return kTile * column + kTile / 2; }
constexpr int32_t tile_centre_z(int32_t row) { return -kTile * row - kTile / 2; }

// The facing turned toward the direction `a` by the actors' rule: the long
// way round mirrors the excess (4096 - d, not d - 4096).
int16_t turned(int16_t facing, int16_t a);

// "Invalid tile-mission setup" unless the cast can be built: enough
// placements for the objective, every cell on the map.
morvek_assets::Status check_cast(const morvek_assets::trial::mission::Mission& mission);
// The same, and the runtime's other needs: a code per cell, crumbling
// floors drawn by placed objects, three marker pictures. Setups come from
// files, projects and save states.
morvek_assets::Status check_setup(const morvek_assets::trial::setup::Setup& setup,
                                  const morvek_assets::stage::MissionAssets& assets);

}  // namespace morvek_core::game::trial
