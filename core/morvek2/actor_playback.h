// The attack playback operations of an actor that hand their combat cues to
// a callable: the clash of two weapons, and the end of the trails and of
// the contacts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/result.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/control/attack.h"
#include "core/morvek2/rig.h"

namespace morvek_core::morvek2::actor {

inline constexpr size_t kTrailSlots = 4;

// Until the clash is built.
template <class Cues>
Status Actor::clash_weapons(AttackPlayback&, Cues&&) {
    return morvek_assets::fail("Morvek 2 weapon clash is not available in this build");
}

template <class Cues>
Status Actor::end_attack_trails(AttackPlayback&, Cues&& cues) {
    for (size_t k = 0; k < kTrailSlots; ++k) {
        if ((attack.trails >> k & 1u) == 0) continue;
        MORVEK_TRY(cues(control::attack::CombatCue{control::attack::cue::EndTrail{k}}));
        attack.trails &= ~(1u << k);
    }
    return {};
}

template <class Cues>
Status Actor::end_attack_contacts(const Resources& resources, AttackPlayback& playback, Cues&& cues) {
    if (armed_for_playback()) MORVEK_TRY(end_attack_trails(playback, cues));
    return set_attack_contacts(playback.rig, playback.collision, resources, 2);
}

}  // namespace morvek_core::morvek2::actor
