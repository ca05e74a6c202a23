// Pad input of the main game: the virtual controller through which the
// player or the AI drives every actor, and what the circle button does in
// gameplay, a setting the enemy controller's record carries.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "assets/fields.h"

namespace morvek_assets::executable {
struct Command;
}

namespace morvek_core::input {

using morvek_assets::executable::Command;

// Stored as its index; written in JSON as its name.
enum class CircleAction : uint8_t { Moveset, Crouch, Guard };
MORVEK_ENUM_NAMES(CircleAction, "Moveset", "Crouch", "Guard")

// The value `step` places further along Moveset, Crouch, Guard, wrapping
// both ways.
CircleAction cycle(CircleAction value, int32_t step);

// One actor's virtual controller; every field starts at 0.
struct Pad {
    uint16_t held = 0;      // the word latched this update
    uint16_t previous = 0;  // the word latched one update earlier
    uint16_t trigger = 0;   // newly down this update
    int16_t time = 0;       // updates since the last new press; -2 or below swallows input
    std::array<uint16_t, 4> stream{};  // last distinct presses, newest first; 0 is a break
    uint32_t hold_counter = 0;  // the AI controller's held-button timer: mask high, updates low

    MORVEK_FIELDS(held, previous, trigger, time, stream, hold_counter)
    bool operator==(const Pad&) const = default;

    // Latches this update's word. A press six or more updates after the last
    // one first leaves a break in the stream, so no command spans the pause.
    void update(uint16_t word);
    // The empty word of an actor that cannot act (hurt or dead): the clock
    // runs without the lock-out and the stream stays.
    void update_released();
    // The action of the first command, in table order, whose buttons (newest
    // first) the stream shows; the stream then moves one place with a break
    // at the front, so one press cannot fire twice. 0 and no change when
    // nothing matches.
    uint16_t consume(std::span<const Command> commands);
    // Primes the stream with the older presses of the first command with this
    // action and answers its newest button, which the caller then latches;
    // 0 and no change when no command has the action.
    uint16_t issue(std::span<const Command> commands, uint16_t action);
};

}  // namespace morvek_core::input
