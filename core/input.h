// Pad input of the main game: the virtual controller through which the
// player or the AI drives every actor, and what the circle button does in
// gameplay, a setting the enemy controller's record carries.
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::input {

// Stored as its index; written in JSON as its name.
enum class CircleAction : uint8_t { Moveset, Crouch, Guard };
MORVEK_ENUM_NAMES(CircleAction, "Moveset", "Crouch", "Guard")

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
};

}  // namespace morvek_core::input
