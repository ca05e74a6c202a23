// Small steps the actor's state handlers share.
#pragma once

#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "core/camera/camera.h"

namespace morvek_core::actor {

// A clip that played its last frame and is not looping.
inline bool finished(const motion::Motion& m) { return m.count == 0 && m.loops != 0; }

// The idle action: the guard stance with a weapon drawn, else standing.
inline uint16_t idle_of(const Actor& a) { return (a.attribute & kWeaponDrawn) ? 0x0501 : 0x0000; }

// A voice from the actor itself.
inline Status cue(Actor& a, Context& ctx, ActionContext& actx, int16_t number) {
    return actx.voice(a, ctx.camera, a.id, number);
}

// The mission-wide alert after a hit or a found body.
inline void raise_alert(ai::Intelligence& intel) {
    intel.alert = intel.ignore_player ? 0 : intel.difficulty == ai::Difficulty::Hard ? 600 : 300;
}

// Bit 16 of the seed after one more step: the coin some draws read.
inline bool coin(random::Random& random) {
    (void)random.next();
    return (random.seed & 0x10000u) != 0;
}

// The camera back behind the actor.
inline Status look(Actor& a, Context& ctx) { return ctx.camera.normal(camera::Focus::of(a), ctx.math); }

}  // namespace morvek_core::actor
