/*
 * Pulls the sensitivities, the deadzone and the distance into fixed ranges, so a deadzone of 0
 * becomes 5 and a distance of 250 becomes 100.
 */
#include "pc/settings/navigation.h"

#include <algorithm>

namespace morvek_pc::settings::navigation {

void Navigation::validate() {
    mouse_sensitivity = std::clamp<uint16_t>(mouse_sensitivity, 10, 300);
    stick_sensitivity = std::clamp<uint16_t>(stick_sensitivity, 10, 300);
    deadzone = std::clamp<uint16_t>(deadzone, 5, 40);
    distance = std::clamp<uint16_t>(distance, 20, 100);
}

}  // namespace morvek_pc::settings::navigation
