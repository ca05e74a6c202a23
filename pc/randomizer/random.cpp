/*
 * Hashes a seed, a label and two numbers in one fixed byte layout, so equal inputs give equal
 * starting states.
 */
#include "pc/randomizer/random.h"

#include "assets/sha256.h"

namespace morvek_pc::randomizer::random {

namespace {

void append_u32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string message(std::string_view seed, uint32_t a, std::string_view label, uint32_t b) {
    std::string out;
    // 13 is the zero byte plus three four-byte numbers.
    out.reserve(kDomain.size() + 13 + seed.size() + label.size());
    out += kDomain;
    out.push_back('\0');
    append_u32(out, uint32_t(seed.size()));
    out += seed;
    append_u32(out, a);
    out += label;
    append_u32(out, b);
    return out;
}

Random Random::create(std::string_view seed, uint32_t a, std::string_view label, uint32_t b) {
    const morvek_assets::sha256::Digest d = morvek_assets::sha256::digest(message(seed, a, label, b));
    uint64_t state = 0;
    // Takes the first eight digest bytes, lowest first: 01 02 and six zeros give 0x0201.
    for (int i = 7; i >= 0; --i) state = (state << 8) | d[size_t(i)];
    return at(state);
}

}  // namespace morvek_pc::randomizer::random
