// The console library's pseudo-random generator, exactly: a 32-bit linear
// congruential seed and a count of the steps taken since it was made. The
// asset builders that draw (the tile-mission stage) and the game share it.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_assets::random {

struct Random {
    static constexpr uint32_t kMultiplier = 1103515245u;
    static constexpr uint32_t kIncrement = 12345u;

    uint32_t seed = 0;
    uint64_t calls = 0;

    MORVEK_FIELDS(seed, calls)

    constexpr Random() = default;
    constexpr explicit Random(uint32_t initial) : seed(initial) {}
    bool operator==(const Random&) const = default;

    // One step; 0..32767 from the new seed's high half.
    constexpr int32_t next() {
        seed = seed * kMultiplier + kIncrement;
        ++calls;
        return int32_t((seed >> 16) & 0x7FFF);
    }

    // k steps at once: the same final state as k calls of next().
    constexpr void advance(uint64_t k) {
        // Compose the affine step x -> a·x + c with itself by squaring.
        uint32_t mul = 1, add = 0;
        uint32_t step_mul = kMultiplier, step_add = kIncrement;
        for (uint64_t n = k; n != 0; n >>= 1) {
            if (n & 1) {
                mul *= step_mul;
                add = add * step_mul + step_add;
            }
            step_add = step_add * step_mul + step_add;
            step_mul *= step_mul;
        }
        seed = seed * mul + add;
        calls += k;
    }
};

}  // namespace morvek_assets::random
