// The cast of a tile mission (a mission made with the game's mission
// editor): one actor per placement, the player first.
#pragma once

#include <cstdint>

#include "assets/result.h"
#include "core/game/setup.h"

namespace morvek_core::game::trial {

// Fills the empty roster from the mission's tile-mission placements and
// counts the cast.
morvek_assets::Result<setup::Cast> construct(roster::Roster& roster, items::Items& items, misc::Misc& props,
                                             uint16_t player_kind, actor::Context& world);

}  // namespace morvek_core::game::trial
