// The body of the Hurt state: staggers, stuns, struggles in water,
// knock-backs with their flight and landing, lying and getting up, and the
// passage to Dead of a body whose health ran out on the ground. Its effects
// go through the hurt cue handler.
#pragma once

#include <cstdint>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/input.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/world/move_bodies/driver_definitions.h"
#include "core/morvek2/world/move_bodies/injury.h"

namespace morvek_core::morvek2::world::controls {

namespace hurt_body {

inline constexpr uint16_t kStaggerFirst = 0x0A00;
inline constexpr uint16_t kStaggerLast = 0x0A03;
inline constexpr uint16_t kUnderwater = 0x0A04;
inline constexpr uint16_t kStun = 0x0A10;
inline constexpr uint16_t kBleedingStun = 0x0A11;
inline constexpr uint16_t kLongStun = 0x0A13;
inline constexpr uint16_t kLongStunEnd = 0x0A14;
inline constexpr uint16_t kShaken = 0x0A15;
inline constexpr uint16_t kStruggle = 0x0A16;  // in water
inline constexpr uint16_t kKnockBack = 0x0A21;
inline constexpr uint16_t kKnockForward = 0x0A22;
inline constexpr uint16_t kLandBack = 0x0A23;
inline constexpr uint16_t kLandForward = 0x0A24;
inline constexpr uint16_t kLying = 0x0A25;
inline constexpr uint16_t kGetUp = 0x0A26;
inline constexpr uint16_t kSwimUp = 0x0530;
inline constexpr uint16_t kSwim = 0x0510;
inline constexpr uint16_t kFallOn = 0x0702;
inline constexpr int16_t kStaggerBrake = 4;
inline constexpr int16_t kLongStunLast = -201;  // 200 frames after the count starts at -1
inline constexpr int32_t kDeepFall = 20000;
inline constexpr int32_t kFallRate = 10;
inline constexpr uint32_t kLanded = 0x10000;
inline constexpr uint32_t kStunned = 0x200;
inline constexpr uint32_t kHeld = 0x800;  // a long stun, or a body held down
inline constexpr int16_t kHeldDown = -60;
inline constexpr int16_t kKnockSpeed = 100;
inline constexpr size_t kBloodFreeArea = 12;
inline constexpr int16_t kRippleStruggle = 512;
inline constexpr int16_t kRippleLanding = 2048;

// A bit 0x10000 of the seed, as bit 0 of the draw shows it.
inline bool heads(int32_t draw) { return (draw & 1) != 0; }

}  // namespace hurt_body

// Picks a branch by the motion's action, starts effects by motion.frame and chooses what follows
// by motion.loops. Branches that return early name their own follow-up; the others drop to the
// shared recovery at the end. A cue that fails ends the step at once with its error.
template <class Sink>
Status Driver<Sink>::hurt(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                          const actor::Resources& tables) {
    namespace h = hurt_body;
    namespace w = morvek_assets::wrap;
    namespace b = morvek_core::morvek2::input;
    auto& motion = actor.motion;
    const uint16_t action = uint16_t(motion.action);
    const auto cue = [&](const HurtCue& c) {
        return injury::hurt_cue(context, parts, random, actor, request, input, tables, c);
    };
    const auto set = [&](uint16_t next) { request = control::Request{next, 2}; };

    if (motion.frame == 1 && input.is_player) MORVEK_TRY(cue(hurt::ClearHeldItem{}));

    if (action >= h::kStaggerFirst && action <= h::kStaggerLast) {
        // Brings a speed 4 nearer to zero whichever way it points: 100 becomes 96, -100 becomes
        // -96, and 0 stays 0.
        const auto brake = [](int16_t& v) {
            if (v > 0) v = w::sub16(v, h::kStaggerBrake);
            else if (v < 0) v = w::add16(v, h::kStaggerBrake);
        };
        brake(actor.velocity.x);
        brake(actor.velocity.z);
        const int16_t half = int16_t(actor.turn / 2);
        // Steering while staggering works at half the turn rate, rounded toward zero, so a turn of
        // 45 adds 22. Right wins when both directions are held.
        if (input.held & (b::kRight | b::kLeft)) {
            actor.rotation.y = (input.held & b::kRight) ? w::add16(actor.rotation.y, half)
                                                         : w::sub16(actor.rotation.y, half);
            MORVEK_TRY(actor.update_velocity(2, tables));
        }
    } else if (action == h::kUnderwater) {
        if (motion.frame % 5 == 0) {
            // One draw on every fifth frame decides voice and bubbles together, so they come as a
            // pair or not at all.
            const int32_t gasp = random.next();
            if (h::heads(gasp)) {
                MORVEK_TRY(cue(hurt::Voice{27}));
                MORVEK_TRY(cue(hurt::Bubbles{}));
            }
        }
        if (motion.loops > 0) set(h::kSwimUp);
        return {};
    } else if (action == h::kStun) {
        if (motion.frame == 1) {
            MORVEK_TRY(cue(hurt::Voice{13}));
            actor.flags &= ~h::kStunned;
        }
    } else if (action == h::kBleedingStun) {
        if (motion.frame == 1) {
            MORVEK_TRY(cue(hurt::Voice{14}));
            // The direction is fixed to the body's own heading, and the blood comes from joint 2
            // of the rig.
            MORVEK_TRY(cue(hurt::Blood{true, actor.rotation.y, 2}));
        }
    } else if (action == h::kLongStun) {
        if (motion.frame == 1) {
            MORVEK_TRY(cue(hurt::Voice{13}));
        } else if (motion.loops > 0) {
            // Once the clip has looped, the body stops and loops turns into a negative counter.
            // Its sign is what leads later updates into the counting branch below, and returning
            // here keeps the shared recovery from ending the stun early.
            actor.velocity.x = 0;
            actor.velocity.z = 0;
            motion.loops = -1;
            return {};
        } else if (motion.loops < 0) {
            motion.loops = w::sub16(motion.loops, 1);
            if (motion.loops == h::kLongStunLast) {
                set(h::kLongStunEnd);
                // The lying state reads the same flag to set how long the body stays down, so it
                // must not outlast the stun.
                actor.flags &= ~h::kHeld;
            }
            return {};
        }
    } else if (action == h::kShaken) {
        if (motion.frame == 1) {
            const int32_t cry = random.next();
            // An odd draw plays voice 13, an even one 14.
            MORVEK_TRY(cue(hurt::Voice{uint8_t(h::heads(cry) ? 13 : 14)}));
        }
    } else if (action == h::kStruggle) {
        if (motion.frame % 3 == 0) {
            const int32_t thrash = random.next();
            if (h::heads(thrash)) {
                // Named one by one to fix the order of the draws: x, then z, then the splash.
                // Swapping them, or drawing when the thrash fails, would change the numbers every
                // later user of this generator gets. A draw of 1234 gives 234 - 500, an offset of
                // -266.
                const int32_t off_x = random.next();
                const int32_t off_z = random.next();
                // The ripple lies at the height of the water surface, not at that of the body.
                const math::Vector3<int32_t> at{w::add32(actor.position.x, off_x % 1000 - 500), input.water.surface,
                                                w::add32(actor.position.z, off_z % 1000 - 500)};
                MORVEK_TRY(cue(hurt::WaterRipple{h::kRippleStruggle, at}));
                const int32_t splash = random.next();
                if (h::heads(splash)) MORVEK_TRY(cue(hurt::Splash{4}));
            }
        }
        if (motion.loops > 0) set(h::kSwim);
        return {};
    } else if (action == h::kKnockBack || action == h::kKnockForward) {
        const bool back = action == h::kKnockBack;
        if (motion.frame == 1)
            actor.set_horizontal_velocity(back ? int16_t(-h::kKnockSpeed) : h::kKnockSpeed, 0, tables.math);
        // The clip has run out before a landing. High above the ground the body passes into a
        // fall; otherwise -1 keeps the arc below, which runs only at 0, from rewriting the
        // vertical speed.
        if (motion.loops > 0) {
            if (actor.terrain.height > h::kDeepFall)
                request = control::Request{h::kFallOn, 1};
            else
                motion.loops = -1;
        }
        if (motion.loops == 0) {
            if (!motion.clip) return morvek_assets::fail("No Morvek 2 hurt motion");
            const auto found = tables.clips->find(*motion.clip);
            if (found == tables.clips->end()) return morvek_assets::fail("Missing Morvek 2 hurt motion");
            const int32_t half = int32_t(found->second.frames) / 2;
            // Y grows downward, so the speed runs from rising to falling, with the top of the arc
            // at half the clip. With 30 frames, frame 1 gives -140, frame 15 gives 0 and frame 30
            // gives 150; a longer clip therefore also throws the body higher.
            actor.velocity.y = w::to_i16((int32_t(motion.frame) - half) * h::kFallRate);
        }
        // Checked after the fall above, so a landing in the same update replaces that request. The
        // motion is changed here as well as requested.
        if ((actor.flags & h::kLanded) || actor.terrain.height < actor.dimensions[1]) {
            const uint16_t landing = back ? h::kLandBack : h::kLandForward;
            set(landing);
            MORVEK_TRY(actor.change_motion(int16_t(landing), 2, tables));
        }
        if (context.area != h::kBloodFreeArea && motion.frame % 5 == 0) {
            const int32_t spill = random.next();
            // With the draw made on every fifth frame and one value in five accepted, blood comes
            // about once in 25 frames. It is not fixed, so the blood handler draws a direction
            // itself and the angle of 0 goes unused.
            if (spill % 5 == 0) MORVEK_TRY(cue(hurt::Blood{false, 0, 0}));
        }
        return {};
    } else if (action == h::kLandBack || action == h::kLandForward) {
        if (motion.frame == 1) {
            // A body that lands with no health left gets no rumble.
            if (actor.health != 0) MORVEK_TRY(cue(hurt::KnockdownRumble{}));
            if (context.difficulty == 1) MORVEK_TRY(cue(hurt::Alert{}));
            // Only bits 8 to 11 choose the effect: material 0x0213 counts as 0x0200 and makes a
            // ripple. Grounds other than these two get neither effect nor voice.
            const uint16_t ground = actor.terrain.material & 0x0F00;
            if (ground == 0) {
                MORVEK_TRY(cue(hurt::Dust{}));
                MORVEK_TRY(cue(hurt::Voice{0x18}));
            } else if (ground == 0x0200) {
                MORVEK_TRY(cue(hurt::WaterRipple{h::kRippleLanding, actor.position}));
                MORVEK_TRY(cue(hurt::Voice{0x1C}));
            }
        } else if (motion.loops > 0) {
            set(h::kLying);
        }
        return {};
    } else if (action == h::kLying) {
        if (motion.frame < 0) return {};
        // The count that loops must fall below before the body gets up, lower the more health is
        // missing. With 40 of 100 health it is (40 - 100) / 2 = -30, so from 0 the body rises on
        // the 31st update; held down, it is -60 whatever the health.
        int32_t lying = (actor.flags & h::kHeld) ? h::kHeldDown : (int32_t(actor.health) - actor.max_health) / 2;
        // Comes last so that these kinds skip both waits, even when held down: from 0, the first
        // decrement already gets them up.
        if ((actor.kind & 0xE0) == 0xE0) lying = 0;
        if (actor.health > 0) {
            motion.loops = w::sub16(motion.loops, 1);
            if (motion.loops < lying) {
                set(h::kGetUp);
                actor.flags &= ~h::kHeld;
            }
            return {};
        }
        // Reached only without health left, so the body dies where it lies instead of getting up.
        if (input.is_player) MORVEK_TRY(cue(hurt::ClearHeldItem{}));
        MORVEK_TRY(cue(hurt::SetWeapon{}));
        MORVEK_TRY(cue(hurt::Tilt{}));
        // State and loops are written before the last cue, so context.dead receives an actor that
        // is already Dead.
        actor.state = actor::State::Dead;
        motion.loops = 1;
        return cue(hurt::Dead{});
    }

    // Shared end of the staggers, the stuns and the shaken state, and of an action that has no
    // branch above. Recovery is given the held buttons along with the request.
    if (motion.loops > 0) MORVEK_TRY(cue(hurt::Recover{}));
    return {};
}

}  // namespace morvek_core::morvek2::world::controls
