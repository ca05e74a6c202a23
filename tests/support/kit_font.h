// The kit's game font, the face of every text the game draws from the disc
// (the results and game-over screens, the pause panel): IMAGE/FONT.TIM as
// the disc holds it, a 4-bit sheet of cells three words (12 pixels) wide
// and 16 lines high, 16 to a row, and the advance widths the main
// executable gives each code.
#pragma once

#include <array>
#include <cstdint>

#include "assets/bytes.h"
#include "assets/font/font.h"
#include "tests/support/kit_face.h"

namespace morvek_test {

// Where the sheet lies in video memory (words, rows): a texture page of
// its own, clear of the kit's pictures; its palette below them.
inline constexpr uint16_t kKitFontX = 320;
inline constexpr uint16_t kKitFontY = 0;
inline constexpr uint16_t kKitFontPaletteY = 496;
// The advance of a space; a glyph advances by its ink and a gap.
inline constexpr uint8_t kKitFontSpace = 5;
inline constexpr uint8_t kKitFontGap = 1;

struct KitFont {
    morvek_assets::Bytes tim;
    std::array<uint8_t, morvek_assets::font::kWidthCount> widths{};
};

// A printable ASCII code's glyph of the kit's face (a narrow half-width
// one, about 7 pixels an advance, as the screens' layouts expect), its ink
// moved to the left: rows of 16 pixels, the most significant bit leftmost,
// and the ink's width (at most a cell's 12; 0 for a space or a code
// outside 0x21-0x7E, whose rows are blank).
struct KitGlyph {
    std::array<uint16_t, kKitFaceRows> rows{};
    int width = 0;
};
KitGlyph kit_glyph(char code);

// The printable ASCII codes drawn from the kit's face (ink moved to the
// cell's left); other codes are blank cells a space wide.
KitFont kit_font();

}  // namespace morvek_test
