#include "pc/frontend/captions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "assets/executable.h"
#include "assets/font/font.h"
#include "assets/texture/vram.h"
#include "pc/frontend/raster.h"
#include "tests/support/canvas_probe.h"
#include "tests/support/fake_assets.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/script_builder.h"

// Named: its batch holds other files' helpers of the same names.
namespace captions_test {

using morvek_assets::Bytes;
using morvek_assets::frontend::Movie;
using morvek_assets::script::Language;
using morvek_pc::frontend::captions::Playback;
using morvek_test::CadBuilder;
using morvek_test::FakeAssets;
namespace raster = morvek_pc::frontend::raster;
namespace captions = morvek_pc::frontend::captions;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Training captions: in English a cue 7 and "HELLO" after picture 5, cue 8
// and "BYE" after picture 9; the French track has its own texts and a cue
// that is never played.
FakeAssets game() {
    FakeAssets g;
    g.files["ANIM/ENGLISH/STAGE14V.CAD"] =
        CadBuilder().wait(5).record(5, 0, {7}).text("HELLO").wait(9).record(5, 0, {8}).text("BYE").wait(0).bytes();
    g.files["ANIM/FRENCH/STAGE14V.CAD"] =
        CadBuilder().wait(5).record(5, 0, {99}).text("SALUT").wait(9).text("ADIEU").wait(0).bytes();
    g.files["ANIM/ITALIAN/STAGE14V.CAD"] = CadBuilder().wait(3).unterminated().bytes();
    return g;
}

TEST(MovieCaptions, TheOpeningReadsNoCaptionFile) {
    FakeAssets g;
    auto playback = Playback::load(g, Movie::Opening, Language::French);
    ASSERT_TRUE(playback.ok()) << playback.error();
    EXPECT_TRUE(g.reads.empty());
    EXPECT_TRUE(playback->frame(2).empty());
    EXPECT_TRUE(playback->text().empty());
}

TEST(MovieCaptions, LoadErrorsAreReturnedUnchanged) {
    const FakeAssets g = game();
    EXPECT_EQ(Playback::load(g, Movie::Training, Language::Japanese).error(),
              "Missing AFS asset K:/WORK/CDIMAGE/ANIM/STAGE14V.CAD");
    EXPECT_EQ(Playback::load(g, Movie::Training, Language::Italian).error(), "Movie commands have no terminating wait");
}

// The player advances the captions to shown + 1 after each picture.
TEST(MovieCaptions, ATextAfterAWaitShowsFromThePictureItWaitsFor) {
    const FakeAssets g = game();
    Playback p = Playback::load(g, Movie::Training, Language::English).value();
    std::vector<int16_t> cues;
    for (uint32_t shown = 1; shown <= 4; ++shown) {
        for (int16_t c : p.frame(shown + 1)) cues.push_back(c);
        EXPECT_TRUE(p.text().empty()) << shown;
    }
    EXPECT_TRUE(cues.empty());
    EXPECT_EQ(p.frame(6), std::vector<int16_t>{7});
    EXPECT_EQ(p.text(), bytes("HELLO"));
}

TEST(MovieCaptions, SwitchingLanguageShowsItsCurrentTextAndKeepsTheMainCues) {
    const FakeAssets g = game();
    Playback p = Playback::load(g, Movie::Training, Language::English).value();
    std::vector<int16_t> cues;
    uint32_t shown = 0;
    const auto show = [&](uint32_t until) {
        for (; shown < until; ++shown)
            for (int16_t c : p.frame(shown + 2)) cues.push_back(c);
    };
    show(6);
    ASSERT_EQ(p.text(), bytes("HELLO"));

    // The same language as shown: nothing to do.
    EXPECT_FALSE(*p.select(g, Movie::Training, Language::English, std::nullopt, shown));
    EXPECT_TRUE(*p.select(g, Movie::Training, Language::English, Language::French, shown));
    EXPECT_EQ(p.text(), bytes("SALUT"));
    EXPECT_EQ(p.language, Language::French);
    show(10);
    EXPECT_EQ(p.text(), bytes("ADIEU"));
    EXPECT_EQ(p.main.text, bytes("BYE"));

    // A failing load changes nothing.
    EXPECT_EQ(p.select(g, Movie::Training, Language::English, Language::Japanese, shown).error(),
              "Missing AFS asset K:/WORK/CDIMAGE/ANIM/STAGE14V.CAD");
    EXPECT_EQ(p.language, Language::French);
    EXPECT_EQ(p.text(), bytes("ADIEU"));

    EXPECT_TRUE(*p.select(g, Movie::Training, Language::English, std::nullopt, shown));
    EXPECT_FALSE(p.second);
    EXPECT_EQ(p.text(), bytes("BYE"));
    EXPECT_EQ(cues, (std::vector<int16_t>{7, 8}));
}

// -- Painting -----------------------------------------------------------

struct Painted {
    uint32_t left = UINT32_MAX, right = 0, top = UINT32_MAX, bottom = 0;
    size_t count = 0;
};

Painted paint(Bytes text, std::vector<std::array<uint32_t, 2>>* pixels = nullptr) {
    FakeAssets g;
    morvek_test::add_caption_font(g);
    morvek_assets::texture::Vram vram;
    const auto main = morvek_assets::executable::Executable::create(g.main).value();
    const auto font = morvek_assets::font::Font::load(g, main, vram);
    EXPECT_TRUE(font.ok()) << font.error();
    raster::Canvas canvas = raster::Canvas::create(320);
    canvas.clear();
    captions::paint(canvas, text, *font, vram);
    Painted p;
    for (const auto& [x, y] : morvek_test::drawn_pixels(canvas)) {
        p.left = std::min(p.left, x);
        p.right = std::max(p.right, x);
        p.top = std::min(p.top, y);
        p.bottom = std::max(p.bottom, y);
        ++p.count;
    }
    if (pixels) *pixels = morvek_test::drawn_pixels(canvas);
    return p;
}

TEST(MovieCaptionPaint, AnEmptyTextDrawsNothing) { EXPECT_EQ(paint({}).count, 0u); }

// Every cell of the kit's sheet is a solid white 12 x 16 box, and index i
// advances 8 + i % 3: a glyph's box starts at its pen x and, unlifted, at
// row 120 + 92 + 8 - 8.
TEST(MovieCaptionPaint, AccentedLettersAreLiftedOrLowered) {
    const struct {
        uint8_t byte;
        int lift;
    } cases[] = {{'A', 0}, {0xC0, -4}, {0xDF, -4}, {0xC7, 0}, {0xE7, 3}, {0xE9, -2}, {0xFF, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.byte));
        const Painted p = paint(Bytes{c.byte});
        const int index = c.byte < 192 ? c.byte - 32 : c.byte - 96;
        const int advance = morvek_test::kCaptionAdvance + index % 3;
        EXPECT_EQ(int(p.top), 212 + c.lift);
        EXPECT_EQ(p.bottom - p.top, 15u);
        // The pen starts at minus half the advance.
        EXPECT_NEAR(double(p.left), 160.0 - advance / 2.0, 0.5);
        EXPECT_EQ(p.right - p.left, 11u);
    }
}

