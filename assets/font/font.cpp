#include "assets/font/font.h"

#include <algorithm>

#include "assets/executable.h"
#include "assets/font/glyph_table.h"

namespace morvek_assets::font {

Result<Font> Font::load(const AssetReader& assets, const executable::Executable& main, texture::Vram& vram) {
    const ByteSpan special = MORVEK_TRY(main.bytes(special_glyph_address, 2 * japanese::glyph_rows));
    Font font;
    const Bytes tim = MORVEK_TRY(assets.asset("IMAGE/FONT.TIM"));
    font.image = MORVEK_TRY(vram.upload_tim(tim));
    const ByteSpan widths = MORVEK_TRY(main.bytes(widths_address, width_count));
    std::copy(widths.begin(), widths.end(), font.widths.begin());
    for (size_t r = 0; r < japanese::glyph_rows; ++r) font.glyph[r] = load_u16_be(special.data() + 2 * r);
    return font;
}

}  // namespace morvek_assets::font
