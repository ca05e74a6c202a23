/*
 * Builds a Font from two sources: the sheet image goes into video memory, while the widths and the
 * special glyph come from the main executable.
 */
#include "assets/font/font.h"

#include <algorithm>

#include "assets/executable.h"
#include "assets/font/glyph_table.h"

namespace morvek_assets::font {

Result<Font> Font::load(const AssetReader& assets, const executable::Executable& main, texture::Vram& vram) {
    const ByteSpan special = MORVEK_TRY(main.bytes(kSpecialGlyphAddress, 2 * japanese::kGlyphRows));
    Font font;
    const Bytes tim = MORVEK_TRY(assets.asset("IMAGE/FONT.TIM"));
    font.image = MORVEK_TRY(vram.upload_tim(tim));
    const ByteSpan widths = MORVEK_TRY(main.bytes(kWidthsAddress, kWidthCount));
    std::copy(widths.begin(), widths.end(), font.widths.begin());
    // Rows are big-endian words: row r starts at byte 2 * r.
    for (size_t r = 0; r < japanese::kGlyphRows; ++r) font.glyph[r] = load_u16_be(special.data() + 2 * r);
    return font;
}

}  // namespace morvek_assets::font
