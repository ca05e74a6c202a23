/*
 * Caps the percent chances of the settings group at 100; lower values, zero included, pass through
 * unchanged.
 */
#include "core/game/dismemberment.h"

#include <algorithm>

namespace morvek_core::game::dismemberment {

void Settings::validate() {
    for (uint16_t* chance :
         {&stealth_head, &dive_head, &arms, &right_arm, &player_head, &player_arms, &player_right_arm})
        *chance = std::min<uint16_t>(*chance, 100);
}

}  // namespace morvek_core::game::dismemberment
