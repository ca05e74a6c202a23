// The tables of GAME.EXE that drive the second game's native camera: set-ups
// of fixed-point vectors, mode numbers, integer triples and a few vectors and
// pairs. Read at the Japanese edition's addresses only; they travel in every
// second-game save state.
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"

namespace morvek_assets::morvek2::camera {

using Short3 = morvek_assets::model::Short3;

// A mode indexes the 22 entries of the first set-up table.
inline constexpr int16_t kModeCount = 22;

inline constexpr uint32_t kFirstSetups = 0x80084028;
inline constexpr uint32_t kModeSlots = 0x800845A8;
inline constexpr uint32_t kSecondSetups = 0x8008463C;
inline constexpr uint32_t kTriples = 0x800849BC;
inline constexpr uint32_t kFirstValues = 0x80084B0C;
inline constexpr uint32_t kSecondValues = 0x80084B1C;
inline constexpr uint32_t kFirstVector = 0x8008E9A8;
inline constexpr uint32_t kSecondVector = 0x8008E9B0;
inline constexpr uint32_t kPairs = 0x80013060;

// A set-up slot holds four vectors 8 bytes apart; a mode slot a mode and two
// bytes not read; a triple slot three i32 and four bytes not read.
inline constexpr uint32_t kSetupSlotSize = 32;
inline constexpr uint32_t kModeSlotSize = 4;
inline constexpr uint32_t kTripleSlotSize = 16;

// Near look, far look, near eye and far eye point of one framing.
using Setup = std::array<Short3, 4>;

// A step limiter's starting values as the tables store them.
struct Limiter {
    int16_t shift = 0;
    int16_t acceleration = 0;
    int16_t speed = 0;
    std::array<int16_t, 3> before{};
    bool operator==(const Limiter&) const = default;
};

struct Tables {
    std::array<std::array<Setup, 2>, 22> first_setups{};
    std::array<int16_t, 5> leading_modes{};
    std::array<int16_t, 32> modes{};
    std::array<std::array<Setup, 4>, 7> second_setups{};
    std::array<std::array<int32_t, 3>, 21> triples{};
    std::array<int16_t, 6> first_values{};
    std::array<int16_t, 6> second_values{};
    Short3 first_vector{};
    Short3 second_vector{};
    std::array<std::array<int16_t, 2>, 16> pairs{};

    MORVEK_FIELDS(first_setups, leading_modes, modes, second_setups, triples, first_values, second_values, first_vector,
                  second_vector, pairs)
    bool operator==(const Tables&) const = default;

    // The camera reads the tables through these names only. The stored
    // `modes` are the modes by Ready action, not the set-ups: the set-ups by
    // mode are `first_setups`.

    // The framing of each mode, two variants each.
    const std::array<std::array<Setup, 2>, 22>& mode_setups() const { return first_setups; }
    // The mode of each idle action, by the action's low nibble.
    const std::array<int16_t, 5>& idle_modes() const { return leading_modes; }
    // The mode of each Ready action, by its low five bits.
    const std::array<int16_t, 32>& action_modes() const { return modes; }
    // Four framings around each of the seven stealth actions.
    const std::array<std::array<Setup, 4>, 7>& stealth() const { return second_setups; }
    // Where the stealth framing centres for an action (below 7) and hero
    // (below 3).
    const std::array<int32_t, 3>& stealth_offset(size_t entry, size_t hero) const { return triples[3 * entry + hero]; }
    Limiter look_limiter() const { return limiter(first_values); }
    Limiter eye_limiter() const { return limiter(second_values); }
    // The two offsets the wall camera probes beside the actor.
    std::array<Short3, 2> wall_probes() const { return {first_vector, second_vector}; }
    // The (x, z) push away from the walls of a blocked-sides mask.
    const std::array<int16_t, 2>& wall_push(size_t mask) const { return pairs[mask & 15]; }

    // Verifies GAME.EXE; "Native Morvek 2 camera requires the Japanese disc"
    // for the European one; "Invalid Morvek 2 camera mode" at the first mode
    // of 22 or more.
    static Result<Tables> load(const DiscInput& input);
    // Decoded tables hold to the same mode bound, since a mode indexes the
    // set-up table.
    Status validate() const;

private:
    static Limiter limiter(const std::array<int16_t, 6>& words) {
        return {words[0], words[1], words[2], {words[3], words[4], words[5]}};
    }
};

}  // namespace morvek_assets::morvek2::camera
