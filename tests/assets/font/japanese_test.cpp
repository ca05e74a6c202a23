// The built-in glyph table and the drawing of Japanese caption lines.
#include "assets/font/japanese.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/shift_jis.h"
#include "assets/font/glyph_table.h"
#include "tests/support/png_writer.h"
#include "tests/support/test_paths.h"

namespace morvek_assets::font::japanese {
namespace {

TEST(GlyphTable, EveryJisX0208CharacterInShiftJisOrder) {
    const ByteSpan table = glyph_table();
    ASSERT_EQ(table.size(), kGlyphCount * kGlyphEntrySize);
    auto code = [&](size_t i) { return load_u16_be(table.data() + i * kGlyphEntrySize); };
    EXPECT_EQ(code(0), 0x8140);
    EXPECT_EQ(code(3439), 0x9841);
    EXPECT_EQ(code(kGlyphCount - 1), 0xEAA4);
    size_t empty = 0;
    for (size_t i = 0; i < kGlyphCount; ++i) {
        if (i > 0) {
            ASSERT_LT(code(i - 1), code(i)) << "entry " << i;
        }
        // Each code is one character of the decoder's Shift_JIS (which
        // matches python's); the counts agree, so the sets are equal.
        const uint8_t pair[2] = {uint8_t(code(i) >> 8), uint8_t(code(i))};
        const auto decoded = shift_jis::decode_strict(pair);
        ASSERT_TRUE(decoded.has_value()) << std::hex << code(i);
        bool any = false;
        for (size_t r = 0; r < kGlyphRows; ++r) any |= load_u16_be(table.data() + i * kGlyphEntrySize + 2 + 2 * r) != 0;
        empty += !any;
    }
    // Only the ideographic space is blank.
    EXPECT_EQ(empty, 1u);
    EXPECT_EQ(glyph(0x8140), GlyphRows{});
    EXPECT_EQ(glyph(0x8139), std::nullopt);
    EXPECT_EQ(glyph(0xEAA5), std::nullopt);
    EXPECT_EQ(glyph(0x0041), std::nullopt);
}

// A special glyph with chosen pixels, drawn through the 0x81 0x99 code.
GlyphRows pixels(std::initializer_list<std::pair<int, int>> at) {
    GlyphRows rows{};
    for (auto [r, c] : at) rows[r] |= uint16_t(0x8000u >> c);
    return rows;
}

uint16_t texel(const Strip& s, unsigned x, unsigned y) { return s[y * kStripWidth + x]; }

Bytes repeat(std::string pair, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), pair.begin(), pair.end());
    return out;
}

TEST(JapaneseCaption, OnlyJapaneseLinesAreDrawn) {
    Strip strip;
    strip.fill(0x1234);
    const Bytes cases[] = {{}, {0x82, 0xA0}, {0x82, 0xA0, 0x41, 0x42}, {'A', 'B', 0x82, 0xA0}};
    for (const auto& text : cases) {
        EXPECT_EQ(draw_line(text, {}, strip), std::nullopt);
        EXPECT_EQ(texel(strip, 0, 0), 0x1234);  // untouched
    }
    // The second byte does not matter; a trailing odd byte is ignored.
    EXPECT_EQ(draw_line(Bytes{0x82, 0xA0, 0x82}, {}, strip), 1u);
    EXPECT_EQ(draw_line(Bytes{0x82, 0x20, 0x82, 0xA0}, {}, strip), 1u);
}

TEST(JapaneseCaption, DrawsAtMostSixteenGlyphsAndSkipsUnknownCodes) {
    Strip strip;
    EXPECT_EQ(draw_line(repeat("\x82\xA0", 20), {}, strip), 16u);
    // 0x85 0x40 is not in the table: skipped without moving the pen.
    const Bytes mixed = {0x82, 0xA0, 0x85, 0x40, 0x82, 0xA0};
    EXPECT_EQ(draw_line(mixed, {}, strip), 2u);
    // An unknown code still counts towards the sixteen.
    Bytes late = repeat("\x85\x40", 16);
    late.insert(late.end(), {0x82, 0xA0});
    EXPECT_EQ(draw_line(late, {}, strip), 0u);
    for (uint16_t t : strip) ASSERT_EQ(t, kTransparent);
}

TEST(JapaneseCaption, TheSpecialCodeDrawsTheFontsGlyph) {
    Strip strip;
    const GlyphRows special = pixels({{0, 0}, {14, 15}});
    ASSERT_EQ(draw_line(Bytes{0x81, 0x99, 0x81, 0x99}, special, strip), 2u);
    EXPECT_EQ(texel(strip, 0, 0), kWhite);
    EXPECT_EQ(texel(strip, 15, 14), kWhite);
    EXPECT_EQ(texel(strip, 16, 0), kWhite);
    size_t lit = 0;
    for (uint16_t t : strip) lit += t != kTransparent;
    EXPECT_EQ(lit, 4u);
    // The table's own entry for that code looks different.
    ASSERT_TRUE(glyph(0x8199).has_value());
    EXPECT_NE(*glyph(0x8199), special);
}

