// Writers of TIM pictures and TPD picture packs.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "assets/texture/tim.h"
#include "assets/texture/vram.h"
#include "tests/support/asset_bytes.h"

namespace morvek_test {

struct TimBlock {
    uint16_t x = 0;  // in words
    uint16_t y = 0;  // in rows
    uint16_t width = 0;   // in words
    uint16_t height = 0;  // in rows
    // Row by row; when empty, word i of the block is `fill + i`.
    std::vector<uint16_t> words{};
    uint16_t fill = 0;
    // The block's data bytes as given, in place of the words (of any length,
    // for blocks that do not hold what their size says).
    std::optional<Bytes> data{};
    // The block length field; by default 12 + the data.
    std::optional<uint32_t> length{};
};

// A TIM of the given flag word (depth in bits 0-1, bit 3 for a palette
// block) holding the blocks in order.
Bytes tim(uint32_t flags, const std::vector<TimBlock>& blocks,
          uint32_t identifier = morvek_assets::texture::tim::kId);

// The words a block writes, row by row (without `data`).
std::vector<uint16_t> block_words(const TimBlock& block);

// 16-bit words as little-endian bytes.
Bytes word_bytes(const std::vector<uint16_t>& words);

// The image table followed by the TIMs back to back.
Bytes tpd(const std::vector<Bytes>& tims);

// A texture memory with each block uploaded as a 16-bit TIM, in order:
//
//     auto vram = vram_with({{.x = 64, .y = 0, .width = 16, .height = 16, .fill = 0x1234}});
morvek_assets::texture::Vram vram_with(const std::vector<TimBlock>& blocks);
// A texture memory whose every word differs from its neighbours and from
// the words 64 rows away: word (x, y) = (x + 1024 y) ^ (0x9E3 y), mod 2^16.
morvek_assets::texture::Vram patterned_vram();

}  // namespace morvek_test
