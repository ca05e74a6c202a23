// The walking edit of the player: the disc's walking clip installed into a
// game, and the rule that decides, update by update, whether the hero walks.
#pragma once

#include <cstdint>

#include "assets/result.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::walking {

// The program's walk button in the pad mask.
inline constexpr uint16_t kWalkBit = 0x0200;

// Installs the walking clip when on, removes it when off; nothing when the
// game already is as asked.
morvek_assets::Status configure(morvek_core::game::Game& game, const morvek_assets::game::GameAssets& assets,
                                bool enabled);

// Whether the hero walks this update: the walk button, or a tilt below the
// threshold (clamped to 25–95 %), with 0.03 of hysteresis from `walking`.
bool requested(uint16_t buttons, float tilt, uint16_t threshold, bool walking);

}  // namespace morvek_pc::walking
