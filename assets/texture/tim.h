// TIM pictures, the console's image files: an identifier word, a flag word
// (texel depth in bits 0-1, a palette block in bit 3), then the palette block
// when there is one and the pixel block. Each block opens with its length
// (header included), where it goes in video memory and its size in 16-bit
// words and rows.
#pragma once

#include <cstdint>

#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_assets::texture::tim {

inline constexpr uint32_t kId = 0x10;
inline constexpr uint64_t kFirstBlock = 8;    // the offset of the first block
inline constexpr uint64_t kBlockHeader = 12;  // bytes before a block's data

struct Header {
    uint32_t id = 0;
    uint32_t flags = 0;

    // 0: 4-bit, 1: 8-bit, 2: 16-bit, 3: 24-bit texels.
    unsigned depth() const { return flags & 3; }
    bool has_palette() const { return (flags & 8) != 0; }
};

struct Block {
    ByteSpan bytes;  // the whole block, as long as its length field says
    uint16_t x = 0;  // in words
    uint16_t y = 0;
    uint16_t width = 0;  // in words
    uint16_t height = 0;
};

// The two words that open the file; the caller judges them.
Result<Header> header(ByteSpan tim);
// The block at `offset`, which must lie inside the file.
Result<Block> block(ByteSpan tim, uint64_t offset);

}  // namespace morvek_assets::texture::tim
