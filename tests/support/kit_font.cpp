#include "tests/support/kit_font.h"

#include <algorithm>
#include <vector>

#include "assets/bytes.h"
#include "assets/font/glyph_table.h"
#include "tests/support/texture_files.h"

namespace morvek_test {

namespace {

namespace japanese = morvek_assets::font::japanese;

// The Shift_JIS code of the full-width form of each printable ASCII code
// from 0x21; the quotes, the hyphen and the tilde, which have none in the
// table, take the closest the table has.
constexpr std::array<uint16_t, 94> kFullWidth = {
    0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166, 0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C, 0x8144,
    0x815E, 0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256, 0x8257, 0x8258, 0x8146, 0x8147, 0x8183,
    0x8181, 0x8184, 0x8148, 0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266, 0x8267, 0x8268, 0x8269,
    0x826A, 0x826B, 0x826C, 0x826D, 0x826E, 0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276, 0x8277,
    0x8278, 0x8279, 0x816D, 0x815F, 0x816E, 0x814F, 0x8151, 0x814D, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286,
    0x8287, 0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F, 0x8290, 0x8291, 0x8292, 0x8293, 0x8294,
    0x8295, 0x8296, 0x8297, 0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8160};

constexpr int kCell = 12, kLines = 16, kColumns = 16;
constexpr int kCellWords = kCell / 4;

// The glyph rows of a code of the caption table, or none.
std::array<uint16_t, japanese::kGlyphRows> rows_of(uint16_t code) {
    const morvek_assets::ByteSpan table = japanese::glyph_table();
    size_t lo = 0, hi = japanese::kGlyphCount;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const uint8_t* e = table.data() + mid * japanese::kGlyphEntrySize;
        const uint16_t at = uint16_t(e[0] << 8 | e[1]);
        if (at < code) {
            lo = mid + 1;
        } else if (at > code) {
            hi = mid;
        } else {
            std::array<uint16_t, japanese::kGlyphRows> rows{};
            for (size_t r = 0; r < rows.size(); ++r) rows[r] = uint16_t(e[2 + 2 * r] << 8 | e[3 + 2 * r]);
            return rows;
        }
    }
    return {};
}

}  // namespace

KitGlyph kit_glyph(char code) {
    KitGlyph glyph;
    if (code <= 0x20 || code >= 0x7F) return glyph;
    const auto rows = rows_of(kFullWidth[size_t(code - 0x21)]);
    uint16_t ink = 0;
    for (const uint16_t r : rows) ink |= r;
    if (ink == 0) return glyph;
    // Columns counted from the left (the rows' top bit).
    int first = 0, last = 15;
    while (!(ink & (0x8000 >> first))) ++first;
    while (!(ink & (0x8000 >> last))) --last;
    last = std::min(last, first + kCell - 1);
    glyph.width = last - first + 1;
    const uint16_t kept = uint16_t(0xFFFF << (15 - (last - first)));
    for (size_t r = 0; r < rows.size(); ++r) glyph.rows[r] = uint16_t(uint16_t(rows[r] << first) & kept);
    return glyph;
}

KitFont kit_font() {
    KitFont font;
    // Codes 32 to 191 fill the first ten rows of cells, 192 to 255 the four
    // after; the widths table is indexed the same way.
    constexpr int kCells = int(morvek_assets::font::kWidthCount);
    const int words_wide = kColumns * kCellWords, height = kCells / kColumns * kLines;
    std::vector<uint16_t> words(size_t(words_wide * height), 0);
    for (int g = 0; g < kCells; ++g) {
        const int code = g < 160 ? g + 32 : g + 96;
        font.widths[size_t(g)] = kKitFontSpace;
        if (code >= 0x7F) continue;
        const KitGlyph glyph = kit_glyph(char(code));
        if (glyph.width == 0) continue;
        font.widths[size_t(g)] = uint8_t(glyph.width + kKitFontGap);
        const int cell_x = (code % kColumns) * kCellWords, cell_y = g / kColumns * kLines;
        for (size_t r = 0; r < glyph.rows.size(); ++r)
            for (int x = 0; x < glyph.width; ++x) {
                if (!(glyph.rows[r] & (0x8000 >> x))) continue;
                uint16_t& w = words[size_t((cell_y + int(r)) * words_wide + cell_x + x / 4)];
                w = uint16_t(w | 1u << (4 * (x % 4)));
            }
    }
    std::vector<uint16_t> palette(16, 0);
    palette[1] = 0x7FFF;  // white, tinted by each line's colour
    font.tim = tim(8, {TimBlock{.x = 0, .y = kKitFontPaletteY, .width = 16, .height = 1, .words = palette},
                       TimBlock{.x = kKitFontX,
                                .y = kKitFontY,
                                .width = uint16_t(words_wide),
                                .height = uint16_t(height),
                                .words = std::move(words)}});
    return font;
}

}  // namespace morvek_test
