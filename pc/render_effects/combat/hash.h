// The effect hash behind every random-looking variation of the combat
// effects: each value is a function of a seed taken from the frame's inputs,
// so identical inputs paint identical patches. 32-bit wrapping arithmetic.
#pragma once

#include <cstdint>

namespace morvek_pc::render_effects::combat {

inline constexpr uint32_t kHashC = 0x45D9F3Bu;

constexpr uint32_t hash(uint32_t x) { return (x ^ (x >> 16)) * kHashC; }

// A value in [0, 1].
constexpr float random(uint32_t x) {
    const uint32_t h = hash(x);
    return float((h & 0xFFFFu) ^ (h >> 16)) / 65535.0f;
}

}  // namespace morvek_pc::render_effects::combat