TEST(JapaneseCaption, ShadingNeedsWhiteVerticallyAndHorizontally) {
    Strip strip;
    ASSERT_TRUE(draw_line(Bytes{0x81, 0x99, 0x81}, pixels({{5, 5}}), strip));
    for (size_t i = 0; i < strip.size(); ++i) ASSERT_NE(strip[i], kShade) << i;

    ASSERT_TRUE(draw_line(Bytes{0x81, 0x99, 0x81}, pixels({{5, 5}, {6, 6}}), strip));
    EXPECT_EQ(texel(strip, 6, 5), kShade);
    EXPECT_EQ(texel(strip, 5, 6), kShade);
    size_t shaded = 0;
    for (uint16_t t : strip) shaded += t == kShade;
    EXPECT_EQ(shaded, 2u);

    // Diagonal pairs at the cell's edges: of the two texels between them only
    // the one inside rows 1-13 and columns 1-14 is shaded.
    ASSERT_TRUE(draw_line(Bytes{0x81, 0x99, 0x81}, pixels({{0, 4}, {1, 5}, {5, 0}, {6, 1}, {13, 15}, {14, 14}}), strip));
    EXPECT_EQ(texel(strip, 4, 1), kShade);
    EXPECT_EQ(texel(strip, 1, 5), kShade);
    EXPECT_EQ(texel(strip, 14, 13), kShade);
    shaded = 0;
    for (uint16_t t : strip) shaded += t == kShade;
    EXPECT_EQ(shaded, 3u);
}

TEST(JapaneseCaption, ThreeGlyphsLeaveTheRestOfTheStripClear) {
    Strip strip;
    strip.fill(0x5555);
    // "a", a kanji, "a"
    ASSERT_EQ(draw_line(Bytes{0x82, 0xA0, 0x88, 0x9F, 0x82, 0xA0}, {}, strip), 3u);
    for (unsigned y = 0; y < kStripHeight; ++y)
        for (unsigned x = 48; x < kStripWidth; ++x) ASSERT_EQ(texel(strip, x, y), kTransparent) << x << "," << y;
    // Row 15 of the strip stays clear under the glyphs too.
    for (unsigned x = 0; x < 48; ++x) EXPECT_EQ(texel(strip, x, 15), kTransparent);
    // Each glyph is the table's pixels in white, the rest blank or shade.
    const GlyphRows a = *glyph(0x82A0);
    for (unsigned y = 0; y < 15; ++y)
        for (unsigned x = 0; x < 16; ++x) {
            const bool set = a[y] & (0x8000u >> x);
            EXPECT_EQ(texel(strip, x, y) == kWhite, set);
            EXPECT_EQ(texel(strip, 32 + x, y) == kWhite, set);
        }
}

// Hiragana "a" as the strip shows it: '#' white, '+' shade, '.' clear.
constexpr const char* kDrawnA[15] = {
    "................",
    ".......#........",
    ".......#........",
    "......+#+##.....",
    "...######+......",
    ".....+#+........",
    "......#+.+#+....",
    ".....+#######+..",
    "....+##+.+#++#+.",
    "...+#+#.+#+..+#.",
    "..+#+.#+#+....#.",
    "..#+..+#+....+#.",
    "..#+.+#+....+#+.",
    "..+###+....+#+..",
    "..........##....",
};

TEST(JapaneseCaption, StripWordsAndWidthOfAKnownLine) {
    texture::Vram vram;
    for (auto& t : vram.pixels.all()) t = 0x4321;
    // "a", a code the table lacks (skipped, the pen stays), "a".
    const auto image = caption(Bytes{0x82, 0xA0, 0x85, 0x40, 0x82, 0xA0}, {}, vram);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 31);
    EXPECT_EQ(image->height, 15);
    EXPECT_EQ(image->page, 0x011C);
    EXPECT_EQ(image->uv, (std::array<uint8_t, 2>{0, 240}));
    for (unsigned y = 0; y < kStripHeight; ++y)
        for (unsigned x = 0; x < kStripWidth; ++x) {
            uint16_t want = kTransparent;
            if (y < 15 && x < 32) {
                const char c = kDrawnA[y][x % 16];
                want = c == '#' ? kWhite : c == '+' ? kShade : kTransparent;
            }
            ASSERT_EQ(vram.pixels[(kStripY + y) * texture::kVramWidth + kStripX + x], want) << x << "," << y;
        }
    EXPECT_EQ(vram.pixels[(kStripY - 1) * texture::kVramWidth + kStripX], 0x4321);
    EXPECT_EQ(vram.pixels[kStripY * texture::kVramWidth + kStripX - 1], 0x4321);
}

TEST(JapaneseCaption, LineAsPng) {
    // "Nihongo no jimaku desu." in kanji, hiragana and katakana.
    const Bytes line = {0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA, 0x82, 0xCC, 0x8E, 0x9A, 0x96, 0x8B,
                        0x83, 0x65, 0x83, 0x4C, 0x83, 0x58, 0x83, 0x67, 0x82, 0xC5, 0x82, 0xB7, 0x81, 0x42};
    Strip strip;
    ASSERT_EQ(draw_line(line, {}, strip), 13u);
    // On a blue backdrop, so that the shading shows.
    std::vector<uint16_t> shown(strip.begin(), strip.end());
    for (auto& t : shown)
        if (t == kTransparent) t = 0x5000;
    EXPECT_EQ(morvek_test::write_console_png(morvek_test::output_dir() / "japanese_caption.png", kStripWidth,
                                             kStripHeight, shown),
              "");
}

}  // namespace
}  // namespace morvek_assets::font::japanese
