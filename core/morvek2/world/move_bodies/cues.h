// The control cues the world hands an actor's driver outside its state
// step: the hit, a ledge grab, recovery, splashes, voices, the drowning
// rumble and the player's item selection.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "assets/result.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/world/move_bodies/driver_definitions.h"
#include "core/morvek2/world/move_bodies/injury.h"

namespace morvek_core::morvek2::world::controls {

// A cue code: the kind in the low byte, a byte argument in bits 8 to 15,
// a 16-bit one in bits 16 to 31.
struct ControlCue {
    enum Kind : uint8_t {
        Hit = 0,
        Ledge = 1,
        Recover = 2,
        Splash = 3,
        Voice = 4,
        DrowningRumble = 5,
        SelectItem = 6,  // argument bit 0: backward
        SelectSound = 7,
    };

    uint32_t code = 0;

    static constexpr ControlCue of(Kind kind, uint8_t byte = 0, uint16_t word = 0) {
        return {uint32_t(kind) | uint32_t(byte) << 8 | uint32_t(word) << 16};
    }
    constexpr uint8_t kind() const { return uint8_t(code); }
    constexpr uint8_t byte() const { return uint8_t(code >> 8); }
    constexpr uint16_t word() const { return uint16_t(code >> 16); }
};

template <class Sink>
Status Driver<Sink>::cue(actor::Actor& actor, control::Request& request, control::ControlInput& input, uint32_t code,
                         const actor::Resources& tables) {
    constexpr uint8_t kSelectSound = 5;
    const ControlCue cue{code};
    switch (cue.kind()) {
        case ControlCue::Hit: return injury::hit(context, parts, random, actor, request, input, tables);
        case ControlCue::Ledge: MORVEK_TRY(ledge(actor, request, input, tables, true)); return {};
        case ControlCue::Recover: return context.recover(actor, request, input.held);
        case ControlCue::Splash: return context.emit(actor, event::Splash{cue.byte()}, random);
        case ControlCue::Voice: return context.emit(actor, event::Voice{cue.byte()}, random);
        case ControlCue::DrowningRumble:
            return context.emit(actor, event::DrowningRumble{int16_t(cue.word())}, random);
        case ControlCue::SelectItem: {
            const bool backward = (cue.byte() & 1) != 0;
            const bool player = context.index == context.player;
            context.controls.select_item(actor.inventory, backward, player);
            return {};
        }
        case ControlCue::SelectSound: return context.emit(actor, event::Sound{kSelectSound}, random);
        default: {
            char text[16];
            std::snprintf(text, sizeof text, "0x%X", unsigned(code));
            return morvek_assets::fail(std::string("Unknown Morvek 2 control cue: ") + text);
        }
    }
}

}  // namespace morvek_core::morvek2::world::controls
