#include "pc/randomizer/config.h"

namespace morvek_pc::randomizer::config {

morvek_assets::script::Language game_language(Language language) {
    switch (language) {
        case Language::English: return morvek_assets::script::Language::English;
        case Language::French: return morvek_assets::script::Language::French;
        case Language::Italian: return morvek_assets::script::Language::Italian;
        case Language::Japanese: break;
    }
    return morvek_assets::script::Language::Japanese;
}

bool Pool::admits(const Entry& entry) const {
    return groups.contains(entry.group) && !blocked.contains(entry.identifier);
}

uint64_t Document::random(uint32_t round, std::string_view label, uint64_t index) const {
    // FNV-1a over the seed's bytes, the round, the label and the index.
    uint64_t h = 0xCBF29CE484222325ull;
    const auto mix = [&h](uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            h ^= (value >> (8 * i)) & 0xFF;
            h *= 0x100000001B3ull;
        }
    };
    for (char c : seed) mix(uint8_t(c), 1);
    mix(round, 4);
    for (char c : label) mix(uint8_t(c), 1);
    mix(index, 8);
    return h;
}

}  // namespace morvek_pc::randomizer::config
