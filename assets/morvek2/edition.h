// The two supported discs of the second game.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_assets::morvek2::edition {

enum class Edition : uint8_t { Europe, Japan };
MORVEK_ENUM_NAMES(Edition, "Europe", "Japan")

}  // namespace morvek_assets::morvek2::edition
