// The body of the Dead state: the dying motions with their voices, blood,
// splashes and bubbles, the finish that turns a body into a corpse, the
// player picking a corpse up, carrying and putting it down, corpses afloat,
// and the victim's side of a stealth kill with its timed events. Included
// at the end of driver.h; the attacker's side runs in the attack body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/move_rules/death.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/world/activation.h"
#include "core/morvek2/world/move_bodies/context.h"
#include "core/morvek2/world/move_bodies/drawing_and_landing.h"
#include "core/random.h"

namespace morvek_core::morvek2::world::controls {

// What the death step reads of the player and the controls at its start,
// handed to every dead cue.
struct DeathView {
    // Compared with index to learn whether the player is acting on this very body. An empty target
    // matches no index, so it drops a carried body, and victim_step takes it as an interruption.
    std::optional<size_t> player_target;
    math::Vector3<int32_t> player_position{};
    int16_t player_yaw = 0;
    math::Vector3<int16_t> player_velocity{};
    int16_t player_turn = 0;
    uint16_t player_action = 0;
    // A working copy. victim_step advances it, and dead writes it back at the end of a step that
    // succeeds.
    std::optional<control::death::StealthPlayback> stealth;
    // Starts as the controls' focus and is written back even when nothing changed it, so a cue or
    // helper alters the focus here and not in the controls.
    std::optional<size_t> focus;
    size_t index = 0;  // the dead actor's
    bool is_player = false;
    uint32_t clock = 0;
    uint16_t area = 0;
    // Zero until the cue has run in the same step, so carry_step runs that cue before it reads the
    // point.
    math::Vector3<int32_t> carry_point{};  // filled by the carry-point cue
};

namespace death {

namespace w = morvek_assets::wrap;
using control::death::DeadCue;
namespace cue = control::death::cue;

// The lowest int16_t. Being negative, it fails the loops > 0 tests, and dead compares for it
// exactly, so a finished body does not go through finish again.
inline constexpr int16_t kCorpse = -32768;  // the loops of a finished corpse
inline constexpr uint16_t kDeath = 0x0B00;
// Five consecutive actions. victim_step picks one of them by a draw modulo 5, so a change to
// either end of the range has to be matched there.
inline constexpr uint16_t kFallFirst = 0x0B01;
inline constexpr uint16_t kFallLast = 0x0B05;
inline constexpr uint16_t kLateCry = 0x0B06;
inline constexpr uint16_t kSpurt = 0x0B07;
inline constexpr uint16_t kSwimming = 0x0B08;
inline constexpr uint16_t kCarried = 0x0B09;
inline constexpr uint16_t kAfloat = 0x0B0A;
inline constexpr uint16_t kVictimFirst = 0x0B10;
inline constexpr uint16_t kVictimAbove = 0x0B14;  // the kill from above: heights may differ
inline constexpr uint16_t kVictimLast = 0x0B16;
inline constexpr uint16_t kCarrying = 0x0120;
inline constexpr uint16_t kLying = 0x0A25;
inline constexpr int16_t kLyingLeadIn = -10;
inline constexpr size_t kNoPoolArea = 12;  // also the area where dying bodies stay quiet
inline constexpr size_t kCarryJoint = 5;
inline constexpr size_t kPoolJoint = 1;
// Subtracted from y to raise the point: y grows downward here, which is why sinking bodies add to
// it.
inline constexpr int32_t kPoolLift = 1024;
inline constexpr int32_t kCarryReach = 500;  // the height difference that drops a carried body
inline constexpr int32_t kSinkCorpse = 10;
inline constexpr int32_t kSinkDying = 50;
inline constexpr uint16_t kEscape = 500;
inline constexpr int16_t kRippleSize = 512;
inline constexpr uint32_t kMarked = 0x80;  // cleared when a carried body is put down
inline constexpr uint32_t kInterrupts = 0x2F000;
inline constexpr uint32_t kFullMask = 0xFFFFFFFFu;
// Differs from the full mask in bit 0 alone. Control3 sets it on a stealth victim, and both the
// interrupted and the played-through exit of victim_step put the full mask back.
inline constexpr uint32_t kRootStopped = 0xFFFFFFFEu;
inline constexpr uint8_t kRemoveWeapon = 3;
inline constexpr uint8_t kEndContacts = 2;
inline constexpr uint8_t kWoundVoice = 30;
inline constexpr uint8_t kBubbleVoice = 27;
inline constexpr uint8_t kLateVoice = 24;
inline constexpr int16_t kLateFrame = 68;
inline constexpr uint8_t kPlayerVoices = 12;  // attacker cues below this are the player's voices
// dead_cue knows an interruption by this pair. Kind 4 alone would not do, because attacker_rumble
// also sends kind 4, with strength 1.
inline constexpr uint8_t kInterruptedRumble = 4, kInterruptedStrength = 2;

// Both ends belong to the range.
inline bool in(uint16_t v, uint16_t first, uint16_t last) { return v >= first && v <= last; }

// Kind groups whose dying bodies take no frame-1 draw.
inline bool quiet_group(int16_t kind) {
    // The group is bits 4 to 7 of the kind, and the other bits are ignored: kind 0x67 gives group
    // 6, which is quiet, while 0x25 gives group 2, which is not.
    switch ((kind >> 4) & 0xF) {
        case 0: case 1: case 6: case 7: case 14: case 15: return true;
        default: return false;
    }
}

// The body slot: the first slot at the rig's root joint not removed.
inline collision::Slot* body_slot(collision::Collision& table, const rig::Rig& rig) {
    if (rig.joints.empty()) return nullptr;
    // Bounded by the count and by the storage, so a count larger than the table cannot read past
    // its end.
    for (size_t i = 0; i < table.count && i < table.slots.size(); ++i) {
        collision::Slot& slot = table.slots[i];
        // A removed slot may still name the root joint, so the search goes on past it to a live
        // one.
        if (slot.model == rig.joints[0] && (slot.flags & collision::kRemoved) == 0) return &slot;
    }
    // The cues that need a body slot turn this null into a failure; they do not skip the work.
    return nullptr;
}

// The first joint's key of a clip's first joint track, none when the clip or
// the key is missing.
inline const morvek_assets::morvek2::motions::Key* first_key(const actor::Resources& tables, int16_t clip) {
    const auto found = tables.clips->find(clip);
    if (found == tables.clips->end() || found->second.joints.empty() || found->second.joints[0].empty())
        return nullptr;
    // Points into the clip tables and is not a copy, so it must not outlive them.
    return &found->second.joints[0][0];
}

// The player's actor: the dead actor itself when it is the player.
template <class Sink>
Result<actor::Actor*> player_actor(Context<Sink>& context, actor::Actor& dead) {
    // Uses the caller's own reference and not a lookup, so changes made to the actor during this
    // step are seen.
    if (context.player == context.index) return &dead;
    ai::runtime::Agent* agent = MORVEK_TRY(context.others.get_mut(context.player));
    return &agent->actor;
}

// An event handed straight to the sink, bypassing `emit`, with `emitter`
// (at `at`) as its source and the listener as `emit` finds it.
template <class Sink>
Status to_sink_as(Context<Sink>& context, const actor::Actor& current, const actor::Actor& emitter, size_t at,
                  const Event& event, random::Random& random) {
    // The listener is looked up from the current actor, while the source built below describes the
    // emitter. The two differ when a dead body's cue makes the player speak.
    const auto [listener, listener_actor] = MORVEK_TRY(context.listener(current));
    // The instance is found by index and supplies the cast slot, so at must be the index of the
    // emitter itself.
    const Instance* instance = MORVEK_TRY(context.rigs.instance(at));
    const Emitter source{emitter, *instance, context.scene, listener, listener_actor, at, instance->cast_slot};
    return context.events.emit(source, event, random);
}

// The dead cue handler: carries out one cue of the death step for `dead`.
template <class Sink>
Status dead_cue(Context<Sink>& context, const actor::Resources& tables, actor::Actor& dead, DeathView& view,
                Parts& parts, random::Random& random, const DeadCue& request) {
    // Each cue type has one branch, chosen at compile time. The first failure inside a branch is
    // returned, and the helpers that run several cues stop there.
    return std::visit(
        [&](const auto& c) -> Status {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, cue::CarryPoint>) {
                const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.player));
                // Joint 5 is read below, so the rig needs at least six joints.
                if (rig->joints.size() <= kCarryJoint) return morvek_assets::fail("Missing Morvek 2 carry joint");
                view.carry_point = MORVEK_TRY(context.scene.world(rig->joints[kCarryJoint])).translation;
                return {};
            } else if constexpr (std::is_same_v<C, cue::MarkBody>) {
                const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
                collision::Slot* slot = body_slot(context.collision, *rig);
                if (!slot) return morvek_assets::fail("Missing Morvek 2 corpse body");
                // Changes this one bit and keeps the slot's other flags. Picking a body up sets it
                // and putting it down clears it, so the two calls have to stay paired.
                slot->flags = c.set ? uint16_t(slot->flags | collision::kFrozen)
                                    : uint16_t(slot->flags & ~collision::kFrozen);
                return {};
            } else if constexpr (std::is_same_v<C, cue::Voice>) {
                // Zero makes the dead actor the source; anything else makes the player the source.
                if (c.by_player == 0) return context.emit(dead, event::Voice{c.voice}, random);
                return context.emit_other(dead, context.player, event::Voice{c.voice}, random);
            } else if constexpr (std::is_same_v<C, cue::Sound>) {
                return context.emit(dead, event::Sound{c.sound}, random);
            } else if constexpr (std::is_same_v<C, cue::Rumble>) {
                // Kind and strength must both match. For example 4 and 2 mean an interruption,
                // while 4 and 1 count as part of the kill.
                const bool interrupted = c.kind == kInterruptedRumble && c.strength == kInterruptedStrength;
                const event::Rumble rumble{interrupted ? event::RumbleAction::StealthInterrupted
                                                       : event::RumbleAction::StealthKill,
                                           c.kind, int16_t(c.strength)};
                return context.emit_other(dead, context.player, rumble, random);
            } else if constexpr (std::is_same_v<C, cue::Blood>) {
                return context.blood(dead, c.joint, c.fixed, c.angle, random);
            } else if constexpr (std::is_same_v<C, cue::Bubbles>) {
                return context.emit(dead, event::Bubbles{}, random);
            } else if constexpr (std::is_same_v<C, cue::WaterRipple>) {
                return context.emit(dead, event::WaterRipple{c.position, c.size}, random);
            } else if constexpr (std::is_same_v<C, cue::Splash>) {
                return context.emit(dead, event::Splash{c.kind}, random);
            } else if constexpr (std::is_same_v<C, cue::PlayerGrip>) {
                // The result is dropped, but a failed listener lookup ends the cue here, before
                // the player's attachments have been swapped.
                MORVEK_TRY(context.listener(dead));
                actor::Actor* hero = MORVEK_TRY(player_actor(context, dead));
                rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.player));
                // An empty result means there is nothing to announce. Otherwise true sends voice 1
                // and false sends voice 0, with the player as the source.
                const std::optional<bool> normal = MORVEK_TRY(hero->swap_attachments(*rig, 0, 3, c.mode));
                if (!normal) return {};
                return to_sink_as(context, dead, *hero, context.player, event::Voice{uint8_t(*normal ? 1 : 0)},
                                  random);
            } else if constexpr (std::is_same_v<C, cue::ClearHeldItem>) {
                return context.emit(dead, event::HeldItem{std::nullopt}, random);
            } else if constexpr (std::is_same_v<C, cue::SetWeapon>) {
                rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
                return dead.set_weapon(*rig, context.index, context.collision, tables, kRemoveWeapon);
            } else if constexpr (std::is_same_v<C, cue::DeathPool>) {
                const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
                if (rig->joints.size() <= kPoolJoint) return morvek_assets::fail("Missing Morvek 2 corpse joint");
                math::Vector3<int32_t> at = MORVEK_TRY(context.scene.world(rig->joints[kPoolJoint])).translation;
                at.y = w::sub32(at.y, kPoolLift);
                return context.effects.death_pool(at, parts.level, parts.cursor);
            } else if constexpr (std::is_same_v<C, cue::DisableJoint>) {
                const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
                // A rig without this joint is accepted and left alone, unlike the carry and pool
                // joints, whose absence is a failure.
                if (c.joint >= rig->joints.size()) return {};
                collision::Collision& table = context.collision;
                for (size_t i = 0; i < table.count && i < table.slots.size(); ++i) {
                    collision::Slot& slot = table.slots[i];
                    // Takes the first live slot of the joint and stops after it. Slots already
                    // removed are passed over, so running the cue twice could remove a second slot
                    // of the same joint.
                    if (slot.model != rig->joints[c.joint] || (slot.flags & collision::kRemoved)) continue;
                    slot.flags = uint16_t(slot.flags | collision::kRemoved);
                    break;
                }
                return {};
            } else if constexpr (std::is_same_v<C, cue::CorpseSlot>) {
                const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
                if (rig->joints.empty()) return morvek_assets::fail("Missing Morvek 2 root joint");
                return dead.set_body_collision(rig->joints[0], context.index, context.collision, true);
            } else if constexpr (std::is_same_v<C, cue::BodySize>) {
                const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
                collision::Slot* slot = body_slot(context.collision, *rig);
                if (!slot) return morvek_assets::fail("Missing Morvek 2 corpse body");
                // The first dimension serves both horizontal axes and the second is the height.
                // The slot gets the values of this moment, so the dimensions must be changed
                // before the cue runs.
                slot->size = {dead.dimensions[0], dead.dimensions[1], dead.dimensions[0]};
                return {};
            } else if constexpr (std::is_same_v<C, cue::EndAttack>) {
                rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
                return dead.set_attack_contacts(*rig, context.collision, tables, kEndContacts);
            } else {
                // Stops the build when a new cue type has no branch of its own; without it the new
                // cue would be handled as a tilt.
                static_assert(std::is_same_v<C, cue::Tilt>);
                return landing_tilt(context, parts, dead);
            }
        },
        request);
}

