// The only ways the tile-mission editor and the level studio change a tile
// mission: each checks the retail editor's rules against the theme and
// either changes the mission or returns a message and changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "assets/result.h"
#include "assets/trial/mission.h"
#include "assets/trial/theme.h"

namespace morvek_assets::trial::editing {

// A cell byte holds a tile (its low six bits) and its quarter turns (the top
// two). Tile 63 has no fourth facing: that byte is the empty marker.
inline constexpr uint8_t kEmptyCell = 0xFF;
inline constexpr uint8_t kUnturnableTile = 63;
inline constexpr std::string_view kNoFourthFacing = "Tile 63 has no 270° facing: choose another rotation";
// The byte of `tile` (below 64) turned `rotation` quarter turns (below 4);
// none for tile 63 at its fourth facing.
std::optional<uint8_t> tile_byte(uint8_t tile, uint8_t rotation);

// Whether a character may stand on the cell.
Status clear_ground(const mission::Mission& mission, const Theme& theme, int16_t x, int16_t z);
// The new placement's index.
Result<uint64_t> add_actor(mission::Mission& mission, const Theme& theme, int16_t x, int16_t z, int16_t kind);
// Moving empties the route.
Status move_actor(mission::Mission& mission, const Theme& theme, uint64_t index, int16_t x, int16_t z);
// A ground or ornament byte; 0xFF erases. Routes a new wall or pit cuts are
// shortened afterwards.
Status paint(mission::Mission& mission, const Theme& theme, int16_t x, int16_t z, bool ornament_layer,
             uint8_t byte);
// Extends a route one cell, or adds a wait on its last cell.
Status patrol(mission::Mission& mission, const Theme& theme, uint64_t index, const mission::Waypoint& step);
// Whether a character cannot walk one step in direction `direction`
// (0 north, 1 east, 2 south, 3 west).
bool blocked(const Theme& theme, std::span<const mission::Cell> cells, mission::Point from, mission::Point to,
             uint8_t direction);

}  // namespace morvek_assets::trial::editing
