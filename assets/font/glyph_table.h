// The built-in glyphs of Japanese captions: one entry for every character of
// JIS X 0208, sorted by Shift_JIS code. Generated at build time from the
// Shinonome 16-dot gothic font.
#pragma once

#include <cstddef>

#include "assets/bytes.h"

namespace morvek_assets::font::japanese {

inline constexpr size_t kGlyphCount = 6879;
// The code's two Shift_JIS bytes (first byte first), then 15 rows of 16
// pixels as big-endian words, most significant bit leftmost.
inline constexpr size_t kGlyphEntrySize = 32;
inline constexpr size_t kGlyphRows = 15;

// kGlyphCount entries of kGlyphEntrySize bytes.
ByteSpan glyph_table();

}  // namespace morvek_assets::font::japanese
