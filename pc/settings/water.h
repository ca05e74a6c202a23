// The water group of the graphics settings (key "water"): the modern water
// look. Cosmetic only; collision and the game's rules stay as they are.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_pc::settings::water {

struct Water {
    bool enabled = false;
    bool reflective = false;
    uint16_t ripples = 60;      // percent
    uint16_t reflections = 50;  // percent
    uint16_t flow = 100;        // percent
    uint16_t foam = 50;         // percent
    uint16_t spray = 60;        // percent
    uint16_t detail = 1;        // 0 disc faces, 1 curved, 2 fine curves

    MORVEK_FIELDS(enabled, reflective, ripples, reflections, flow, foam, spray, detail)
    static constexpr bool json_defaults = true;
    bool operator==(const Water&) const = default;

    // Lowers every number to its maximum; the switches stay; never fails.
    void validate();
};

}  // namespace morvek_pc::settings::water
