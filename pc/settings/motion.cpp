/*
 * Caps oversized motion numbers in place.
 */
#include "pc/settings/motion.h"

#include <algorithm>

namespace morvek_pc::settings::motion {

void Motion::validate() {
    // Strength alone may pass 100: 150 stays, 250 becomes 200.
    strength = std::min<uint16_t>(strength, 200);
    response = std::min<uint16_t>(response, 100);
    wind = std::min<uint16_t>(wind, 100);
}

}  // namespace morvek_pc::settings::motion
