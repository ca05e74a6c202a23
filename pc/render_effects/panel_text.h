// How far a line of the game's bitmap font advances the pen, for the screens
// that centre a line on the panel.
#pragma once

#include <cstddef>
#include <string_view>

namespace morvek_assets::font {
struct Font;
}

namespace morvek_pc::render_effects {

// The byte whose glyph is drawn: the curly apostrophe (0x92) as 0x27.
unsigned char drawn_code(unsigned char code);
// A drawn byte's place in the font's width table and glyph sheet rows: codes
// 32-191 at code - 32, 192-255 at code - 96, codes below 32 at the code.
size_t glyph_index(unsigned char code);
// The sum of the line's advance widths, in game pixels.
float advance(const morvek_assets::font::Font& font, std::string_view text);

}  // namespace morvek_pc::render_effects