// A dying motion that has played through becomes a corpse.
template <class Sink>
Status finish(Context<Sink>& context, const actor::Resources& tables, actor::Actor& dead,
              const control::Request& request, DeathView& view, Parts& parts, random::Random& random) {
    const auto run = [&](const DeadCue& c) { return dead_cue(context, tables, dead, view, parts, random, c); };
    // The pool belongs to the five falls, and areas 0 and 12 get none. The test reads the
    // requested action, not the motion's.
    if (in(request.action, kFallFirst, kFallLast) && context.area != 0 && context.area != kNoPoolArea)
        MORVEK_TRY(run(cue::DeathPool{}));
    MORVEK_TRY(run(cue::DisableJoint{1}));
    MORVEK_TRY(run(cue::CorpseSlot{}));
    // Flattens the body to an eighth of its height and half its width, rounding toward zero: 300
    // wide and 800 high becomes 150 and 100. This must happen once per death, which the loops
    // value set at the end ensures.
    dead.dimensions[1] = int16_t(dead.dimensions[1] / 8);
    dead.dimensions[0] = int16_t(dead.dimensions[0] / 2);
    // Has to follow both the new dimensions, which it copies, and the corpse slot cue, since it
    // fails when the root joint has no live slot.
    MORVEK_TRY(run(cue::BodySize{}));
    MORVEK_TRY(run(cue::EndAttack{}));
    dead.velocity.x = 0;
    dead.velocity.z = 0;
    MORVEK_TRY(run(cue::Tilt{}));
    view.focus.reset();
    dead.motion.loops = kCorpse;
    return {};
}

