#include "core/game/bleeding.h"

#include <algorithm>

namespace morvek_core::game::bleeding {

void Settings::validate() {
    chance = std::min<uint16_t>(chance, 100);
    seconds = std::min<uint16_t>(seconds, 120);
    damage = std::min<uint16_t>(damage, 20);
    bandages = std::min<uint16_t>(bandages, 99);
}

// The wound's course is not built yet: the tick changes nothing.
void State::tick(int16_t&, bool, bool, bool) {}

}  // namespace morvek_core::game::bleeding
