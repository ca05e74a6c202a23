// Floor queries on a stage imported from the main game, answered from the
// imported area map by the main game's own query, with the imported water:
// a water surface gives way to its bottom `water_depth` lower. The cursor
// records the grid cell and the position in its list of the surface that
// gave the floor, and the attributes word made from that surface's flags.
#pragma once

#include <cstdint>
#include <optional>

#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::terrain::dravel {

// `Rough` searches with the main game's first-match flag and lets a surface's
// stored height stand in for its slope; `Relative` answers floor - point y
// (rounded toward zero to tens).
Result<std::optional<int32_t>> level(const Collision& collision, Cursor& cursor, const Vector3<int32_t>& point,
                                     Lookup lookup);

}  // namespace morvek_core::morvek2::terrain::dravel
