// The move control's interface as the world update calls it, and the codes
// the standing body hands to its action handler. A body decides; its
// handler carries out: emits events and starts jumps, attacks, item uses
// and recoveries.
#pragma once

#include <concepts>
#include <cstdint>

#include "assets/result.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/control/request.h"
#include "core/morvek2/world/controls/context.h"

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

// The standing action handler: carries out one code of the standing body
// with the update's `held` word and the standing record; the grab flag for
// LedgeGrab, false for every other code. Its actions are not built yet: it
// does nothing and succeeds.
template <class Sink>
Result<bool> standing_action(world::controls::Context<Sink>& context, world::controls::Parts& parts,
                             const actor::Resources& tables, uint16_t held, world::controls::Standing& record,
                             actor::Actor& actor, Request& request, Sink& sink, StandingCue cue) {
    (void)context, (void)parts, (void)tables, (void)held, (void)record, (void)actor, (void)request, (void)sink,
        (void)cue;
    return false;
}

}  // namespace morvek_core::morvek2::control::dispatch
