// What the standing and crouched bodies hand to their action handlers:
// returning to idle, jump launches and their effects, a player's step on a
// trigger floor and picking up a body.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/effects/rumble.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/environment/environment.h"
#include "core/morvek2/input.h"
#include "core/morvek2/move_rules/ledge.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/move_rules/target.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/world/move_bodies/context.h"

namespace morvek_core::morvek2::world::controls {

namespace actions {

namespace w = morvek_assets::wrap;

// The action codes from here to kGuardStep are what these methods put in Request::action. jump
// also passes the jump codes to change_motion as the clip to play, so a new value has to suit both
// uses.
inline constexpr uint16_t kStand = 0x0000;
inline constexpr uint16_t kReady = 0x0100;
inline constexpr uint16_t kCarry = 0x0120;
inline constexpr uint16_t kCrouch = 0x0200;
inline constexpr uint16_t kDie = 0x0B00;
inline constexpr uint16_t kJump = 0x0600;
inline constexpr uint16_t kJumpForward = 0x0601;
inline constexpr uint16_t kJumpBack = 0x0602;
inline constexpr uint16_t kJumpRight = 0x0603;
inline constexpr uint16_t kJumpLeft = 0x0604;
inline constexpr uint16_t kLeap = 0x0606;  // out of the forward guard step
inline constexpr uint16_t kFlip = 0x0607;
inline constexpr uint16_t kGuardStep = 0x0111;
inline constexpr uint32_t kInWater = 0x2000;
inline constexpr uint32_t kTriggerCarrier = 0x100000;  // springs triggers though not the camera actor
// The reach carry hands to nearest_within when it looks for a body.
inline constexpr int32_t kCarryReach = 1500;
// Top bit of a trigger's clock, set once the trigger has been sprung. trigger_step tests this bit
// alone, so the lower bits may hold anything.
inline constexpr uint16_t kSpent = 0x8000;
// Compared after masking a floor material with 0x0F00; the low byte is then the index into
// environment.triggers. Material 0x0405 names trigger 5, and so does 0x4405, whose top bits only
// change the height test.
inline constexpr uint16_t kTriggerFloor = 0x0400;

// Trigger kinds by family.
inline bool object_trigger(int16_t kind) { return (kind >= 0 && kind <= 3) || kind == 9; }
inline bool activation_trigger(int16_t kind) { return kind == 6 || kind == 7; }
// trigger_step splits these into pairs: 10 and 11 shoot a spear, 12 and 13 an arrow, 14 and 15
// smoke.
inline bool trap_trigger(int16_t kind) { return kind >= 10 && kind <= 15; }
inline constexpr int16_t kAlarmTrigger = 18;
inline constexpr int16_t kLatchTrigger = 19;

}  // namespace actions

// Works out which idle action the actor falls back to and leaves it in `request`. The tests run in
// order of weight: no health, then crouching, then a drawn weapon, then standing. With health 0
// and R1 held the result is therefore kDie, not kCrouch.
template <class Sink>
Status Context<Sink>::recover(actor::Actor& actor, control::Request& request, uint16_t held) {
    namespace a = actions;
    const actor::State::Value state = actor.state.value();
    // In these states the actor takes over the x and z of its rig's root, so the idle action
    // starts where the body is drawn. The height is left as it was.
    if (state == actor::State::Normal || state == actor::State::Ready || state == actor::State::Attack) {
        const rig::Rig* rig = MORVEK_TRY(rigs.get_mut(index));
        const math::Vector3<int32_t> root = MORVEK_TRY(rig->root_position(actor, scene));
        actor.position.x = root.x;
        actor.position.z = root.z;
    }
    uint16_t action = a::kStand;
    if (actor.health == 0) action = a::kDie;
    else if ((held & input::kR1) && actor.terrain.height <= actor.dimensions[1]) action = a::kCrouch;
    else if (actor.flags & actor::kWeaponDrawn) action = a::kReady;
    // All mask bits are set again and pitch and roll are levelled. Yaw stays, so the actor keeps
    // its facing.
    actor.motion.mask = 0xFFFFFFFFu;
    actor.rotation.x = 0;
    actor.rotation.z = 0;
    request = control::Request{action, 2};
    return {};
}

// Picks a jump, switches to its clip, sets the horizontal velocity and reports the effects. When
// no suitable clip is found, `request` gets its old action back and neither velocity nor effects
// are touched, though x and z have already moved to the rig's root.
template <class Sink>
Status Context<Sink>::jump(actor::Actor& actor, control::Request& request, uint16_t held,
                           const actor::Resources& tables, random::Random& random) {
    namespace a = actions;
    namespace b = morvek_core::morvek2::input;
    const rig::Rig* rig = MORVEK_TRY(rigs.get_mut(index));
    const math::Vector3<int32_t> root = MORVEK_TRY(rig->root_position(actor, scene));
    actor.position.x = root.x;
    actor.position.z = root.z;

    // The jump: (action, forward speed, side speed), the first that applies.
    const uint16_t entry = request.action;
    // Speeds are in the actor's own frame: positive forward is ahead, positive side is to its
    // left.
    struct Choice {
        uint16_t action;
        int32_t forward;
        int32_t side;
    };
    std::optional<Choice> choice;  // always set below
    // consume is called only when the pad history has an entry. A flip wins over the guard step
    // and over held directions, and Up wins over the other directions when several are held.
    if (actor.pad.history[0] != 0 && actor.pad.consume(tables.commands.third) == a::kFlip) choice = Choice{a::kFlip, 120, 0};
    else if (entry == a::kGuardStep) choice = Choice{a::kLeap, 150, 0};
    else if (held & b::kUp) choice = Choice{a::kJumpForward, 100, 0};
    else if (held & b::kDown) choice = Choice{a::kJumpBack, -100, 0};
    else if (held & b::kRight) choice = Choice{a::kJumpRight, 0, -100};
    else if (held & b::kLeft) choice = Choice{a::kJumpLeft, 0, 100};
    else choice = Choice{a::kJump, 0, 0};

    request.action = choice->action;
    // An empty result means there is no clip for this action; an error leaves the method through
    // MORVEK_TRY.
    if (!MORVEK_TRY(actor.change_motion(int16_t(choice->action), 1, tables))) {
        // A leap or flip without its clip stays on the ground; the others
        // fall back to the standing jump's clip but keep their speeds.
        if (choice->action == a::kLeap || choice->action == a::kFlip) {
            request.action = entry;
            return {};
        }
        // On this fallback request.action still holds the directional jump, so the velocity below
        // comes from `choice` and not from the clip being played.
        const bool standing = MORVEK_TRY(actor.change_motion(int16_t(a::kJump), 1, tables)).has_value();
        if (!standing || choice->action == entry) {
            request.action = entry;
            return {};
        }
    }

    if (choice->action == a::kJump) {
        actor.velocity.x = 0;
        actor.velocity.z = 0;
    } else {
        // Turns the speeds by the actor's yaw; sine and cosine carry 12 fraction bits, hence the
        // shift. With s = 0 and c = 4096, forward 100 gives z = -100 and side -100 gives x = -100,
        // so ahead is towards negative z at that yaw.
        const auto [s, c] = math.pair(actor.rotation.y);
        namespace w = actions::w;
        actor.velocity.x = w::to_i16(w::add32(w::mul32(-s, choice->forward), w::mul32(c, choice->side)) >> 12);
        actor.velocity.z = w::to_i16(w::sub32(w::mul32(-s, choice->side), w::mul32(c, choice->forward)) >> 12);
    }

    JumpEffects effects;
    if (choice->action == a::kLeap) {
        effects.voices.push_back(21);
        if (index == player) effects.voices.push_back(12);
    }
    effects.splash = (actor.flags & a::kInWater) && actor.terrain.height <= actor.dimensions[1];
    return jump_effects(actor, std::move(effects), random);
}

// Emits voices first, then the splash, then the wall jump. The first emit that fails ends the
// call, and the later effects are not sent.
template <class Sink>
Status Context<Sink>::jump_effects(const actor::Actor& actor, JumpEffects effects, random::Random& random) {
    for (const uint8_t voice : effects.voices) MORVEK_TRY(emit(actor, event::Voice{voice}, random));
    if (effects.splash) MORVEK_TRY(emit(actor, event::Splash{1}, random));
    if (effects.wall_jump) MORVEK_TRY(emit(actor, event::WallJump{}, random));
    return {};
}

// Turns a ledge cue into one event, or into recover, where `value` serves as the held buttons. A
// cue of None succeeds without doing anything.
template <class Sink>
Status Context<Sink>::ledge_cue(actor::Actor& actor, control::Request& request, uint16_t value,
                                control::ledge::LedgeCue cue, random::Random& random) {
    using control::ledge::LedgeCue;
    switch (cue.variant()) {
        case LedgeCue::Voice: return emit(actor, event::Voice{cue.argument()}, random);
        case LedgeCue::Rumble:
            return emit(actor, event::Rumble{morvek_core::effects::RumbleAction::LedgeGrab, 2, 1}, random);
        case LedgeCue::Recover: return recover(actor, request, value);
        case LedgeCue::None: return {};
        case LedgeCue::HiddenMission: return emit(actor, event::HiddenMission{}, random);
        default: return morvek_assets::fail("Unknown Morvek 2 ledge cue");
    }
}

template <class Sink>
Status Context<Sink>::launch_grapple(actor::Actor& actor, const math::Vector3<int32_t>& aim, random::Random& random) {
    constexpr size_t kHookJoint = 1;
    constexpr uint8_t kRefusedSound = 6;
    if (items.grapple_mut()) return {};  // one hook at a time
    const rig::Rig* rig = MORVEK_TRY(rigs.get_mut(index));
    // The hook leaves from joint 1, so the rig needs at least two joints.
    if (rig->joints.size() <= kHookJoint) return morvek_assets::fail("Missing Morvek 2 grapple joint");
    const math::Vector3<int32_t> origin = MORVEK_TRY(scene.world(rig->joints[kHookJoint])).translation;
    math::Vector3<int32_t> direction = aim;
    std::optional<morvek2::items::grapple::Grapple> hook =
        morvek2::items::grapple::Grapple::launch(index, origin, direction, items.aim, math);
    // A refused launch is no error: a sound plays at the joint and no item is added.
    if (!hook) return emit(actor, event::SoundPosition{kRefusedSound, origin}, random);
    MORVEK_TRY(insert_item(std::move(*hook)));
    return {};
}

// A missing sink is an error. trigger_step gets here only for the trap kinds, so other triggers
// work without one.
template <class Sink>
Status Context<Sink>::emit_environment(const environment::Event& event) {
    if (!environment_events) return morvek_assets::fail("Missing Morvek 2 environment sink");
    return environment_events->emit(event);
}

// Springs the trigger named by the floor under the actor. The result is false only after an alarm
// trigger has gone off; a floor that does not apply, a spent trigger and an unhandled kind all
// give true.
template <class Sink>
Result<bool> Context<Sink>::trigger_step(actor::Actor& actor, Parts& parts, random::Random& random) {
    namespace a = actions;
    namespace w = actions::w;
    namespace env = environment;
    const uint16_t material = actor.terrain.material;
    if (hidden_scene || (material & 0x0F00) != a::kTriggerFloor) return true;
    const size_t at = material & 0xFF;
    if (at >= environment.triggers.size()) return true;
    env::Trigger& trigger = environment.triggers[at];
    if (trigger.kind == -1) return true;
    const bool camera_actor = index == controls.camera_actor;
    // Handled ahead of the health test below, because this kind acts on an actor without health
    // and that test turns such actors away.
    if (trigger.kind == a::kLatchTrigger) {
        if (camera_actor && actor.health <= 0) environment.latch = 1;
        return true;
    }
    if (actor.health <= 0 || !(camera_actor || (actor.flags & a::kTriggerCarrier))) return true;
    // Inside the trigger vertically.
    const int32_t floor = actor.terrain.floor.value_or(std::numeric_limits<int32_t>::min());
    const int32_t y = actor.position.y;
    // Materials above 0x3FFF cover a span from the floor to floor plus height, whichever is
    // larger. With floor -1000 and height 500, a y of -700 is inside. Other materials need y to be
    // exactly on the floor.
    if (material > 0x3FFF) {
        const int32_t top = w::add32(floor, actor.terrain.height);
        if (y < std::min(floor, top) || y > std::max(floor, top)) return true;
    } else if (y != floor) {
        return true;
    }

    const bool spent = (trigger.clock & a::kSpent) != 0;
    // Called before the spent test, so a target outside the objects fails even for a trigger
    // already sprung.
    const auto object = [&]() -> Result<env::Object*> {
        if (trigger.target >= environment.objects.size()) return morvek_assets::fail("Missing Morvek 2 trigger object");
        return &environment.objects[trigger.target];
    };
    const int16_t kind = trigger.kind;
    if (a::object_trigger(kind)) {
        env::Object* target = MORVEK_TRY(object());
        if (spent) return true;
        trigger.clock = a::kSpent;
        if (kind == 9) {
            // The lookup reads trigger.position, so it must come before that position is
            // overwritten below.
            MORVEK_TRY(terrain::level(stage, parts.cursor, trigger.position, terrain::Lookup::Fresh));
            if (const auto& surface = parts.cursor.current) {
                // A saved cursor may name a surface the grid lacks.
                if (!terrain::surface(stage, *surface)) return morvek_assets::fail("Invalid Morvek 2 surface index");
                // Points the surface at an index one past the last trigger: with 12 triggers it
                // becomes 0x040C, which the range check at the top ignores.
                stage.cells.edit()[surface->cell].surfaces[surface->index].attributes =
                    uint16_t(a::kTriggerFloor | (environment.triggers.size() & 0xFF));
            }
            const auto [s, c] = math.pair(target->angle);
            trigger.position.x = w::mul32(s >> 12, -200);
            trigger.position.z = w::mul32(c >> 12, -200);
        }
    } else if (a::activation_trigger(kind)) {
        env::Object* target = MORVEK_TRY(object());
        // A carrier can spring this only while it is unspent; the camera actor can do so again,
        // which makes it the object's actor. The lower clock bits are kept here, unlike in the
        // other branches.
        if (!spent || camera_actor) {
            trigger.clock = uint16_t(trigger.clock | a::kSpent);
            target->param = 1;
            target->actor = index;
        }
    } else if (a::trap_trigger(kind)) {
        if (spent) return true;
        trigger.clock = a::kSpent;
        const auto [s, c] = math.pair(w::mul16(trigger.angle, 16));
        const math::Vector3<int32_t> p = trigger.position;
        if (kind <= 11) {
            MORVEK_TRY(emit_environment(env::event::Sound{p, 63}));
            // With s = 4096 the x speed is -32 * 1000 >> 5 = -1000.
            const math::Vector3<int32_t> velocity{w::mul32(-s >> 7, 1000) >> 5, 0, w::mul32(-c >> 7, 1000) >> 5};
            MORVEK_TRY(emit_environment(env::event::Shoot{env::Shot::Spear, p, velocity}));
        } else if (kind <= 13) {
            // The arrow's velocity is the whole offset from trigger to actor, so it grows with the
            // distance.
            MORVEK_TRY(emit_environment(env::event::Sound{p, 61}));
            // At the actor's middle.
            const math::Vector3<int32_t> velocity{w::sub32(actor.position.x, p.x),
                                                  w::sub32(w::sub32(floor, actor.dimensions[1] / 2), p.y),
                                                  w::sub32(actor.position.z, p.z)};
            MORVEK_TRY(emit_environment(env::event::Shoot{env::Shot::Arrow, p, velocity}));
        } else {
            // The signs are opposite to the spear's, and the speed is small: s = 4096 gives 32 * 5
            // >> 4 = 10. No sound is sent.
            const math::Vector3<int32_t> velocity{w::mul32(s >> 7, 5) >> 4, 0, w::mul32(c >> 7, 5) >> 4};
            MORVEK_TRY(emit_environment(env::event::Shoot{env::Shot::Smoke, p, velocity}));
        }
    } else if (kind == a::kAlarmTrigger) {
        // The clock is not marked, so the alarm is raised on each call for which the tests above
        // hold.
        MORVEK_TRY(alert.raise(2, difficulty, alert_durations));
        alert.position = actor.position;
        MORVEK_TRY(emit(actor, event::SoundPosition{3, actor.position}, random));
        return false;
    }
    return true;
}

// Only the player picks up bodies. Finding none in reach, or one that can_carry refuses, succeeds
// and leaves `request` alone.
template <class Sink>
Status Context<Sink>::carry(actor::Actor& actor, control::Request& request, random::Random& random) {
    if (index != player) return {};
    const auto found = control::find_target(actors(), others, actor, index, false, player,
                                            control::nearest_within(actions::kCarryReach, false), math);
    if (!found) return {};
    ai::runtime::Agent* other = MORVEK_TRY(others.get_mut(*found));
    const rig::Rig* rig = MORVEK_TRY(rigs.get_mut(*found));
    if (!actor.can_carry(other->actor, *rig, scene, true)) return {};
    // Both actors are linked to each other, carrier to body and body to carrier, before the carry
    // action is requested.
    actor.target = *found;
    other->actor.target = index;
    request = control::Request{actions::kCarry, 2};
    return emit(actor, event::Rumble{morvek_core::effects::RumbleAction::Carry, 2, 1}, random);
}

}  // namespace morvek_core::morvek2::world::controls

#include "core/morvek2/world/move_bodies/attack_start.h"
#include "core/morvek2/world/move_bodies/item_use.h"
