// The randomizer's stream of one decision: SHA-256 of the seed, a context
// number, a category label and an index starts a SplitMix64 generator, so no
// two decisions share a stream and changing one rule changes no other draw.
// A stream lives for its one decision and is never saved.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvek_pc::randomizer::random {

inline constexpr std::string_view kDomain = "Morvek randomizer v1";

// The bytes hashed for a stream: the domain, 0, the seed's byte length
// (u32 LE), the seed, a (u32 LE), the label, b (u32 LE).
std::string message(std::string_view seed, uint32_t a, std::string_view label, uint32_t b);

class Random {
public:
    // The stream of (seed, a, label, b).
    static Random create(std::string_view seed, uint32_t a, std::string_view label, uint32_t b);
    // A stream at a given state.
    static Random at(uint64_t state) {
        Random r;
        r.state_ = state;
        return r;
    }

    uint64_t state() const { return state_; }

    // The SplitMix64 step.
    uint64_t next() {
        state_ += 0x9E3779B97F4A7C15ull;
        uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in 0 to n - 1 (n at least 1): values below 2^64 mod n are
    // drawn again.
    uint64_t below(uint64_t n) {
        const uint64_t threshold = (0 - n) % n;
        for (;;) {
            const uint64_t z = next();
            if (z >= threshold) return z % n;
        }
    }
    // Uniform in min to max inclusive, the span taken modulo 2^16.
    uint16_t range(uint16_t min, uint16_t max) {
        const uint64_t span = uint16_t(max - min);
        const uint64_t offset = below(span + 1);
        return uint16_t(min + offset);
    }
    // Fisher-Yates from the end.
    template <class T>
    void shuffle(std::vector<T>& list) {
        for (size_t m = list.size(); m >= 2; --m) {
            const uint64_t j = below(m);
            std::swap(list[m - 1], list[j]);
        }
    }
    // One value's low 32 bits: the seed of a game's own generator.
    uint32_t seed32() { return uint32_t(next()); }
    // One value's low 12 bits: an angle of 0 to 4095 units.
    uint16_t angle() { return uint16_t(next() & 0xFFF); }

private:
    uint64_t state_ = 0;
};

}  // namespace morvek_pc::randomizer::random
