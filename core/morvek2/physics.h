// How deep an actor stands in water, and the water surface and bottom under it.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/fields.h"

namespace morvek_core::morvek2::physics {

enum class Depth : uint8_t { Shallow, Wading, Swimming, Submerged };
MORVEK_ENUM_NAMES(Depth, "Shallow", "Wading", "Swimming", "Submerged")

struct Water {
    std::optional<Depth> depth;  // none out of water
    int32_t surface = 0;         // Y of the water surface
    int32_t bottom = 0;          // Y of the floor under the water

    MORVEK_FIELDS(depth, surface, bottom)
    bool operator==(const Water&) const = default;
};

}  // namespace morvek_core::morvek2::physics
