// Writers of TIM pictures and TPD picture packs.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/asset_bytes.h"

namespace morvek_test {

struct TimRect {
    uint16_t x = 0;  // in words
    uint16_t y = 0;  // in rows
    uint16_t width = 0;   // in words
    uint16_t height = 0;  // in rows
    // Row by row; when empty, word i of the block is `fill + i`.
    std::vector<uint16_t> words;
    uint16_t fill = 0;
};

// A TIM of the given flag word (depth in bits 0-1, bit 3 for a palette
// block) holding the blocks in order, each with its true length.
Bytes tim(uint32_t flags, const std::vector<TimRect>& blocks);

// The words a block writes, row by row.
std::vector<uint16_t> block_words(const TimRect& block);

// The image table followed by the TIMs back to back.
Bytes tpd(const std::vector<Bytes>& tims);

}  // namespace morvek_test
