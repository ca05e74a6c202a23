/*
 * Turns picture blocks into the bytes of TIM and TPD files and into filled texture memories.
 * Everything rests on tim(): tpd() packs files like those it makes, and vram_with() wraps each
 * block in one and passes it to upload_tim().
 */
#include "tests/support/texture_files.h"

#include <gtest/gtest.h>

#include "assets/bytes.h"
#include "assets/texture/vram.h"

namespace morvek_test {

std::vector<uint16_t> block_words(const TimBlock& block) {
    if (!block.words.empty()) return block.words;
    std::vector<uint16_t> words(size_t(block.width) * block.height);
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(block.fill + i);
    return words;
}

// Sized once and written in place: the kits' pictures hold millions of
// words, and a call per word was a large part of building a kit.
Bytes word_bytes(const std::vector<uint16_t>& words) {
    Bytes out(words.size() * 2);
    uint8_t* at = out.data();
    for (const uint16_t w : words) {
        morvek_assets::store_u16_le(at, w);
        at += 2;
    }
    return out;
}

Bytes tim(uint32_t flags, const std::vector<TimBlock>& blocks, uint32_t identifier) {
    Bytes out;
    push_u32(out, identifier);
    push_u32(out, flags);
    for (const TimBlock& block : blocks) {
        const Bytes data = block.data ? *block.data : word_bytes(block_words(block));
        // The 12 counts this field and the four 16-bit ones after it: a block of 4 x 2 words has
        // 16 data bytes and length 28.
        push_u32(out, block.length.value_or(static_cast<uint32_t>(12 + data.size())));
        push_u16(out, block.x);
        push_u16(out, block.y);
        push_u16(out, block.width);
        push_u16(out, block.height);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

Bytes tpd(const std::vector<Bytes>& tims) {
    Bytes out;
    push_u32(out, morvek_assets::texture::kTpdSignature);
    push_u32(out, static_cast<uint32_t>(tims.size()));
    // The whole table is reserved first, so each offset can be read off the growing file. Offsets
    // count from byte 8: with two TIMs, the first 20 bytes long, the entries are 8 and 28.
    out.resize(8 + 4 * tims.size());
    for (size_t i = 0; i < tims.size(); ++i) {
        put_u32(out, 8 + 4 * i, static_cast<uint32_t>(out.size() - 8));
        out.insert(out.end(), tims[i].begin(), tims[i].end());
    }
    return out;
}

morvek_assets::texture::Vram vram_with(const std::vector<TimBlock>& blocks) {
    morvek_assets::texture::Vram vram;
    for (const auto& block : blocks) {
        const auto uploaded = vram.upload_tim(tim(2, {block}));
        EXPECT_TRUE(uploaded.ok()) << uploaded.error();
    }
    return vram;
}

morvek_assets::texture::Vram patterned_vram() {
    TimBlock block{.x = 0, .y = 0, .width = 1024, .height = 512};
    block.words.resize(size_t(1024) * 512);
    // Rows 64 apart agree in x + 1024 y mod 2^16, so the second term has to separate them: word
    // (0, 0) is 0 and word (0, 64) is 0x78C0.
    for (uint32_t y = 0; y < 512; ++y)
        for (uint32_t x = 0; x < 1024; ++x) block.words[size_t(y) * 1024 + x] = uint16_t((x + 1024 * y) ^ (0x9E3 * y));
    return vram_with({block});
}

}  // namespace morvek_test
