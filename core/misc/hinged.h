// Doors and gates: the leaves that swing about their hinges when something
// pushes the door's collision body.
#pragma once

#include <cstdint>

#include "assets/misc/misc.h"
#include "assets/result.h"
#include "assets/stage/mission_assets.h"
#include "core/math/math.h"

namespace morvek_core::misc::hinged {

// A door swings this far per update and rests once past kDoorOpen; a gate
// lifts kGateLift per update to a quarter turn.
inline constexpr int16_t kDoorSpeed = 64;
inline constexpr int16_t kDoorOpen = 960;
inline constexpr int16_t kGateLift = 170;
inline constexpr int16_t kGateOpen = 1024;

// The row of the stage's door list (door) or gate list (gate) a prop uses.
morvek_assets::Result<const morvek_assets::misc::Hinged*> row(const morvek_assets::stage::MissionAssets& assets,
                                                              const morvek_assets::misc::Kind& kind);

// The swing (+64 or -64) of a door pushed by a partner whose position is
// lost: the direction must hold for every partner position the console's
// arithmetic allows, or "Door conflict underflow has no proven direction".
morvek_assets::Result<int16_t> underflow_direction(const math::Math& math, const math::Vector3<int32_t>& position,
                                                   int16_t yaw);

}  // namespace morvek_core::misc::hinged
