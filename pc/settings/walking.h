// The walking group of the settings (top-level key "walking"): analogue
// walking of the hero, a light stick tilt walks and a full tilt runs.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_pc::settings::walking {

struct Walking {
    bool enabled = false;
    // Walk/run boundary, percent of the stick travel beyond the dead zone.
    uint16_t threshold = 65;

    MORVEK_FIELDS(enabled, threshold)
    static constexpr bool json_defaults = true;
    bool operator==(const Walking&) const = default;

    // Brings the threshold into 25-95.
    void validate();
};

}  // namespace morvek_pc::settings::walking