// A finished corpse on land is picked up by a player carrying toward it.
template <class Sink>
Status pick_up(Context<Sink>& context, const actor::Resources& tables, actor::Actor& dead, control::Request& request,
               DeathView& view, Parts& parts, random::Random& random) {
    // Another body can be the one being carried, so the player's action is not enough: the target
    // must be this actor.
    if (view.player_action != kCarrying || view.player_target != view.index) return {};
    // From the next step on, dead sees this action in the request and runs carry_step.
    request = control::Request{kCarried, 0};
    dead.rotation.x = 0;
    dead.rotation.y = view.player_yaw;
    MORVEK_TRY(dead.change_motion(int16_t(kCarried), 0, tables));
    dead.motion.frame = 0;
    return dead_cue(context, tables, dead, view, parts, random, cue::MarkBody{1});
}

// A carried body follows the player's hands; dropped, it lies down.
template <class Sink>
Status carry_step(Context<Sink>& context, const actor::Resources& tables, actor::Actor& dead,
                  control::Request& request, DeathView& view, Parts& parts, random::Random& random) {
    const auto run = [&](const DeadCue& c) { return dead_cue(context, tables, dead, view, parts, random, c); };
    // Fills view.carry_point, which the target point below is built from.
    MORVEK_TRY(run(cue::CarryPoint{}));
    const auto [s, c] = context.math.pair(view.player_yaw);
    const int32_t half = dead.dimensions[0] / 2;
    // The body's centre lies half its width beyond the joint, along the player's yaw. The shift by
    // 12 treats 4096 as one: s of 4096 and half of 150 give 150, s of 2048 gives 75. The product
    // is taken in 64 bits so it cannot overflow.
    const int32_t tx = w::add32(view.carry_point.x, w::to_i32(w::sar64(int64_t(s) * half, 12)));
    const int32_t tz = w::add32(view.carry_point.z, w::to_i32(w::sar64(int64_t(c) * half, 12)));
    if (view.player_velocity.x != 0 || view.player_velocity.z != 0) {
        // The heading from the body's old place to its new one, so it must be taken before the
        // position is overwritten below.
        const int16_t a = MORVEK_TRY(context.math.atan2(w::sub32(tx, dead.position.x), w::sub32(tz, dead.position.z)));
        // 4096 is a full turn, so adding 2048 aims the body opposite to the way it moves. With a
        // heading of 1000 and a yaw of 3000 the difference is 48, which is nearly aligned.
        const int16_t r = activation::fold_angle(int32_t(a) - dead.rotation.y + 2048);
        // Turns by at most the player's turn rate per step. A smaller difference is left as it is,
        // which keeps the body from swinging to and fro around the goal.
        if (std::abs(int32_t(r)) > int32_t(view.player_turn))
            dead.rotation.y = r > 0 ? w::add16(dead.rotation.y, view.player_turn)
                                    : w::sub16(dead.rotation.y, view.player_turn);
        dead.position.x = tx;
        dead.position.z = tz;
        if (dead.motion.loops < 0) dead.motion.loops = 0;
    } else if (dead.motion.loops >= 0) {
        // A negative count marks the carrier as standing still; the position and yaw stay as they
        // were. The moving branch sets it back to 0.
        dead.motion.loops = -1;
    }
    // Widened to 64 bits so that two distant heights cannot overflow the difference.
    const int64_t rise = int64_t(view.player_position.y) - dead.position.y;
    // The body stays in hand while the player is still carrying this target, the heights differ by
    // no more than 500 and the terrain does not block it. A difference of 500 holds, 501 drops it.
    if (view.player_action == kCarrying && view.player_target == view.index && rise <= kCarryReach &&
        rise >= -kCarryReach && dead.terrain.blocked == 0)
        return {};
    // Put down.
    dead.rotation.y = int16_t((int32_t(dead.rotation.y) + 2048) % 4096);
    // Replaces the carried action, so dead stops calling carry_step for this body.
    request = control::Request{kLying, 2};
    MORVEK_TRY(dead.change_motion(int16_t(kLying), 2, tables));
    // Starts the lying motion ten frames before its frame 0.
    dead.motion.frame = kLyingLeadIn;
    dead.velocity.x = 0;
    dead.velocity.z = 0;
    MORVEK_TRY(run(cue::Tilt{}));
    if (!dead.motion.clip) return morvek_assets::fail("No Morvek 2 corpse motion");
    // Reads the clip of the motion just requested, so it must come after change_motion.
    const auto* key = first_key(tables, *dead.motion.clip);
    if (!key) return morvek_assets::fail("Missing Morvek 2 corpse pose");
    if (dead.motion.pose.rotations.empty()) return morvek_assets::fail("Missing Morvek 2 root joint");
    // The root joint takes the clip's first rotation at once, in place of the one left from being
    // carried.
    dead.motion.pose.rotations[0] = {key->value[0], key->value[1], key->value[2]};
    MORVEK_TRY(run(cue::MarkBody{0}));
    dead.flags &= ~kMarked;
    return {};
}

