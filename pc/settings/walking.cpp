/*
 * Holds the walk/run boundary between 25 and 95, both included.
 */
#include "pc/settings/walking.h"

#include <algorithm>

namespace morvek_pc::settings::walking {

void Walking::validate() { threshold = std::clamp<uint16_t>(threshold, 25, 95); }

}  // namespace morvek_pc::settings::walking
