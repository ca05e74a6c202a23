// The face of the kit's game font: the printable ASCII glyphs of a
// half-width 14-dot bitmap font, converted at build time (cmake/
// glyph_table.py --ascii).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace morvek_test {

inline constexpr size_t kKitFaceCodes = 94;  // 0x21 to 0x7E
inline constexpr size_t kKitFaceRows = 15;

// The glyph of a code from 0x21 to 0x7E: rows of 16 pixels, the most
// significant bit leftmost, the cell's top row first.
std::span<const uint16_t, kKitFaceRows> kit_face(char code);

}  // namespace morvek_test
