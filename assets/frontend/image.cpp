/*
 * Turns TIM files, archives of them and rectangles of video memory into pictures with one 16-bit
 * colour word per pixel. The parser reads the optional palette block first, because its size tells
 * where the pixel block starts, then expands the pixels; an archive repeats that per entry and
 * fails as a whole on one bad entry. Pictures sampled from video memory get neither palette nor
 * indices. Recolouring relies on the stored indices and keeps pixels[i] equal to
 * palette[indices[i]].
 */
#include "assets/frontend/image.h"

#include <algorithm>

#include "assets/format.h"
#include "assets/model/arc.h"
#include "assets/texture/tim.h"
#include "assets/texture/vram.h"

namespace morvek_assets::frontend {

Result<Image> Image::parse(ByteSpan tim) {
    const texture::tim::Header header = MORVEK_TRY(texture::tim::header(tim));
    if (header.id != texture::tim::kId) return fail("Invalid frontend TIM signature");
    const uint32_t mode = header.depth();
    // Mode 3 would pass the flag mask, so it is refused by itself; the code below then handles 0
    // (4-bit), 1 (8-bit) and 2 (16-bit).
    if (mode == 3 || (header.flags & ~uint32_t{0b1011}) != 0) return fail("Unsupported frontend TIM mode");

    // Stays empty without a palette block; a 4-bit or 8-bit picture then fails at its first pixel,
    // as no index is in range.
    ByteSpan palette_bytes;
    uint64_t pixel_block = texture::tim::kFirstBlock;
    if (header.has_palette()) {
        const texture::tim::Block palette = MORVEK_TRY(texture::tim::block(tim, texture::tim::kFirstBlock));
        palette_bytes = MORVEK_TRY(
            slice(palette.bytes, texture::tim::kBlockHeader, uint64_t{palette.width} * palette.height * 2));
        pixel_block = texture::tim::kFirstBlock + palette.bytes.size();
    }

    const texture::tim::Block block = MORVEK_TRY(texture::tim::block(tim, pixel_block));
    // Block widths count 16-bit units: 16 units are 64 pixels at 4 bits, 32 at 8 bits.
    const uint64_t per_unit = mode == 0 ? 4 : mode == 1 ? 2 : 1;
    const uint64_t width = uint64_t{block.width} * per_unit;
    const uint64_t height = block.height;
    if (width < 1 || width > 4096 || height < 1 || height > 512) return fail("Invalid frontend image dimensions");
    const uint64_t count = width * height;
    const uint64_t data_length = mode == 0 ? (count + 1) / 2 : mode == 1 ? count : count * 2;
    // Takes exactly the bytes the pixels need, so the loops below can index data without further
    // checks.
    const ByteSpan data = MORVEK_TRY(slice(block.bytes, texture::tim::kBlockHeader, data_length));

    Image image;
    image.width = size_t(width);
    image.height = size_t(height);
    image.palette.resize(palette_bytes.size() / 2);
    for (size_t i = 0; i < image.palette.size(); ++i) image.palette[i] = load_u16_le(palette_bytes.data() + 2 * i);
    image.pixels.resize(size_t(count));
    if (mode == 2) {
        for (size_t i = 0; i < count; ++i) image.pixels[i] = load_u16_le(data.data() + 2 * i);
        return image;
    }
    image.indices.resize(size_t(count));
    for (size_t i = 0; i < count; ++i) {
        // The low nibble is the left pixel: byte 0x52 gives index 2, then 5.
        const uint8_t index = mode == 1 ? data[i] : uint8_t((i % 2 == 0) ? (data[i / 2] & 0x0F) : (data[i / 2] >> 4));
        // An entry past the palette bytes (an odd last byte is no entry).
        if (index >= image.palette.size()) return u16_le(palette_bytes, uint64_t{index} * 2).take_error();
        image.indices[i] = index;
        image.pixels[i] = image.palette[index];
    }
    return image;
}

Result<std::vector<Image>> Image::archive(ByteSpan arc) {
    const uint16_t count = MORVEK_TRY(u16_le(arc, 0));
    std::vector<Image> images;
    images.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        const ByteSpan entry = MORVEK_TRY(model::arc_entry(arc, i));
        images.push_back(MORVEK_TRY(parse(entry)));
    }
    return images;
}

Result<Image> Image::from_vram(const texture::Vram& vram, const SpriteRect& sprite) {
    // The rectangle may come from a table of the disc.
    if (sprite.width > 4096 || sprite.height > 512) return fail("Invalid frontend image dimensions");
    std::vector<uint16_t> pixels(size_t(sprite.width) * sprite.height);
    // A zero width or height leaves no pixels, so the division by width never runs.
    for (size_t i = 0; i < pixels.size(); ++i) {
        const size_t x = i % sprite.width, y = i / sprite.width;
        pixels[i] = vram.texel(sprite.page, sprite.palette, uint16_t(sprite.u + x), uint16_t(sprite.v + y));
    }
    return from_pixels(sprite.width, sprite.height, std::move(pixels));
}

Result<Image> Image::from_pixels(size_t width, size_t height, std::vector<uint16_t> pixels) {
    size_t count = 0;
    // A wrapped product could otherwise equal a small pixel count and pass.
    if (__builtin_mul_overflow(width, height, &count) || count != pixels.size())
        return fail(format("Image of {} x {} pixels given {} colour words", width, height, pixels.size()));
    Image image;
    image.pixels = std::move(pixels);
    image.width = width;
    image.height = height;
    return image;
}

// Matches by index, not colour, so pixels of another entry with the same colour stay as they are.
// With no indices, only the palette entry changes.
void Image::recolor(size_t entry, uint16_t colour) {
    if (entry >= palette.size() || palette[entry] == colour) return;
    palette[entry] = colour;
    const size_t n = std::min(pixels.size(), indices.size());
    for (size_t i = 0; i < n; ++i)
        if (indices[i] == entry) pixels[i] = colour;
}

}  // namespace morvek_assets::frontend