// The rumble an attacker cue of 12 to 15 sends with its sound.
inline std::optional<cue::Rumble> attacker_rumble(uint8_t value) {
    switch (value) {
        case 12: return cue::Rumble{4, 1};
        case 13: return cue::Rumble{3, 2};
        case 14: return cue::Rumble{4, 1};
        case 15: return cue::Rumble{2, 3};
        default: return std::nullopt;
    }
}

// One timed event of a stealth sequence.
template <class Sink>
Status fire(Context<Sink>& context, const actor::Resources& tables, actor::Actor& dead, DeathView& view, Parts& parts,
            random::Random& random, const morvek_assets::morvek2::registry::stealth::StealthEvent& e) {
    namespace st = morvek_assets::morvek2::registry::stealth;
    const auto run = [&](const DeadCue& c) { return dead_cue(context, tables, dead, view, parts, random, c); };
    return std::visit(
        [&](const auto& a) -> Status {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, st::TypeZero>) {
                return run(cue::Voice{a.parameter, 0});
            } else if constexpr (std::is_same_v<A, st::TypeOne>) {
                MORVEK_TRY(run(cue::Voice{kWoundVoice, 0}));
                // The event's angle is relative to the body, so its yaw is added. The voice goes
                // first; both cues share one random stream, so swapping them could change what
                // each one draws.
                return run(cue::Blood{true, w::add16(a.bits, dead.rotation.y), a.size});
            } else if constexpr (std::is_same_v<A, st::TypeTwo>) {
                // A value of 5 becomes voice 5 spoken by the player. A value of 13 becomes sound
                // 13 from the victim, followed by a rumble of kind 3 and strength 2.
                if (a.parameter < kPlayerVoices) return run(cue::Voice{a.parameter, 1});
                MORVEK_TRY(run(cue::Sound{a.parameter}));
                if (const auto rumble = attacker_rumble(a.parameter)) return run(*rumble);
                return {};
            } else if constexpr (std::is_same_v<A, st::Control1>) {
                return run(cue::PlayerGrip{1});
            } else if constexpr (std::is_same_v<A, st::Control2>) {
                return run(cue::PlayerGrip{2});
            } else if constexpr (std::is_same_v<A, st::Control3>) {
                dead.velocity.x = 0;
                dead.velocity.z = 0;
                dead.motion.mask = kRootStopped;
                return {};
            } else if constexpr (std::is_same_v<A, st::Control4>) {
                // Ends the sequence early: the next victim_step finds a positive count and makes
                // the body a corpse, unless the kill is interrupted first.
                dead.motion.loops = 1;
                return {};
            } else {
                static_assert(std::is_same_v<A, st::Control5>);
                view.focus = view.index;
                return {};
            }
        },
        e.action);
}

