// The attacker's side of a stealth kill, played by the attack body in place
// of the attack playback: the screen tint, the interruption that puts the
// attacker back where the kill began, and the ending that hands it back to
// standing, crouching or ready with its facing kept. Included at the end of
// driver.h.
#pragma once

#include <cstdint>
#include <utility>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/world/move_bodies/death.h"
#include "core/morvek2/world/move_bodies/driver_definitions.h"

namespace morvek_core::morvek2::world::controls {

namespace stealth_kill {

// The low byte counts too, since the whole action word is compared with this value.
inline constexpr uint16_t kFromAbove = 0x0924;   // may differ in height from its victim
// One of these actor flags is enough to break off the kill. The mask for a kill from above leaves
// out 0x1000, so that flag stops a kill on the level but not one from above.
inline constexpr uint32_t kInterrupts = 0x2F000;
inline constexpr uint32_t kInterruptsAbove = 0x2E000;
inline constexpr uint16_t kStagger = 0x0900;     // an early interruption's recoil
inline constexpr uint8_t kStaggerVoice = 5;
inline constexpr uint8_t kGripVoice = 1;
inline constexpr int16_t kAlternateGripKind = 2;
inline constexpr uint32_t kAlternateGrip = 0x200000;
inline constexpr int16_t kTintFrom = 2;
inline constexpr uint8_t kEndContacts = 2;

}  // namespace stealth_kill

// Tests run in a fixed order: broken off, ended, still playing. The first two return before the
// tint, so an interruption on the clip's last frame counts as an interruption. A missing victim,
// session or clip returns an error before the request is written.
template <class Sink>
Status Driver<Sink>::stealth_attack(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                                    const actor::Resources& tables) {
    namespace sk = stealth_kill;
    namespace w = morvek_assets::wrap;
    const auto to_sink = [&](const Event& e) { return detail::to_sink(context, actor, context.index, e, random); };
    MORVEK_TRY(context.listener(actor));
    if (!actor.target) return morvek_assets::fail("Missing Morvek 2 stealth victim");
    ai::runtime::Agent* agent = MORVEK_TRY(context.others.get_mut(*actor.target));
    const actor::Actor& victim = agent->actor;
    if (!context.controls.stealth) return morvek_assets::fail("Missing Morvek 2 stealth session");
    if (!actor.motion.clip) return morvek_assets::fail("No Morvek 2 stealth motion");
    const auto clip = tables.clips->find(*actor.motion.clip);
    if (clip == tables.clips->end()) return morvek_assets::fail("Missing Morvek 2 stealth motion");
    const int16_t duration = clip->second.frames;
    rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));

    // Interrupted.
    const bool above = uint16_t(actor.motion.action) == sk::kFromAbove;
    const uint32_t interrupts = above ? sk::kInterruptsAbove : sk::kInterrupts;
    // Heights must match exactly on the level: one unit of difference breaks off the kill. A
    // victim that no longer has a target breaks off both kinds.
    if (!((above || actor.position.y == victim.position.y) && victim.target && (actor.flags & interrupts) == 0)) {
        // The division truncates: a 50-frame clip gives 100 / 3 = 33, so frames 0 to 32 recoil and
        // frame 33 onward recovers.
        if (actor.motion.frame < int32_t(duration) * 2 / 3) {
            request = control::Request{sk::kStagger, 2};
            MORVEK_TRY(to_sink(event::Voice{sk::kStaggerVoice}));
        } else {
            MORVEK_TRY(context.recover(actor, request, input.held));
        }
        if (actor.kind == sk::kAlternateGripKind && (actor.flags & sk::kAlternateGrip)) {
            actor.flags &= ~sk::kAlternateGrip;
            std::swap(rig->attachments[0], rig->attachments[3]);
            MORVEK_TRY(to_sink(event::Voice{sk::kGripVoice}));
        }
        // This comes after recover, which therefore still works from the place of the kill.
        actor.target.reset();
        actor.position = context.controls.stealth->origin;
        return {};
    }

    // The ending.
    if (actor.motion.frame == duration - 1 || actor.motion.loops > 0) {
        // The clip's sideways travel moves from the root joint into the actor's position. The
        // pose's x and z are cleared with it, or the same travel would be counted twice. The
        // height stays as it was.
        const math::Vector3<int32_t> root = MORVEK_TRY(rig->root_position(actor, context.scene));
        actor.position.x = root.x;
        actor.position.z = root.z;
        if (actor.motion.pose.translations.empty()) return morvek_assets::fail("Missing Morvek 2 root joint");
        actor.motion.pose.translations[0].x = 0;
        actor.motion.pose.translations[0].z = 0;
        MORVEK_TRY(context.recover(actor, request, input.held));
        // Checked before change_motion, while motion.action still names the kill.
        if (request.action != uint16_t(actor.motion.action) && actor.state == actor::State::Attack &&
            actor.motion.loops <= 0)
            MORVEK_TRY(actor.set_attack_contacts(*rig, context.collision, tables, sk::kEndContacts));
        MORVEK_TRY(actor.change_motion(int16_t(request.action), request.kind, tables));
        request.kind = 1;
        actor.motion.frame = 0;
        if (!actor.motion.clip) return morvek_assets::fail("No Morvek 2 post-kill motion");
        const auto* key = death::first_key(tables, *actor.motion.clip);
        if (!key) return morvek_assets::fail("Missing Morvek 2 post-kill root");
        if (actor.motion.pose.rotations.empty()) return morvek_assets::fail("Missing Morvek 2 root joint");
        // Swaps the new clip's first root yaw for the pose's. With facing 1000, first key 200 and
        // pose yaw 500 the result is 1300, and 1300 + 200 shows the same direction as 1000 + 500.
        actor.rotation.y = w::add16(w::sub16(actor.rotation.y, key->value[1]), actor.motion.pose.rotations[0].y);
        return {};
    }

    if (actor.motion.frame >= sk::kTintFrom) return to_sink(event::StealthTint{});
    return {};
}

}  // namespace morvek_core::morvek2::world::controls
