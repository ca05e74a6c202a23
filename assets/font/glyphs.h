// Where a byte of the game's text finds its glyph in the font's sheet and
// its advance in the width table: one rule for every screen, caption and
// export that draws the bitmap font.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvek_assets::font {

// The byte whose glyph is drawn: the typographic apostrophe (0x92) draws
// the plain one (0x27).
constexpr uint8_t drawn_code(uint8_t code) { return code == 0x92 ? uint8_t(0x27) : code; }

// A drawn byte's place in the width table and in the glyph sheet's rows:
// codes 32-191 at code - 32, 192-255 at code - 96, codes below 32 at the
// code itself.
constexpr size_t glyph_index(uint8_t code) {
    if (code < 32) return code;
    if (code < 192) return size_t(code) - 32;
    return size_t(code) - 96;
}

// The sum of the advance widths of a line's bytes, in game pixels;
// `widths` is a font's width table.
template <class Widths, class Text>
float advance(const Widths& widths, const Text& text) {
    float width = 0;
    for (const auto ch : text) width += float(widths[glyph_index(drawn_code(uint8_t(ch)))]);
    return width;
}

}  // namespace morvek_assets::font
