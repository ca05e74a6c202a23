// Reproducible filler bytes for synthetic files and images.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/bytes.h"

namespace morvek_test {

// Bytes from a linear congruential generator; the same seed gives the same
// bytes on every run and machine.
inline morvek_assets::Bytes pattern_bytes(size_t n, uint32_t seed) {
    morvek_assets::Bytes out(n);
    for (auto& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    return out;
}

}  // namespace morvek_test
