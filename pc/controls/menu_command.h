// The menu commands, as the controls and the front end produce them.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_pc::campaign {

enum class Command : uint8_t { Up, Down, Left, Right, Confirm, Start, Back, Retry };
MORVEK_ENUM_NAMES(Command, "Up", "Down", "Left", "Right", "Confirm", "Start", "Back", "Retry")

}  // namespace morvek_pc::campaign
