// The game font's load, and Japanese captions drawn into video memory.
#include "assets/codec.h"
#include "assets/font/font.h"

#include <gtest/gtest.h>

#include "assets/executable.h"
#include "tests/support/exe_builder.h"
#include "tests/support/fake_assets.h"
#include "tests/support/texture_files.h"

namespace morvek_assets::font {
namespace {

using morvek_test::ExeBuilder;

using FakeGame = morvek_test::FakeAssets;

// One 16-bit word per row with the leftmost pixel in the top bit; together the rows draw a
// diagonal cross.
constexpr uint16_t kSpecialRows[15] = {0x8001, 0x4002, 0x2004, 0x1008, 0x0810, 0x0420, 0x0240, 0x0180,
                                       0x0180, 0x0240, 0x0420, 0x0810, 0x1008, 0x2004, 0x4002};

ExeBuilder main_exe() {
    ExeBuilder exe;
    // Widths run from 1 to 17 and start over, so neighbouring entries differ and a table read from
    // a shifted address shows up.
    for (uint32_t i = 0; i < kWidthCount; ++i) exe.poke_u8(kWidthsAddress + i, uint8_t(i % 17 + 1));
    for (uint32_t r = 0; r < 15; ++r) {
        // The high byte goes first: row 0, 0x8001, is stored as 0x80, 0x01, and the load has to
        // put the rows together in that order.
        exe.poke_u8(kSpecialGlyphAddress + 2 * r, uint8_t(kSpecialRows[r] >> 8));
        exe.poke_u8(kSpecialGlyphAddress + 2 * r + 1, uint8_t(kSpecialRows[r]));
    }
    return exe;
}

// A 4-bit font picture at (640, 0) with its palette at (0, 480).
Bytes font_tim() {
    // Block widths count 16-bit words, so 64 words at 4 bits a texel make a picture 256 texels
    // wide.
    return morvek_test::tim(8, {morvek_test::TimBlock{.x = 0, .y = 480, .width = 16, .height = 1, .words = {}},
                                morvek_test::TimBlock{.x = 640, .y = 0, .width = 64, .height = 128, .words = {}}});
}

// Builds a game that loads without error; the failure tests each damage one thing in a fresh copy.
FakeGame game() {
    FakeGame g;
    g.main = main_exe().build();
    g.files["IMAGE/FONT.TIM"] = font_tim();
    return g;
}

// As the mission loader calls it: the executable made from the game's bytes.
Result<Font> load(const FakeGame& g, texture::Vram& vram) {
    // A bad header is returned from here, before the font's own load starts.
    const auto main = MORVEK_TRY(executable::Executable::create(g.main_executable()));
    return Font::load(g, main, vram);
}

TEST(Font, UploadsThePictureAndReadsTheTables) {
    const FakeGame g = game();
    texture::Vram vram;
    auto font = load(g, vram);
    ASSERT_TRUE(font.ok()) << font.error();
    // The same picture is uploaded straight into a second video memory; comparing the two whole
    // shows that the load put it in the right place and changed nothing else.
    texture::Vram expected_vram;
    const auto expected = expected_vram.upload_tim(font_tim());
    EXPECT_EQ(font->image, *expected);
    EXPECT_EQ(vram, expected_vram);
    for (size_t i = 0; i < kWidthCount; ++i) ASSERT_EQ(font->widths[i], i % 17 + 1) << i;
    for (size_t r = 0; r < 15; ++r) EXPECT_EQ(font->glyph[r], kSpecialRows[r]) << r;
    EXPECT_EQ(g.reads, std::vector<std::string>{"IMAGE/FONT.TIM"});

    auto back = codec::decode<Font>(codec::encode(*font));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, *font);
}

// The four failing loads share one video memory, so the revision of 0 at the end shows that none
// of them uploaded anything.
TEST(Font, TheFirstFailureEndsTheLoad) {
    texture::Vram vram;
    FakeGame bad_exe = game();
    bad_exe.main[0] = 'X';
    EXPECT_EQ(load(bad_exe, vram).error(), "Invalid PS-X EXE header");

    // The special glyph is read before the picture is looked up.
    FakeGame short_exe = game();
    // The file is cut 20 bytes into the special glyph, counting the 2048-byte header before the
    // loaded data. The glyph's 15 rows need 30 bytes, so the read runs out.
    short_exe.main.resize(kSpecialGlyphAddress - ExeBuilder::kDefaultLoad + 2048 + 20);
    auto r = load(short_exe, vram);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(r.error().rfind("Missing asset bytes ", 0), 0u) << r.error();
    EXPECT_TRUE(short_exe.reads.empty());

    FakeGame no_font = game();
    no_font.files.clear();
    EXPECT_EQ(load(no_font, vram).error(), "Missing AFS asset K:/WORK/CDIMAGE/IMAGE/FONT.TIM");

    FakeGame bad_tim = game();
    bad_tim.files["IMAGE/FONT.TIM"][0] = 0x11;
    EXPECT_EQ(load(bad_tim, vram).error(), "Invalid TIM signature");
    EXPECT_EQ(vram.revision, 0u);
}

uint16_t strip_texel(const texture::Vram& vram, unsigned x, unsigned y) {
    return vram.pixels[(japanese::kStripY + y) * texture::kVramWidth + japanese::kStripX + x];
}

TEST(FontCaption, DrawsIntoTheStripAndAddressesIt) {
    FakeGame g = game();
    texture::Vram vram;
    const Font font = *load(g, vram);
    // Leftovers of an earlier line and a neighbour outside the strip.
    for (auto& t : vram.pixels.all()) t = 0x4321;
    const uint64_t revision = vram.revision;

    // Three two-byte codes: a hiragana, the code that is drawn with the font's own glyph, and a
    // kanji. At 16 columns each they cover 48, and the width field holds one less, 47.
    const Bytes line = {0x82, 0xA0, 0x81, 0x99, 0x88, 0x9F};
    auto image = font.prepare_caption(line, vram);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->page, 0x011C);
    EXPECT_EQ(image->clut, 0);
    EXPECT_EQ(image->uv, (std::array<uint8_t, 2>{0, 240}));
    EXPECT_EQ(image->width, 47);
    EXPECT_EQ(image->height, 15);
    EXPECT_EQ(vram.revision, revision + 1);

