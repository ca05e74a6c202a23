// The stable names of the game's pictures. A face names a texture page, a
// palette and texture coordinates, never a picture; a region turns those
// into the rectangle of the uploaded image that holds them, and the texture
// identity hashes that rectangle as authored, before scrolling, so artwork
// made once keeps matching wherever the game loaded the picture. Every
// step feeding the identity is fixed bit for bit.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/texture/vram.h"

namespace morvek_pc::visuals::catalog {

using morvek_assets::texture::Vram;

// Ordered field by field, as unsigned 16-bit numbers.
struct Region {
    uint16_t page = 0;     // texture-page word AND 0x19F
    uint16_t palette = 0;  // 0 for 15-bit pages
    uint16_t u = 0;        // inside the page
    uint16_t v = 0;
    uint16_t width = 0;
    uint16_t height = 0;

    auto operator<=>(const Region&) const = default;

    // The smallest uploaded image (the later one among equals) of the same
    // depth and, below 15 bits, palette that covers the inclusive bounds
    // [u_min, v_min, u_max, v_max]; the bounds themselves when none does.
    static Region find(const Vram& vram, uint16_t page, uint16_t palette, std::array<uint16_t, 4> bounds);

    // RGBA8 of the rectangle, current or authored texels; no bytes for an
    // empty rectangle or one whose end passes 65535.
    std::vector<uint8_t> read_pixels(const Vram& vram, bool authored) const;
    std::vector<uint8_t> pixels(const Vram& vram) const { return read_pixels(vram, false); }
    // The offset of the scrolling image with exactly this rectangle.
    std::optional<std::array<uint16_t, 2>> scroll_offset(const Vram& vram) const;
    // Authored and rotated back by the scroll offset: what identities hash.
    std::vector<uint8_t> original_pixels(const Vram& vram) const;
};

// 32 lower-case hexadecimal digits: the first half of SHA-256 over the
// width and height (16-bit little-endian) and the bytes as given.
std::string image_id(std::array<uint16_t, 2> size, std::span<const uint8_t> pixels);

}  // namespace morvek_pc::visuals::catalog