TEST(MovieCaptionPaint, BothLinesStartAtHalfTheCombinedWidth) {
    // A 8, B 9, line break 9, A 8: 34 in all, so both lines start at 143.
    const Painted p = paint(bytes("AB\nA"));
    EXPECT_EQ(p.left, 143u);
    EXPECT_EQ(p.top, 212u);
    // Line one ends with B's box (143 + 8 + 12 - 1); line two holds A alone,
    // from row 228, cut by the canvas's bottom edge.
    EXPECT_EQ(p.right, 162u);
    EXPECT_EQ(p.bottom, 239u);
    EXPECT_EQ(p.count, size_t(20 * 16 + 12 * 12));
}

TEST(MovieCaptionPaint, TheApostropheCodeIsDrawnAsAnApostrophe) {
    // 0x92 counts with the apostrophe's advance: index 7, 8 + 1.
    const Painted p = paint(Bytes{0x92});
    EXPECT_NEAR(double(p.left), 160.0 - 4.5, 0.5);
    EXPECT_EQ(p.top, 212u);
}

TEST(MovieCaptionPaint, AJapaneseLineIsOneStripAndOtherHighBytesAreNot) {
    // Third byte below 0x80: three single-byte glyphs on the usual row.
    const Painted single = paint(Bytes{0x82, 0xA0, 0x41});
    EXPECT_EQ(single.top, 212u);
    EXPECT_EQ(single.bottom, 227u);

    // あい from the built-in glyphs, in the 256 x 16 strip centred at
    // (0, 99.5): columns 32 to 287, rows from 211.5.
    std::vector<std::array<uint32_t, 2>> pixels;
    const Painted japanese = paint(Bytes{0x82, 0xA0, 0x82, 0xA2}, &pixels);
    ASSERT_GT(japanese.count, 20u);
    EXPECT_GE(japanese.left, 32u);
    EXPECT_LE(japanese.right, 287u);
    EXPECT_GE(japanese.top, 211u);
    EXPECT_LE(japanese.bottom, 228u);
}

}  // namespace captions_test
