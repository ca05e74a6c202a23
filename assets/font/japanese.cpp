/*
 * Turns a Shift_JIS caption into pixels: each two-byte code is found by binary search in the
 * built-in table, rendered into a cell with a dark outline and packed into a strip, which is then
 * copied into video memory. Text that fails the line test stops before the strip or video memory
 * is written.
 */
#include "assets/font/japanese.h"

#include "assets/font/glyph_table.h"

namespace morvek_assets::font::japanese {

std::optional<GlyphRows> glyph(uint16_t code) {
    const ByteSpan table = glyph_table();
    // A code the table holds stays within [low, high), which relies on the entries ascending by
    // code.
    size_t low = 0, high = kGlyphCount;
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        const uint8_t* entry = table.data() + mid * kGlyphEntrySize;
        const uint16_t at = load_u16_be(entry);
        if (at == code) {
            GlyphRows rows;
            // Rows follow the two code bytes, so row 14 fills bytes 30 and 31, the last of the
            // entry.
            for (size_t r = 0; r < kGlyphRows; ++r) rows[r] = load_u16_be(entry + 2 + 2 * r);
            return rows;
        }
        if (at < code)
            low = mid + 1;
        else
            high = mid;
    }
    return std::nullopt;
}

bool is_japanese_line(ByteSpan text) { return text.size() >= 3 && (text[0] & 0x80) && (text[2] & 0x80); }

namespace {

using Cell = std::array<std::array<uint16_t, 16>, 16>;

// White pixels, then the dark outline: an empty texel touching white both
// vertically and horizontally. Only white counts, so shading never spreads.
Cell render(const GlyphRows& rows) {
    Cell cell{};
    for (size_t r = 0; r < kGlyphRows; ++r)
        for (size_t c = 0; c < 16; ++c)
            if (rows[r] & (0x8000u >> c)) cell[r][c] = kWhite;
    // The outermost columns and rows 0 and 14 get no shade, which keeps every neighbour read
    // inside the cell.
    for (size_t r = 1; r <= 13; ++r) {
        for (size_t c = 1; c <= 14; ++c) {
            if (cell[r][c] != kTransparent) continue;
            const bool vertical = cell[r - 1][c] == kWhite || cell[r + 1][c] == kWhite;
            const bool horizontal = cell[r][c - 1] == kWhite || cell[r][c + 1] == kWhite;
            if (vertical && horizontal) cell[r][c] = kShade;
        }
    }
    return cell;
}

}  // namespace

std::optional<size_t> draw_line(ByteSpan text, const GlyphRows& special, Strip& strip) {
    if (!is_japanese_line(text)) return std::nullopt;
    strip.fill(kTransparent);
    size_t drawn = 0;
    // A trailing odd byte is ignored: 5 bytes give two codes.
    for (size_t i = 0; i < kMaxGlyphs && 2 * i + 1 < text.size(); ++i) {
        const uint16_t code = uint16_t((text[2 * i] << 8) | text[2 * i + 1]);
        std::optional<GlyphRows> rows = code == 0x8199 ? std::optional<GlyphRows>(special) : glyph(code);
        if (!rows) continue;
        const Cell cell = render(*rows);
        // Placed by the count drawn, not by i, so a skipped code leaves no gap.
        for (size_t r = 0; r < kGlyphRows; ++r)
            for (size_t c = 0; c < 16; ++c) strip[r * kStripWidth + 16 * drawn + c] = cell[r][c];
        ++drawn;
    }
    return drawn;
}

std::optional<texture::Image> caption(ByteSpan text, const GlyphRows& special, texture::Vram& vram) {
    Strip strip;
    const auto drawn = draw_line(text, special, strip);
    if (!drawn) return std::nullopt;
    const std::span<uint16_t> words = vram.pixels.rows(kStripY, kStripHeight);
    for (unsigned y = 0; y < kStripHeight; ++y)
        for (unsigned x = 0; x < kStripWidth; ++x) {
            const size_t at = size_t(kStripY + y) * texture::kVramWidth + kStripX + x;
            // A video memory read from a save state always holds every word.
            if (at < words.size()) words[at] = strip[y * kStripWidth + x];
        }
    ++vram.revision;
    texture::Image image;
    image.page = 0x011C;
    image.clut = 0;
    // The page begins at y 256, so strip row 496 is v 240.
    image.uv = {0, 240};
    // One less than the pixels drawn: 2 glyphs give 31, 16 give 255.
    image.width = uint16_t((16 * *drawn - 1) & 0xFF);
    image.height = 15;
    return image;
}

}  // namespace morvek_assets::font::japanese
