// The attack operations of an actor that take their handlers as callables:
// the grip change at an attack's two grip frames here, the frame's playback
// in actor_playback.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/actor_playback.h"
#include "core/morvek2/input.h"
#include "core/morvek2/move_rules/attack.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/rig.h"

namespace morvek_core::morvek2::actor {

template <class Actions>
Status Actor::attack_grip(int16_t frame, int16_t take, int16_t give_back, size_t base, Actions&& actions) const {
    namespace a = control::attack::action;
    if ((unarmed && unarmed->active) || (frame != take && frame != give_back)) return {};
    return actions(control::attack::AttackAction{a::Grip{frame == take ? a::kTake : a::kReturn, base, base + 3}});
}

}  // namespace morvek_core::morvek2::actor
