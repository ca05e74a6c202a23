// The attack playback operations of an actor that take their handlers as
// callables: the grip change at an attack's two grip frames and the frame's
// playback after the attack body.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/actor_playback.h"
#include "core/morvek2/control/attack.h"
#include "core/morvek2/control/request.h"
#include "core/morvek2/input.h"
#include "core/morvek2/rig.h"

namespace morvek_core::morvek2::actor {

template <class Actions>
Status Actor::attack_grip(int16_t frame, int16_t take, int16_t give_back, size_t base, Actions&& actions) const {
    namespace a = control::attack::action;
    if ((unarmed && unarmed->active) || (frame != take && frame != give_back)) return {};
    return actions(control::attack::AttackAction{a::Grip{frame == take ? a::kTake : a::kReturn, base, base + 3}});
}

// Until the playback is built: the end of a played-out attack and the
// change of motion, without contacts, trails, clashes or the yaw carried
// over.
template <class Cues>
Status Actor::finish_attack(control::Request& request, uint16_t held, const Resources& resources,
                            AttackPlayback& playback, Cues&&) {
    namespace w = morvek_assets::wrap;
    constexpr uint16_t kJumping = 0x0911;
    constexpr uint16_t kDecay = 0x0916;
    uint16_t a = request.action;
    auto to_root = [&]() -> Status {
        const Vector3<int32_t> root = MORVEK_TRY(playback.rig.root_position(*this, playback.scene));
        position.x = root.x;
        position.z = root.z;
        return {};
    };
    if (motion.loops != 0 && a != kJumping) {
        motion.loops = w::add16(motion.loops, 1);
        if (motion.loops < 0) return {};
        if (motion.loops != 0 || a == kDecay) {
            const State::Value s = state.value();
            if (s == State::Normal || s == State::Ready || s == State::Attack) MORVEK_TRY(to_root());
            uint16_t next = 0x0000;
            if (health == 0) next = 0x0B00;
            else if ((held & input::kR1) && terrain.height <= dimensions[1]) next = 0x0200;
            else if (flags & kWeaponDrawn) next = 0x0100;
            motion.mask = 0xFFFFFFFFu;
            rotation.x = 0;
            rotation.z = 0;
            request = control::Request{next, 2};
            a = next;
        }
    }
    if (a == kDecay || a == uint16_t(motion.action)) return {};
    if (!MORVEK_TRY(change_motion(int16_t(a), request.kind, resources))) return {};
    return to_root();
}

}  // namespace morvek_core::morvek2::actor
