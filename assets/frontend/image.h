// Front-end pictures (title, menus, mission screens) as 16-bit console colour
// words; palette pictures keep their palette and per-pixel indices so that
// palette entries can be recoloured later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_assets::texture {
struct Vram;
}

namespace morvek_assets::frontend {

// The fields of a console sprite that name a rectangle of video memory.
struct SpriteRect {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t page = 0;     // texture-page word
    uint16_t palette = 0;  // palette word
    uint8_t u = 0;
    uint8_t v = 0;
};

struct Image {
    // Row by row from the top left: red bits 0-4, green 5-9, blue 10-14, bit
    // 15 the semi-transparency flag.
    std::vector<uint16_t> pixels;
    // Palette pictures only: the palette block's entries in file order, and
    // the entry each pixel was drawn from.
    std::vector<uint16_t> palette;
    std::vector<uint8_t> indices;
    size_t width = 0;
    size_t height = 0;

    bool operator==(const Image&) const = default;

    // A TIM picture of 4-bit, 8-bit or 16-bit pixels, up to 4096 x 512.
    static Result<Image> parse(ByteSpan tim);
    // Every picture of a picture archive, in entry order.
    static Result<std::vector<Image>> archive(ByteSpan arc);
    // Colour words of a picture of that size; their count must be
    // width x height.
    static Result<Image> from_pixels(size_t width, size_t height, std::vector<uint16_t> pixels);
    // The colours textured drawing of the sprite would fetch, row by row; u
    // and v wrap inside the page. At most 4096 x 512, like any picture.
    static Result<Image> from_vram(const texture::Vram& vram, const SpriteRect& sprite);

    // Gives palette entry `entry` a new colour and repaints the pixels drawn
    // from it; nothing for an entry outside the palette or an unchanged
    // colour.
    void recolor(size_t entry, uint16_t colour);
};

}  // namespace morvek_assets::frontend
