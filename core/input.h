// Pad input of the main game: what the circle button does in gameplay, a
// setting the enemy controller's record carries for the actors' controls.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::input {

// Stored as its index; written in JSON as its name.
enum class CircleAction : uint8_t { Moveset, Crouch, Guard };
MORVEK_ENUM_NAMES(CircleAction, "Moveset", "Crouch", "Guard")

}  // namespace morvek_core::input
