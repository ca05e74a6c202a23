// Every picture that enters from outside the disc arrives as PNG: one
// decoder turns it into the RGBA8 image every later step expects.
#pragma once

#include <cstdint>
#include <span>

#include "assets/result.h"
#include "pc/visuals/pixels.h"

namespace morvek_pc::visuals::pack {

// Palettes and low bit depths expanded, transparency chunks to alpha, 16-bit
// samples cut to their high byte, no gamma applied. Each side 1 to 2,048,
// checked from the header before any pixel is decoded. Fails with the
// decoder's own message; no partial image comes back.
morvek_assets::Result<pixels::Image> decode_png(std::span<const uint8_t> bytes);

// What a PNG's header tells without a pixel decoded: the image's sides,
// refused as `decode_png` refuses them. Every chunk before the image data
// is read and checked as `decode_png` reads it, with the same messages;
// only a fault in the image data itself waits for the decode.
struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
};
morvek_assets::Result<Header> read_png_header(std::span<const uint8_t> bytes);

}  // namespace morvek_pc::visuals::pack
