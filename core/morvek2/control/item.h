// What an actor's item use tells the player about a use that did not happen.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::morvek2::control::item {

enum class ItemSound : uint8_t {
    EmptyInventory = 0,  // the selected item's count is 0
    Unavailable = 1,     // the item cannot be used now
};
MORVEK_ENUM_NAMES(ItemSound, "EmptyInventory", "Unavailable")

}  // namespace morvek_core::morvek2::control::item
