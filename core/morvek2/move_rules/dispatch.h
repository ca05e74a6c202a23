// The move control's interface as the world update calls it, and the codes
// the standing body hands to its action handler. A body decides; its
// handler carries out: emits events and starts jumps, attacks, item uses
// and recoveries.
#pragma once

#include <concepts>
#include <cstdint>

#include "assets/result.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/move_rules/ledge.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/rig.h"
#include "core/morvek2/world/move_bodies/actions.h"
#include "core/morvek2/world/move_bodies/context.h"
#include "core/morvek2/world/move_bodies/ledge.h"
#include "core/random.h"

namespace morvek_core::morvek2::control::dispatch {

using morvek_assets::Result;
using morvek_assets::Status;

// Per actor and frame, in this order: `state` runs the body of the actor's
// state, `cue` reacts to a control cue outside it (low byte the cue, the
// higher bits its argument), `motion` applies a requested motion change.
template <class D>
concept ControlDriver = requires(D& driver, actor::Actor& actor, Request& request, ControlInput& input,
                                 uint32_t code, uint16_t action, uint8_t kind, const actor::Resources& tables) {
    { driver.state(actor, request, input, tables) } -> std::same_as<Status>;
    { driver.cue(actor, request, input, code, tables) } -> std::same_as<Status>;
    { driver.motion(actor, action, kind, tables) } -> std::same_as<Status>;
};

// A code of the standing action handler: the variant in the low byte, its
// argument in the second (0x1002 is the voice 0x10).
struct StandingCue {
    enum Variant : uint8_t {
        Status = 0,  // 1 when the status killed the actor; the code is the status outcome's word
        Voice = 2,
        Splash = 3,
        DustTrail = 4,
        Step = 5,  // argument bit 0: the player's step, which may spring a trigger
        Jump = 6,
        Attack = 7,
        Item = 8,
        LedgeGrab = 9,  // the one code that answers: whether a ledge was grabbed
        Recover = 10,
        HiddenMission = 11,
        HiddenCarry = 12,
    };

    uint32_t code = 0;

    static constexpr StandingCue of(Variant variant, uint8_t argument = 0) {
        return {uint32_t(variant) | uint32_t(argument) << 8};
    }
    constexpr uint8_t variant() const { return uint8_t(code); }
    constexpr uint8_t argument() const { return uint8_t(code >> 8); }
    constexpr bool operator==(const StandingCue&) const = default;
};

// A code of the crouched action handler: the variant and its argument (a
// byte for Voice, Sound and Splash, the looted slot for Pickup).
struct CrouchCue {
    enum Variant : uint8_t {
        RootSync = 0,
        Recover = 1,
        Attack = 2,
        Carry = 3,
        Item = 4,
        Voice = 5,
        Sound = 6,
        Splash = 7,
        Pickup = 8,
    };

    Variant variant = RootSync;
    uint64_t argument = 0;

    constexpr bool operator==(const CrouchCue&) const = default;
};

// The standing action handler: carries out one code of the standing body
// with the update's `held` word and the standing record; the grab flag for
// LedgeGrab, false for every other code.
template <class Sink>
Result<bool> standing_action(world::controls::Context<Sink>& context, world::controls::Parts& parts,
                             const actor::Resources& tables, uint16_t held, world::controls::Standing& record,
                             actor::Actor& actor, Request& request, Sink& sink, random::Random& random,
                             StandingCue cue) {
    (void)sink;  // reached through the context, which observes each event first
    namespace e = world::controls::event;
    const auto emit = [&](const world::controls::Event& event) -> Result<bool> {
        MORVEK_TRY(context.emit(actor, event, random));
        return false;
    };
    switch (cue.variant()) {
        case StandingCue::Status:
        case 1: {
            const world::controls::StatusReport report{(cue.code & 0xFF) != 0, ((cue.code >> 8) & 0xFF) != 0,
                                                       ((cue.code >> 16) & 0xFF) != 0};
            MORVEK_TRY(context.status(actor, report, random));
            return false;
        }
        case StandingCue::Voice: return emit(e::Voice{cue.argument()});
        case StandingCue::Splash: return emit(e::Splash{cue.argument()});
        case StandingCue::DustTrail: return emit(e::DustTrail{});
        case StandingCue::Step:
            if (cue.argument() & 1) {
                if (!MORVEK_TRY(context.trigger_step(actor, parts, random))) return false;
            }
            return emit(e::SoundVolume{18, 42});
        case StandingCue::Jump: MORVEK_TRY(context.jump(actor, request, held, tables, random)); return false;
        case StandingCue::Attack: MORVEK_TRY(context.start_attack(actor, request, held, tables, random)); return false;
        case StandingCue::Item:
            MORVEK_TRY(context.item(actor, request, held, context.phase != 0, tables, random));
            return false;
        case StandingCue::LedgeGrab:
            return actor.enter_ledge(request, record, parts, tables,
                                     [&](actor::Actor& a, Request& r, uint16_t value, ledge::LedgeCue code) {
                                         return context.ledge_cue(a, r, value, code, random);
                                     });
        case StandingCue::Recover: MORVEK_TRY(context.recover(actor, request, held)); return false;
        case StandingCue::HiddenMission:
            record.story_triggered = true;
            return emit(e::HiddenMission{});
        case StandingCue::HiddenCarry:
            record.story_triggered = true;
            return emit(e::HiddenCarry{});
        default: return morvek_assets::fail("Unknown Morvek 2 standing cue");
    }
}

// The crouched action handler: carries out one code of the crouched body.
template <class Sink>
Status crouched_action(world::controls::Context<Sink>& context, const actor::Resources& tables, uint16_t held,
                       actor::Actor& actor, Request& request, Sink& sink, random::Random& random, CrouchCue cue) {
    (void)sink;
    namespace e = world::controls::event;
    switch (cue.variant) {
        case CrouchCue::RootSync: {
            const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
            const auto root = MORVEK_TRY(rig->root_position(actor, context.scene));
            actor.position.x = root.x;
            actor.position.z = root.z;
            return {};
        }
        case CrouchCue::Recover: return context.recover(actor, request, held);
        case CrouchCue::Attack: return context.start_attack(actor, request, held, tables, random);
        case CrouchCue::Carry: return context.carry(actor, request, random);
        case CrouchCue::Item: return context.item(actor, request, held, context.phase != 0, tables, random);
        case CrouchCue::Voice: return context.emit(actor, e::Voice{uint8_t(cue.argument)}, random);
        case CrouchCue::Sound: return context.emit(actor, e::Sound{uint8_t(cue.argument)}, random);
        case CrouchCue::Splash: return context.emit(actor, e::Splash{uint8_t(cue.argument)}, random);
        case CrouchCue::Pickup: return context.emit(actor, e::Pickup{size_t(cue.argument)}, random);
    }
    return morvek_assets::fail("Unknown Morvek 2 crouched cue");
}

}  // namespace morvek_core::morvek2::control::dispatch
