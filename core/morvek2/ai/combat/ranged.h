// The strike clocks of ranged fighters and dogs.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::morvek2::ai::combat {

struct Ranged {
    uint8_t attack_delay = 0;  // frames since the last attack press
    bool thrown_item = false;  // caltrops asked for in this close encounter

    MORVEK_FIELDS(attack_delay, thrown_item)
    bool operator==(const Ranged&) const = default;
};

struct Dog {
    uint8_t waiting = 0;  // frames chasing since the last bite, wrapping

    MORVEK_FIELDS(waiting)
    bool operator==(const Dog&) const = default;
};

}  // namespace morvek_core::morvek2::ai::combat
