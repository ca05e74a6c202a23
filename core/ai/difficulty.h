// Enemy difficulty, stored in the launch options and written into the game.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::ai {

enum class Difficulty : uint8_t { Easy, Normal, Hard };
MORVEK_ENUM_NAMES(Difficulty, "Easy", "Normal", "Hard")

}  // namespace morvek_core::ai