// The victim's side of a stealth kill.
template <class Sink>
Status victim_step(Context<Sink>& context, const actor::Resources& tables, actor::Actor& dead,
                   control::Request& request, DeathView& view, Parts& parts, random::Random& random) {
    namespace st = morvek_assets::morvek2::registry::stealth;
    const auto run = [&](const DeadCue& c) { return dead_cue(context, tables, dead, view, parts, random, c); };
    // Interrupted.
    if (!view.player_target || (uint16_t(dead.motion.action) != kVictimAbove &&
                                dead.position.y != view.player_position.y) ||
        (dead.flags & kInterrupts) != 0) {
        dead.target.reset();
        const int32_t fall = random.next();
        // The remainder picks one of the five falls: a draw of 7 leaves 2 and gives 0x0B03. The
        // draw for the fall comes before the one for the cry, and that order decides both results.
        request = control::Request{uint16_t(kFallFirst + fall % 5), 2};
        // Control3 may already have cleared bit 0, and the fall needs the full mask again.
        dead.motion.mask = kFullMask;
        const int32_t cry = random.next();
        MORVEK_TRY(run(cue::Voice{uint8_t(cry % 2 == 0 ? 13 : 14), 0}));
        return run(cue::Rumble{kInterruptedRumble, kInterruptedStrength});
    }
    // The paired motion has played through.
    if (dead.motion.loops > 0) {
        // A shorter ending than finish: the dimensions stay as they are, and there is no pool,
        // joint removal or tilt.
        MORVEK_TRY(run(cue::CorpseSlot{}));
        dead.velocity.x = 0;
        dead.velocity.z = 0;
        view.focus.reset();
        dead.motion.loops = kCorpse;
        dead.motion.mask = kFullMask;
        return {};
    }
    // The event due at this frame.
    if (!view.stealth) return morvek_assets::fail("Missing Morvek 2 stealth playback");
    // Both numbers index the registry table below, so they are checked before it is read.
    if (view.stealth->hero >= st::kHeroes || view.stealth->style >= st::kStyles)
        return morvek_assets::fail("Unknown Morvek 2 stealth sequence");
    const std::vector<st::StealthEvent>& sequence = tables.registry.stealth[view.stealth->hero][view.stealth->style];
    const size_t next = view.stealth->next;
    // The frame must match exactly and one event at most fires per step, so a sequence has to be
    // in rising frame order with a frame of its own for each event. Past the last entry nothing
    // more happens.
    if (next >= sequence.size() || sequence[next].frame != dead.motion.frame) return {};
    MORVEK_TRY(fire(context, tables, dead, view, parts, random, sequence[next]));
    // fire receives the view by reference, so the playback is checked again before it is written.
    if (!view.stealth) return morvek_assets::fail("Morvek 2 stealth callback removed playback");
    // Moves on after the event has succeeded, so it does not fire again while the motion shows the
    // same frame.
    view.stealth->next = next + 1;
    return {};
}

