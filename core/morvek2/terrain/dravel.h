// Floor queries on a stage imported from the main game, answered from the
// imported area map rather than the grid's cells: the cursor's surfaces stay
// empty and its attributes word is made up from the map node's flags.
#pragma once

#include <cstdint>
#include <optional>

#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::terrain::dravel {

Result<std::optional<int32_t>> level(const Collision& collision, Cursor& cursor, const Vector3<int32_t>& point,
                                     Lookup lookup);

}  // namespace morvek_core::morvek2::terrain::dravel
