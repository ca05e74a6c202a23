// Which way an actor flat against a wall pushes.
#pragma once

#include <cstdint>
#include <optional>

namespace morvek_core::actor::movement::wall {

// The first direction button held, in the order up 0x1000, right 0x2000,
// down 0x4000, left 0x8000, as 0 to 3; the pad word's other bits do not
// count.
constexpr std::optional<uint8_t> direction(uint16_t pad) {
    for (uint8_t d = 0; d < 4; ++d)
        if (pad & (0x1000u << d)) return d;
    return std::nullopt;
}

}  // namespace morvek_core::actor::movement::wall
