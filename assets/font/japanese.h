// Japanese caption lines, which the game's own font cannot show: drawn as
// 16 x 15 glyphs of the built-in JIS X 0208 table into a 256 x 16 strip of
// video memory (x 768-1023, y 496-511), one line at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "assets/bytes.h"
#include "assets/texture/vram.h"

namespace morvek_assets::font::japanese {

using GlyphRows = std::array<uint16_t, 15>;  // bit 15 is the leftmost pixel

inline constexpr uint16_t kTransparent = 0x0000;
inline constexpr uint16_t kWhite = 0x7FFF;
inline constexpr uint16_t kShade = 0x1CE7;

inline constexpr unsigned kStripX = 768;
inline constexpr unsigned kStripY = 496;
inline constexpr unsigned kStripWidth = 256;
inline constexpr unsigned kStripHeight = 16;
inline constexpr size_t kMaxGlyphs = 16;

// The table's rows for a Shift_JIS code (first byte high), or none.
std::optional<GlyphRows> glyph(uint16_t code);

// Whether a text is drawn as a Japanese line: at least 3 bytes, the first
// and the third with the top bit set.
bool is_japanese_line(ByteSpan text);

// The strip's texels, row by row.
using Strip = std::array<uint16_t, kStripWidth * kStripHeight>;

// Clears the strip and draws the line's first 16 characters, 0x81 0x99 as
// `special`, skipping codes the table lacks. None, with the strip untouched,
// when the text is not a Japanese line; else the number of glyphs drawn.
std::optional<size_t> draw_line(ByteSpan text, const GlyphRows& special, Strip& strip);

// Draws a Japanese line into the caption strip of video memory and returns
// the picture that shows it (the 15-bit page at x 768, y 256; v 240); none,
// with nothing drawn, for any other text. The strip holds one line at a time.
std::optional<texture::Image> caption(ByteSpan text, const GlyphRows& special, texture::Vram& vram);

}  // namespace morvek_assets::font::japanese
