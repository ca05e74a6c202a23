// Builds TIM pictures and ARC picture archives for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace morvek_test {

struct TimBlock {
    uint16_t x = 0, y = 0;
    uint16_t width = 0;   // in 16-bit units
    uint16_t height = 0;
    std::vector<uint8_t> data{};
    // The block length field; by default 12 + the data.
    std::optional<uint32_t> length{};
};

inline void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// 16-bit words as little-endian bytes.
inline std::vector<uint8_t> words(const std::vector<uint16_t>& w) {
    std::vector<uint8_t> out;
    for (uint16_t v : w) put_u16(out, v);
    return out;
}

inline void put_block(std::vector<uint8_t>& out, const TimBlock& b) {
    put_u32(out, b.length.value_or(uint32_t(12 + b.data.size())));
    put_u16(out, b.x);
    put_u16(out, b.y);
    put_u16(out, b.width);
    put_u16(out, b.height);
    out.insert(out.end(), b.data.begin(), b.data.end());
}

// Identifier 16, the flags, then the palette block (when given) and the
// pixel block. Set flag bit 3 yourself when a palette block is given.
inline std::vector<uint8_t> tim_file(uint32_t flags, const std::optional<TimBlock>& palette, const TimBlock& pixels,
                                     uint32_t identifier = 16) {
    std::vector<uint8_t> out;
    put_u32(out, identifier);
    put_u32(out, flags);
    if (palette) put_block(out, *palette);
    put_block(out, pixels);
    return out;
}

// An ARC archive: entry count, 0, one offset per entry counted from byte 4.
inline std::vector<uint8_t> arc_file(const std::vector<std::vector<uint8_t>>& entries) {
    std::vector<uint8_t> out;
    put_u16(out, uint16_t(entries.size()));
    put_u16(out, 0);
    uint32_t at = uint32_t(4 * entries.size());
    for (const auto& e : entries) {
        put_u32(out, at);
        at += uint32_t(e.size());
    }
    for (const auto& e : entries) out.insert(out.end(), e.begin(), e.end());
    return out;
}

}  // namespace morvek_test
