// What happens to a hurt actor outside its own state step: the hit, its
// damage cues, the hurt cues and the kill statistics.
#pragma once

#include <cstdint>

namespace morvek_core::morvek2::actor {
struct Actor;
}

namespace morvek_core::morvek2::world {
struct Statistics;
}

namespace morvek_core::morvek2::world::controls::injury {

// Counts a kill as the player's, by the victim's displayed kind: civilians
// (groups 1 and 6) as innocents, or as combat kills when `alternate`;
// animals (group 7) not at all; anyone else as killed, then a combat kill
// with the weapon drawn or a stealth kill, which also ends the script's
// hold (`phase` 0).
void credit(Statistics& statistics, uint16_t& phase, const actor::Actor& victim, bool alternate);

}  // namespace morvek_core::morvek2::world::controls::injury
