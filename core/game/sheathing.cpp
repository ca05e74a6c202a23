#include "core/game/sheathing.h"

#include <algorithm>

namespace morvek_core::game::sheathing {

void Settings::validate() {
    speed = std::clamp<uint16_t>(speed, 25, 200);
    visibility = std::clamp<uint16_t>(visibility, 25, 100);
    damage = std::clamp<uint16_t>(damage, 100, 400);
}

}  // namespace morvek_core::game::sheathing
