// The effects group of the graphics settings (key "effects"): the modern
// cosmetic sparks, gunfire, lightning, splashes and falling foliage.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_pc::settings::effects {

struct Effects {
    bool sparks = false;
    bool lightning = false;  // a switch here, a strength in the weather group
    bool gunfire = false;
    uint16_t spark_density = 100;  // percent
    bool splashes = false;
    bool scatter = false;
    bool leaves = false;
    uint16_t leaf_density = 70;  // percent

    MORVEK_FIELDS(sparks, lightning, gunfire, spark_density, splashes, scatter, leaves, leaf_density)
    static constexpr bool json_defaults = true;
    bool operator==(const Effects&) const = default;

    // Lowers the densities to their maximum; the switches stay; never fails.
    void validate();
};

}  // namespace morvek_pc::settings::effects
