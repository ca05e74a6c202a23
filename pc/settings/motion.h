// The motion group of the graphics settings (key "motion"): cosmetic
// secondary motion of hair, loose cloth and carried equipment. The rules of
// what moves come from the artwork pack, not from here.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_pc::settings::motion {

struct Motion {
    bool hair = false;
    bool cloth = false;
    bool equipment = false;
    uint16_t strength = 100;  // percent of the bounded displacement
    uint16_t response = 50;   // spring stiffness: higher settles faster
    uint16_t wind = 0;        // percent breeze

    MORVEK_FIELDS(hair, cloth, equipment, strength, response, wind)
    static constexpr bool json_defaults = true;
    bool operator==(const Motion&) const = default;

    // Lowers the numbers to their maxima; flags stay.
    void validate();
};

}  // namespace morvek_pc::settings::motion
