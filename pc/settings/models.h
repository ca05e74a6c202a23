// The models group of the graphics settings (key "models"): which refined
// character, vegetation and grappling models replace the disc's.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_pc::settings::models {

struct Models {
    bool heroes = false;      // high-detail hero models
    uint16_t characters = 0;  // surface refinement: 0 original, 1 refined, 2 fine
    uint16_t foliage = 0;     // vegetation volume: 0 original ... 4 botanical dense
    bool variation = false;   // varied per-tree crown shapes
    bool grapple = false;     // detailed rope and hook

    MORVEK_FIELDS(heroes, characters, foliage, variation, grapple)
    static constexpr bool json_defaults = true;
    bool operator==(const Models&) const = default;

    // Lowers the levels to the highest there is; flags stay.
    void validate();
};

}  // namespace morvek_pc::settings::models
