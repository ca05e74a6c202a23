/*
 * Sorts a kill into the mission's counters by the victim's kind and by whether the player is
 * credited with it.
 */
#include "core/morvek2/world/move_bodies/injury.h"

#include "core/morvek2/actor.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world::controls::injury {

bool count(Statistics& statistics, uint16_t& phase, const actor::Actor& victim, bool victim_is_player,
           bool credited, bool alternate) {
    // The counters are one byte wide, so 255 wraps to 0.
    const auto bump = [](uint8_t& counter) { counter = uint8_t(counter + 1); };
    // The group is bits 4 to 7 of the kind, so 0x63 gives 6; a replaced kind takes precedence over
    // the actor's own.
    const uint16_t group = (uint16_t(victim.replaced_kind.value_or(victim.kind)) >> 4) & 0xF;
    if (group == 1 || group == 6) {
        if (credited) bump(alternate ? statistics.combat_kills : statistics.innocents);
        return false;
    }
    if (group == 7 || victim_is_player) return false;
    bump(statistics.killed);
    if (!credited) return false;
    if (victim.flags & actor::kWeaponDrawn) {
        bump(statistics.combat_kills);
        return false;
    }
    bump(statistics.stealth_kills);
    phase = 0;
    return true;
}

void credit(Statistics& statistics, uint16_t& phase, const actor::Actor& victim, bool alternate) {
    // The stealth result is dropped, since count has already set phase.
    count(statistics, phase, victim, false, true, alternate);
}

}  // namespace morvek_core::morvek2::world::controls::injury
