// What happens to a hurt actor outside its own state step: the hit, its
// damage cues, the hurt cues and the kill statistics.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/result.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/world/controls/context.h"
#include "core/random.h"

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

namespace morvek_core::morvek2::world::controls {

template <class Sink>
Status Context<Sink>::blood(const actor::Actor& actor, size_t joint, bool fixed, int16_t angle,
                            random::Random& random) {
    const rig::Rig* rig = MORVEK_TRY(rigs.get_mut(index));
    if (joint >= rig->joints.size()) return morvek_assets::fail("Missing Morvek 2 blood joint");
    const math::Vector3<int32_t> position = MORVEK_TRY(scene.world(rig->joints[joint])).translation;
    int16_t direction = angle;
    if (!fixed) {
        const int32_t drawn = random.next();
        direction = int16_t(drawn);
    }
    MORVEK_TRY(emit(actor, event::Blood{position, direction}, random));
    events.blood(index, joint, position);
    return {};
}

template <class Sink>
Status Context<Sink>::sync_attacker(const control::damage::DamageInput&) {
    return morvek_assets::fail("Morvek 2 attacker sync not built");
}

}  // namespace morvek_core::morvek2::world::controls
