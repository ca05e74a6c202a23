// The second game's stage collision: the rule table of GAME.EXE that the
// collision logic reads by index, carried by value in save states and rewind
// frames.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"

namespace morvek_assets::morvek2::collision {

inline constexpr uint64_t kRulesSize = 128;
// A stored word of 0xFFFF marks an absent value.
inline constexpr uint16_t kAbsentValue = 0xFFFF;

struct Rules {
    std::array<std::optional<int16_t>, 16> optional_values{};
    std::array<std::array<int16_t, 2>, 16> pairs{};
    std::array<std::array<int16_t, 2>, 4> group_pairs{};
    std::array<std::array<bool, 4>, 4> flags{};

    MORVEK_FIELDS(optional_values, pairs, group_pairs, flags)
    bool operator==(const Rules&) const = default;

    // The 128 bytes at the edition's address of its verified GAME.EXE; every
    // block of 128 bytes is a table.
    static Result<Rules> load(const DiscInput& input);
};

}  // namespace morvek_assets::morvek2::collision
