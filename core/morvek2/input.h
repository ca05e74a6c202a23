// The virtual controller of one second-game actor: the buttons the player's
// controller or the enemy AI holds this frame and the short history of new
// presses in which the control code recognises commands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "assets/fields.h"
#include "assets/morvek2/commands.h"

namespace morvek_core::morvek2::input {

// New presses remembered, newest first.
inline constexpr size_t kHistory = 7;

// The pad word's buttons, in the PlayStation controller's layout.
inline constexpr uint16_t kSelect = 0x0001;
inline constexpr uint16_t kStart = 0x0008;
inline constexpr uint16_t kUp = 0x0010;
inline constexpr uint16_t kRight = 0x0020;
inline constexpr uint16_t kDown = 0x0040;
inline constexpr uint16_t kLeft = 0x0080;
inline constexpr uint16_t kL2 = 0x0100;
inline constexpr uint16_t kR2 = 0x0200;
inline constexpr uint16_t kL1 = 0x0400;
inline constexpr uint16_t kR1 = 0x0800;
inline constexpr uint16_t kTriangle = 0x1000;
inline constexpr uint16_t kCircle = 0x2000;
inline constexpr uint16_t kCross = 0x4000;
inline constexpr uint16_t kSquare = 0x8000;
inline constexpr uint16_t kDirections = kUp | kRight | kDown | kLeft;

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
    // The code of the first command of the table, in its order, whose
    // sequence of at most seven masks stands at the start of `history`; the
    // newest entry is then cleared, so one press never matches twice. -1
    // while nothing new is pending or nothing matches: a plain number, as an
    // optional returned from several paths is put together in memory and
    // read back whole, which stalls every standing actor's frame.
    int32_t consume(std::span<const morvek_assets::morvek2::commands::Command> commands);
};

}  // namespace morvek_core::morvek2::input
