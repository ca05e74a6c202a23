/*
 * Turns the kit's face into a 4-bit font sheet and its advance table. kit_glyph trims a bitmap to
 * its ink and reports the width; kit_font packs that ink into a grid of cells and derives the
 * advance from the same width, so picture and spacing agree. Sheet and palette leave together as
 * one TIM.
 */
#include "tests/support/kit_font.h"

#include <algorithm>
#include <vector>

#include "assets/bytes.h"
#include "tests/support/kit_face.h"
#include "tests/support/texture_files.h"

namespace morvek_test {

namespace {

constexpr int kCell = 12, kLines = 16, kColumns = 16;
constexpr int kCellWords = kCell / 4;

}  // namespace

KitGlyph kit_glyph(char code) {
    KitGlyph glyph;
    if (code <= 0x20 || code >= 0x7F) return glyph;
    const auto rows = kit_face(code);
    uint16_t ink = 0;
    for (const uint16_t r : rows) ink |= r;
    // The scans below stop only at a set bit, so a blank glyph has to leave here.
    if (ink == 0) return glyph;
    // Columns counted from the left (the rows' top bit).
    int first = 0, last = 15;
    while (!(ink & (0x8000 >> first))) ++first;
    while (!(ink & (0x8000 >> last))) --last;
    last = std::min(last, first + kCell - 1);
    glyph.width = last - first + 1;
    // Ink in columns 4 to 9 gives width 6 and mask 0xFC00; the mask matters when ink wider than a
    // cell was cut at its right.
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
                // A word's leftmost pixel sits in its lowest four bits: x = 5 sets bit 4 of the
                // cell's second word, giving palette index 1.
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
