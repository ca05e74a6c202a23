// The host's camera-relative input turned into the second game's pad word
// for one update: a stick or d-pad direction relative to the camera, the
// player turned to the camera to aim, and plain d-pad bits where the player
// cannot be steered.
#pragma once

#include <cstdint>

#include "assets/result.h"
#include "core/morvek2/input.h"

namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_pc::morvek2::native::navigation {

// Second-game pad bits read here besides the directions.
using morvek_core::morvek2::input::kCircle;
using morvek_core::morvek2::input::kL1;
using morvek_core::morvek2::input::kTriangle;
// The camera mode in which the second stick adds to the first.
inline constexpr int16_t kTwoStickCamera = 20;

// The main game's pad word is the second game's with its bytes exchanged:
// the landed stick, direction and camera-relative rules read the main
// game's layout, so the second game's word passes through this both ways.
constexpr uint16_t main_game_pad(uint16_t pad) { return uint16_t(uint16_t(pad << 8) | uint16_t(pad >> 8)); }

// The player's heading toward the camera's view at `yaw` (radians):
// round((yaw + pi) * 4096 / 2pi) within the i16 range, in double; 0 for a
// yaw that is not finite.
int16_t camera_heading(float yaw);

// The pad word the World steps with. Without navigation input the aim
// alignment is cleared and the pad passes through; a failing turn of the
// player is returned.
morvek_assets::Result<uint16_t> apply(Session& session, uint16_t pad);

}  // namespace morvek_pc::morvek2::native::navigation
