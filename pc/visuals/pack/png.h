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

}  // namespace morvek_pc::visuals::pack
