#include "pc/randomizer/config.h"

#include <algorithm>

namespace morvek_pc::randomizer::config {

bool Pool::admits(const Entry& entry) const {
    if (!groups.empty() && std::find(groups.begin(), groups.end(), entry.group) == groups.end()) return false;
    return bodies.empty() || std::find(bodies.begin(), bodies.end(), entry.identifier) != bodies.end();
}

uint64_t Document::random(uint32_t round, std::string_view label, uint64_t index) const {
    // FNV-1a over the seed, the round, the label and the index.
    uint64_t h = 0xCBF29CE484222325ull;
    const auto mix = [&h](uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            h ^= (value >> (8 * i)) & 0xFF;
            h *= 0x100000001B3ull;
        }
    };
    mix(seed, 8);
    mix(round, 4);
    for (char c : label) mix(uint8_t(c), 1);
    mix(index, 8);
    return h;
}

}  // namespace morvek_pc::randomizer::config
