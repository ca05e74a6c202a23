// A flying blood drop and what threw it off.
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"

namespace morvek_pc::visuals::blood {

enum class DropOrigin : uint8_t { Wound, Weapon, Gush, Severed };
MORVEK_ENUM_NAMES(DropOrigin, "Wound", "Weapon", "Gush", "Severed")

struct Drop {
    DropOrigin origin = DropOrigin::Wound;
    std::array<float, 3> previous{};  // at the start of the last update
    std::array<float, 3> position{};
    std::array<float, 3> velocity{};  // per update, positive y downwards
    uint16_t life = 0;                // updates left

    MORVEK_FIELDS(origin, previous, position, velocity, life)
    bool operator==(const Drop&) const = default;
};

}  // namespace morvek_pc::visuals::blood
