// The virtual controller of one second-game actor: the buttons the player's
// controller or the enemy AI holds this frame and the short history of new
// presses in which the control code recognises commands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "assets/fields.h"
#include "assets/morvek2/commands.h"

namespace morvek_core::morvek2::input {

// New presses remembered, newest first.
inline constexpr size_t kHistory = 7;

struct Pad {
    uint16_t held = 0;      // buttons down this frame
    uint16_t previous = 0;  // `held` of the frame before
    int16_t time = 0;       // frames since the last new press
    std::array<uint16_t, kHistory> history{};  // 0 = empty

    MORVEK_FIELDS(held, previous, time, history)
    bool operator==(const Pad&) const = default;

    // Latches this frame's buttons: a new non-zero mask goes into the
    // history, eight frames without one forget it.
    void update(uint16_t buttons);
    // Writes the pattern of the first command with `id` into the pad, as if
    // pressed from its last entry to its first; the new `held`. A missing
    // command or an empty pattern changes nothing.
    uint16_t issue(std::span<const morvek_assets::morvek2::commands::Command> commands, int16_t id);
};

}  // namespace morvek_core::morvek2::input
