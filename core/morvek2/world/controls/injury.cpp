#include "core/morvek2/world/controls/injury.h"

#include "core/morvek2/actor.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world::controls::injury {

void credit(Statistics& statistics, uint16_t& phase, const actor::Actor& victim, bool alternate) {
    const uint16_t group = (uint16_t(victim.replaced_kind.value_or(victim.kind)) >> 4) & 0xF;
    if (group == 1 || group == 6) {
        if (alternate)
            ++statistics.combat_kills;
        else
            ++statistics.innocents;
        return;
    }
    if (group == 7) return;
    ++statistics.killed;
    if (victim.flags & actor::kWeaponDrawn) {
        ++statistics.combat_kills;
    } else {
        ++statistics.stealth_kills;
        phase = 0;
    }
}

}  // namespace morvek_core::morvek2::world::controls::injury