// The dying motion's own effects, by its action.
template <class Sink>
Status dying(Context<Sink>& context, const actor::Resources& tables, actor::Actor& dead, DeathView& view,
             Parts& parts, random::Random& random) {
    const auto run = [&](const DeadCue& c) { return dead_cue(context, tables, dead, view, parts, random, c); };
    const int16_t frame = dead.motion.frame;
    switch (uint16_t(dead.motion.action)) {
        case kLateCry:
            if (frame == kLateFrame) return run(cue::Voice{kLateVoice, 0});
            return {};
        case kSpurt:
            if (frame == 1) return run(cue::Blood{true, dead.rotation.y, 2});
            return {};
        case kSwimming: {
            const uint16_t border = MORVEK_TRY(dead.swim_border(parts, 0, 0));
            // Swimming deaths do this first and then run the floating step below as well.
            dead.escape_water(border, kEscape, parts.constants);
            [[fallthrough]];
        }
        case kAfloat: {
            // Vertical speed is cancelled each step; a submerged body goes down by direct changes
            // to its position.
            dead.velocity.y = 0;
            const int16_t h = int16_t(dead.turn / 2);
            // Levels the pitch by half the turn rate per step and stops once within that amount,
            // so it never overshoots zero. With a turn of 100, a pitch of 120 goes to 70, then 20,
            // and stays there.
            if (dead.rotation.x > h) dead.rotation.x = w::sub16(dead.rotation.x, h);
            else if (dead.rotation.x < -h) dead.rotation.x = w::add16(dead.rotation.x, h);
            if (parts.water.depth == physics::Depth::Submerged) {
                dead.position.y = w::add32(dead.position.y, kSinkDying);
                // Every fifth frame has a chance of bubbles, and an odd draw releases them
                // together with their voice.
                if (frame % 5 != 0) return {};
                const int32_t bubble = random.next();
                if (bubble % 2 == 0) return {};
                MORVEK_TRY(run(cue::Voice{kBubbleVoice, 0}));
                return run(cue::Bubbles{});
            }
            if (frame % 3 != 0) return {};
            const int32_t ripple = random.next();
            if (ripple % 2 != 0) {
                // Drawn in two separate statements so that x takes the earlier draw and z the
                // later one.
                const int32_t dx = random.next();
                const int32_t dz = random.next();
                // Each offset runs from -500 to 499: a draw of 1234 leaves 234 and gives -266. The
                // ripple sits at the water surface, not at the body's height.
                MORVEK_TRY(run(cue::WaterRipple{kRippleSize,
                                                {w::add32(dead.position.x, dx % 1000 - 500), parts.water.surface,
                                                 w::add32(dead.position.z, dz % 1000 - 500)}}));
            }
            // Drawn whether or not a ripple was made, so one frame can give both, either or
            // neither.
            const int32_t splash = random.next();
            if (splash % 2 != 0) return run(cue::Splash{2});
            return {};
        }
        default:
            if (context.area == kNoPoolArea) return {};
            if (frame == 1) {
                if (!quiet_group(dead.kind)) {
                    // The value is thrown away, but the draw still advances the shared random
                    // stream. Removing it would shift the draws that come after it.
                    const int32_t unused = random.next();
                    (void)unused;
                }
                return {};
            }
            // Area 0 takes the frame-1 draw above but gets no blood. Elsewhere every fifth frame
            // bleeds on one draw in five.
            if (context.area == 0 || frame % 5 != 0) return {};
            const int32_t spurt = random.next();
            if (spurt % 5 == 0) return run(cue::Blood{false, 0, 0});
            return {};
    }
}

}  // namespace death

