/*
 * Decodes one small TIM into a rectangle of 16-bit words and later copies that rectangle over an
 * atlas image. The parser adds the origin once and checks the result against the atlas, so the
 * stored position is final. Applying checks the public fields again and leaves the image untouched
 * when they do not fit.
 */
#include "assets/morvek2/story/faces.h"

#include <algorithm>

namespace morvek_assets::morvek2::story::faces {

namespace {

namespace texture = morvek_assets::texture;

constexpr uint64_t kBlocksAt = 8;

}  // namespace

Result<Patch> Patch::parse(ByteSpan tim, std::array<uint16_t, 2> origin) {
    if (MORVEK_TRY(u32_le(tim, 0)) != kSignature) return fail("Invalid Morvek 2 facial texture");
    const uint32_t flags = MORVEK_TRY(u32_le(tim, 4));
    uint64_t block = kBlocksAt;
    // The block's first word is its length, that word included: a length of 44 moves `block` from
    // 8 to 52. The palette itself is not read.
    if (flags & kPaletteFlag) block += MORVEK_TRY(u32_le(tim, block));
    Patch patch;
    const uint32_t x = MORVEK_TRY(u16_le(tim, block + 4));
    const uint32_t y = MORVEK_TRY(u16_le(tim, block + 6));
    patch.width = MORVEK_TRY(u16_le(tim, block + 8));
    patch.height = MORVEK_TRY(u16_le(tim, block + 10));
    const uint64_t count = uint64_t(patch.width) * patch.height;
    const ByteSpan texels = MORVEK_TRY(slice(tim, block + 12, 2 * count));
    // Summed in 32 bits: 65535 + 10 stays 65545 and fails the check below instead of wrapping to
    // 9.
    const uint32_t left = x + origin[0], top = y + origin[1];
    if (left + patch.width > texture::kVramWidth || top + patch.height > texture::kVramHeight) {
        return fail("Morvek 2 facial texture outside atlas");
    }
    patch.x = uint16_t(left);
    patch.y = uint16_t(top);
    patch.pixels.resize(count);
    for (uint64_t i = 0; i < count; ++i) patch.pixels[i] = load_u16_le(&texels[2 * i]);
    return patch;
}

void Patch::apply(texture::Vram& vram) const {
    const bool fits = pixels.size() == size_t(width) * height && size_t(x) + width <= texture::kVramWidth &&
                      size_t(y) + height <= texture::kVramHeight && vram.pixels.size() == texture::kVramWords;
    if (!fits) return;  // only a parsed patch is applied
    const std::span<uint16_t> words = vram.pixels.rows(y, height);
    for (size_t row = 0; row < height; ++row) {
        const auto from = pixels.begin() + ptrdiff_t(row * width);
        // Counted from the image's first row: with x = 640 and y = 2, row 1 starts at word 3 ×
        // 1024 + 640 = 3712.
        std::copy(from, from + width, words.begin() + ptrdiff_t((y + row) * texture::kVramWidth + x));
    }
    ++vram.revision;
}

}  // namespace morvek_assets::morvek2::story::faces
