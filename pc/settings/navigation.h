// The navigation group of the settings (top-level key "navigation"):
// camera-relative controls and how the orbit camera and the sticks answer.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_pc::settings::navigation {

struct Navigation {
    bool camera_relative = false;
    bool align_aim = true;
    uint16_t mouse_sensitivity = 100;  // percent
    uint16_t stick_sensitivity = 100;  // percent
    uint16_t deadzone = 18;            // percent of the stick travel
    bool invert_y = false;
    uint16_t distance = 48;  // hundreds of world units

    MORVEK_FIELDS(camera_relative, align_aim, mouse_sensitivity, stick_sensitivity, deadzone, invert_y, distance)
    static constexpr bool json_defaults = true;
    bool operator==(const Navigation&) const = default;

    // Raises and lowers the numbers into their ranges; flags stay.
    void validate();
};

}  // namespace morvek_pc::settings::navigation