    japanese::Strip strip;
    // The same line drawn directly gives the expected texels, so the loop below checks how the
    // strip is placed in video memory, not the glyph shapes.
    ASSERT_EQ(japanese::draw_line(line, font.glyph, strip), 3u);
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 256; ++x) {
            ASSERT_EQ(strip_texel(vram, x, y), strip[y * 256 + x]) << x << "," << y;
            // Glyphs fill columns 0 to 47 and rows 0 to 14. Everything else in the strip must have
            // been cleared, since the memory was filled with 0x4321 beforehand.
            if (x >= 48 || y == 15) {
                ASSERT_EQ(strip_texel(vram, x, y), japanese::kTransparent);
            }
        }
    // The second glyph is the font's own: its row 0 has the two corner pixels.
    EXPECT_EQ(strip_texel(vram, 16, 0), japanese::kWhite);
    // The second glyph starts at column 16 and its row 0 is 0x8001, so pixels 0 and 15 land on
    // columns 16 and 31.
    EXPECT_EQ(strip_texel(vram, 31, 0), japanese::kWhite);
    // Textured drawing of the returned picture fetches the strip.
    for (unsigned y = 0; y < 15; ++y)
        for (unsigned u = 0; u < 48; ++u)
            ASSERT_EQ(vram.texel(image->page, image->clut, uint16_t(image->uv[0] + u), uint16_t(image->uv[1] + y)),
                      strip_texel(vram, u, y));
    // Nothing outside the strip changed.
    EXPECT_EQ(vram.pixels[495 * 1024 + 768], 0x4321);
    // This texel lies just left of the strip's last row, the previous one just above its first
    // column.
    EXPECT_EQ(vram.pixels[511 * 1024 + 767], 0x4321);
}

TEST(FontCaption, WidthFieldsAndLinesThatAreNotJapanese) {
    FakeGame g = game();
    texture::Vram vram;
    const Font font = *load(g, vram);
    const texture::Vram before = vram;
    // ASCII text is refused, and so is a lone two-byte code; neither may touch the video memory.
    EXPECT_EQ(font.prepare_caption(Bytes{'A', 'B', 'C'}, vram), std::nullopt);
    EXPECT_EQ(font.prepare_caption(Bytes{0x82, 0xA0}, vram), std::nullopt);
    EXPECT_EQ(vram, before);

    // The width is 16 for each glyph drawn, less one, kept to 8 bits. Two glyphs give 31 and
    // sixteen give 255, the same value as no glyph at all, so 255 alone does not tell a full line
    // from an empty one.
    const struct {
        Bytes text;
        uint16_t width;
    } cases[] = {
        {{0x85, 0x40, 0x85, 0x40}, 255},  // nothing drawn: 0 - 1 kept to 8 bits
        {{0x82, 0xA0, 0x82, 0xA0, 0x82}, 31},  // the odd last byte is ignored
        {Bytes(40, 0x88), 255},           // sixteen of twenty
    };
    for (const auto& c : cases) {
        auto image = font.prepare_caption(c.text, vram);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, c.width);
    }
    // Each accepted line raises the revision by one, even the one that draws no glyph.
    EXPECT_EQ(vram.revision, before.revision + 3);
}

}  // namespace
}  // namespace morvek_assets::font