// Runs one step for a dead actor. It takes a snapshot of the player and controls, picks one path
// (carried, finished corpse, stealth victim or still dying), then stores the focus and stealth
// playback. A failure on the way returns before that, leaving both as they were in the controls.
template <class Sink>
Status Context<Sink>::dead(actor::Actor& actor, control::Request& request, uint32_t clock, Parts& parts,
                           const actor::Resources& tables, random::Random& random) {
    namespace d = death;
    const auto found = d::player_actor(*this, actor);
    if (!found.ok()) return morvek_assets::fail("Missing Morvek 2 player");
    const actor::Actor& hero = **found;
    // These are copies. When the dead actor is the player, the helpers change that same actor,
    // while the view keeps the values from the start of the step.
    DeathView view{hero.target,
                   hero.position,
                   hero.rotation.y,
                   hero.velocity,
                   hero.turn,
                   uint16_t(hero.motion.action),
                   controls.stealth ? std::optional(controls.stealth->playback) : std::nullopt,
                   controls.focus,
                   index,
                   index == player,
                   clock,
                   uint16_t(area),
                   {}};
    const auto run = [&](const control::death::DeadCue& c) {
        return d::dead_cue(*this, tables, actor, view, parts, random, c);
    };
    // Tested ahead of the loop count, because carry_step uses that count for its own purpose, to
    // tell a standing carrier from a moving one.
    if (request.action == d::kCarried) {
        MORVEK_TRY(d::carry_step(*this, tables, actor, request, view, parts, random));
    } else if (actor.motion.loops == d::kCorpse) {
        if (request.action == d::kSwimming || request.action == d::kAfloat) {
            if (parts.water.depth == physics::Depth::Submerged) {
                // A finished corpse sinks by 10 a step, more slowly than the 50 of a body still
                // dying.
                actor.position.y = d::w::add32(actor.position.y, d::kSinkCorpse);
                actor.velocity.y = 0;
            } else if (clock % 10 == 0) {
                // On every tenth clock tick a floating corpse splashes on one draw in three.
                const int32_t splash = random.next();
                if (splash % 3 == 0) MORVEK_TRY(run(control::death::cue::Splash{3}));
            }
        } else {
            MORVEK_TRY(d::pick_up(*this, tables, actor, request, view, parts, random));
        }
    } else if (d::in(uint16_t(actor.motion.action), d::kVictimFirst, d::kVictimLast)) {
        // 4., the victim's side.
        MORVEK_TRY(d::victim_step(*this, tables, actor, request, view, parts, random));
    } else {
        MORVEK_TRY(d::dying(*this, tables, actor, view, parts, random));
        // Frame 1 strips the weapon, and the player's held item too. The finish is tried on other
        // frames, once the motion has completed a loop.
        if (actor.motion.frame == 1) {
            if (view.is_player) MORVEK_TRY(run(control::death::cue::ClearHeldItem{}));
            MORVEK_TRY(run(control::death::cue::SetWeapon{}));
        } else if (actor.motion.loops > 0) {
            MORVEK_TRY(d::finish(*this, tables, actor, request, view, parts, random));
        }
    }
    controls.focus = view.focus;
    // The stealth state may be absent on either side, so the progress is stored when both are
    // present.
    if (controls.stealth && view.stealth) controls.stealth->playback = *view.stealth;
    return {};
}

}  // namespace morvek_core::morvek2::world::controls
