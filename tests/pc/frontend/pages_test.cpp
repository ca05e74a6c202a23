// The title, character and mission pages painted from synthetic artwork:
// every picture has its own colour, so a recorded batch's key tells which
// picture was drawn and its uv which cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/frontend.h"
#include "assets/game/build_profile.h"
#include "assets/game/game_assets.h"
#include "pc/campaign/campaign.h"
#include "pc/frontend/characters.h"
#include "pc/frontend/draw.h"
#include "pc/frontend/frontend.h"
#include "pc/frontend/labels.h"
#include "pc/frontend/paint.h"
#include "pc/source/disc_source.h"
#include "tests/support/canvas_probe.h"
#include "tests/support/fake_assets.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/math_tables.h"
#include "tests/support/kit_replay.h"
#include "tests/support/mission_kit.h"
#include "tests/support/test_paths.h"

// Named: its batch holds other files' helpers of the same names.
namespace pages_test {

namespace raster = morvek_pc::frontend::raster;
namespace paint = morvek_pc::frontend::paint;
namespace labels = morvek_pc::frontend::labels;
namespace draw = morvek_pc::frontend::draw;
using morvek_assets::frontend::Image;
using morvek_core::frontend::Title;
using morvek_pc::frontend::characters::Characters;
using morvek_test::image_key;
using morvek_test::RecordedSprite;
using morvek_test::sprites_of;
using morvek_test::word;
using raster::Blend;
using raster::Canvas;

// Lists palette entries in the order they light up, paired by position with kReds. Entry 3 sits at
// positions 0 and 7, so the reveal must keep its first red, 22, and not overwrite it with the 27
// of position 7. Entries 4, 6, 8, 10, 11 and 13 to 15 are missing and must stay 0.
constexpr std::array<int64_t, 9> kReveal = {3, 7, 1, 12, 0, 5, 9, 3, 2};  // 3 listed twice
// Position n here belongs to the entry in kReveal[n], so the two arrays must keep the same length
// and order.
constexpr std::array<uint16_t, 9> kReds = {22, 30, 17, 27, 27, 27, 18, 27, 20};  // seed 1's

// Gives a cleared canvas for tests that compare real pixels. Tests that look at batches, keys or
// labels use recording_canvas instead, since they need a frame to record into.
Canvas painting(uint32_t width = 320) {
    Canvas canvas = Canvas::create(width);
    canvas.clear();
    return canvas;
}

// A palette picture of `width` × `height` whose pixel n uses entry n mod
// `entries`, entry e coloured (tag, e, 1).
Image palette_picture(size_t width, size_t height, size_t entries, uint16_t tag) {
    Image image;
    image.width = width;
    image.height = height;
    for (size_t e = 0; e < entries; ++e) image.palette.push_back(word(tag, uint16_t(e), 1));
    for (size_t n = 0; n < width * height; ++n) {
        // Both the index and the resolved colour are stored, because the title page rewrites
        // palette entries and the tests check that the pixels follow. The cast limits `entries` to
        // 256.
        image.indices.push_back(uint8_t(n % entries));
        image.pixels.push_back(image.palette[n % entries]);
    }
    return image;
}

// Builds sixteen pictures of distinct colours, so that each yields its own image key. The ones
// whose palette or cells matter to a test are replaced below; the rest only need to be
// recognisable in the draw order.
std::vector<Image> title_artwork() {
    std::vector<Image> title;
    for (uint16_t i = 0; i < 16; ++i) title.push_back(morvek_test::solid_picture(8 + i, 6, word(i + 1, 0, 3)));
    title[0] = morvek_test::solid_picture(320, 240, word(16, 16, 16));
    // Two rows of 16 pixels over 16 entries, so pixels u and 16 + u both use entry u, and a
    // palette write has to reach both rows.
    title[1] = palette_picture(16, 2, 16, 2);
    // The ring marks cut this into five cells of 4 rows and the next picture into four, which
    // together make the nine marks. The heights must stay multiples of 4 for the expected source
    // rows to hold.
    title[5] = palette_picture(8, 20, 16, 6);
    title[6] = palette_picture(8, 16, 16, 7);
    // Sixteen rows make four cells of 4 rows, one for each menu line; the bars in the next picture
    // are divided the same way.
    title[14] = morvek_test::rows_picture(40, 16, 4, 15);
    title[15] = morvek_test::rows_picture(48, 16, 4, 16);
    return title;
}

// A title with nothing started but the given counters.
Title quiet_title() {
    Title t;
    // A fade of 0 leaves the colours unchanged, so a test can compare them directly. Tests then
    // set only the timers or clock they are about.
    t.fade = 0;
    return t;
}

// Where each batch's first vertex lies: which image, in draw order.
std::vector<std::string> batch_keys(const Canvas& canvas) {
    std::vector<std::string> out;
    for (const auto& b : canvas.frame->batches) out.push_back(b.key);
    return out;
}

// The number of reds shown is the palette age divided by 3, rounded down and capped at 9: age 5
// shows 1, age 26 shows 8 and age 27 shows all nine.
TEST(FrontendTitle, PaletteRevealShowsOneRedEveryThreeTicks) {
    struct Case {
        int32_t palette_age;
        size_t shown;
    };
    const Case cases[] = {{-1, 0}, {0, 0}, {2, 0}, {3, 1}, {5, 1}, {26, 8}, {27, 9}, {28, 9}};
    // One set of artwork serves all the cases, as the page writes its palette into the pictures it
    // is given. Each paint therefore has to set every entry again, whatever the previous case left
    // there.
    auto title = title_artwork();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.palette_age);
        Title t = quiet_title();
        // An age of -1 wraps to the largest unsigned value here, and must count as nothing shown,
        // not as a finished reveal.
        t.timers[Title::G] = uint32_t(c.palette_age);
        Canvas canvas = painting();
        paint::title_page(canvas, title, t, kReveal, kReds);
        const Image& logo = title[1];
        for (size_t u = 0; u < 16; ++u) {
            // find returns the first match, which settles the duplicate: entry 3 gives position 0.
            // An entry that is not listed gives 9, which the next line rejects before it can index
            // kReds.
            const auto first = size_t(std::find(kReveal.begin(), kReveal.end(), int64_t(u)) - kReveal.begin());
            const uint16_t expected = first < 9 && first < c.shown ? kReds[first] : 0;
            EXPECT_EQ(logo.palette[u], expected) << "entry " << u;
            EXPECT_EQ(logo.pixels[u], expected) << "pixel " << u;  // pixel u uses entry u
            EXPECT_EQ(logo.pixels[16 + u], expected);
        }
    }
}

// The ages go from 200 to 199 and back, so the test also shows that the top bit is taken off again
// when an earlier tick is painted over the same artwork.
TEST(FrontendTitle, TheRingsEntryFourteenIsSemiTransparentOnceTheRingIsComplete) {
    auto title = title_artwork();
    for (const uint32_t ring_age : {200u, 199u, Title::kNotStarted, 200u}) {
        SCOPED_TRACE(int32_t(ring_age));
        Title t = quiet_title();
        t.timers[Title::C] = ring_age;
        Canvas canvas = painting();
        paint::title_page(canvas, title, t, kReveal, kReds);
        for (size_t i : {5, 6}) {
            // Bit 15 marks the colour as semi-transparent. The tag is i + 1 because title_artwork
            // numbers its colours from 1, so picture 5 carries tag 6. Entry 13 below is checked to
            // show that its neighbour is left alone.
            EXPECT_EQ(title[i].palette[14], uint16_t(word(uint16_t(i + 1), 14, 1) | (ring_age == 200 ? 0x8000 : 0)));
            EXPECT_EQ(title[i].pixels[14], title[i].palette[14]);
            EXPECT_EQ(title[i].palette[13], word(uint16_t(i + 1), 13, 1));
        }
    }
}

TEST(FrontendTitle, TheCompleteRingIsDrawnFirstAndTheClosingRingLast) {
    auto title = title_artwork();
    struct Case {
        uint32_t ring_age;
        // The sign matters: a negative radius puts each mark on the far side of the centre from
        // its angle.
        float radius;
        size_t first_batch;  // of the nine marks
    };
    // After the ripple mesh; or after the ripple, the two corner pieces.
    const Case cases[] = {{200, 80, 1}, {100, -120, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ring_age);
        Title t = quiet_title();
        t.timers[Title::C] = c.ring_age;
        t.timers[Title::G] = 28;
        // Angles count 4096 units to a turn, so 1024 is 90 degrees. Mark 0 then has a cosine of 0
        // and a sine of 1, which makes its position easy to tell by hand.
        t.angle = 1024;  // a quarter turn
        Canvas canvas = morvek_test::recording_canvas();
        paint::title_page(canvas, title, t, kReveal, kReds);
        const auto all = morvek_test::recorded_sprites(*canvas.frame);
        // Ripple mesh, nine marks and two corner pieces are present in both cases; only their
        // order differs. The marks take places 1 to 9 when the ring is complete and 3 to 11 while
        // it is closing.
        ASSERT_EQ(all.size(), 1 + 9 + 2u);
        // The ripple is a grid of 16 × 16 cells with six vertices each: 16 × 16 × 6 = 1536.
        EXPECT_EQ(all[0].vertices, 1536u);
        for (size_t m = 0; m < 9; ++m) {
            SCOPED_TRACE(m);
            const RecordedSprite& mark = all[c.first_batch + m];
            const bool even = m % 2 == 0;
            EXPECT_EQ(mark.key, image_key(title[even ? 5 : 6]));
            EXPECT_EQ(mark.blend, Blend::Add);
            // The integer division comes first, so marks 0 and 1 both use the cell at row 0, and
            // mark 8 uses row 16, the last cell of the five in picture 5.
            EXPECT_EQ(mark.source[1], float(m / 2 * 4));  // 20 / 5 and 16 / 4 rows
            // The step between marks is also an integer division, so mark 1 lies 455 units on, not
            // 455.11. The expected angle has to truncate in the same way to stay within the
            // tolerance.
            const double theta = (1024 + double(m * 4096 / 9)) * 2 * std::numbers::pi / 4096;
            EXPECT_NEAR(mark.centre[0], std::cos(theta) * c.radius, 1e-3);
            EXPECT_NEAR(mark.centre[1], std::sin(theta) * c.radius - 24, 1e-3);
        }
        // Mark 0 at a quarter turn stands below (complete) or above the centre.
        EXPECT_NEAR(all[c.first_batch].centre[1], c.radius - 24, 1e-3);
    }
}

TEST(FrontendTitle, TheRippleMovesInnerVerticesAboutTheCentre) {
    auto title = title_artwork();
    struct Case {
        uint32_t clock;
        // Computed as (row × 16 + column) × 6. Cells are 20 × 15 pixels, so row 8, column 9 starts
        // at (180, 120), which is the undisturbed point that the uv keeps.
        size_t vertex;  // first corner of the cell whose top left it is
        std::array<float, 2> position;
        std::array<float, 2> uv;
    };
    const Case cases[] = {
        {0, (8 * 16 + 9) * 6, {180.93840f, 120}, {180, 120}},
        {5, (8 * 16 + 9) * 6, {180.76120f, 120}, {180, 120}},
        {4, (8 * 16 + 9) * 6, {180.93840f, 120}, {180, 120}},  // the wave moves every fifth tick
        {0, (12 * 16 + 12) * 6, {243.89458f, 182.92093f}, {240, 180}},
        {5, (12 * 16 + 12) * 6, {243.58386f, 182.68790f}, {240, 180}},
        {0, (1 * 16 + 1) * 6, {13.046276f, 9.784707f}, {20, 15}},
        {5, (1 * 16 + 1) * 6, {13.184490f, 9.888368f}, {20, 15}},
        {5, (5 * 16 + 0) * 6, {0, 75}, {0, 75}},  // the border stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clock << " " << c.vertex);
        Title t = quiet_title();
        t.frame = c.clock;
        Canvas canvas = morvek_test::recording_canvas();
        paint::title_page(canvas, title, t, kReveal, kReds);
        // The mesh is the first batch, and its vertex numbers count from the batch's own start,
        // hence the addition of batch.first below.
        const auto& batch = canvas.frame->batches.at(0);
        ASSERT_EQ(batch.end - batch.first, 1536u);
        EXPECT_EQ(batch.blend, Blend::Opaque);
        const auto& v = canvas.frame->vertices.at(batch.first + c.vertex);
        // Recorded positions run from -1 to 1 with y pointing up, so both are turned back into
        // pixels of the 320 × 240 page, y by way of a flip.
        EXPECT_NEAR((v.position[0] + 1) / 2 * 320, c.position[0], 2e-3);
        EXPECT_NEAR((1 - v.position[1]) / 2 * 240, c.position[1], 2e-3);
        // The uv must stay on the regular grid while the position moves; if both moved together,
        // the picture would look still.
        EXPECT_NEAR(v.uv[0] * 320, c.uv[0], 1e-3);
        EXPECT_NEAR(v.uv[1] * 240, c.uv[1], 1e-3);
    }
}

TEST(FrontendTitle, NegativeFlashBrightensTowardsWhite) {
    auto title = title_artwork();
    struct Case {
        int32_t flash;
        // Each step of flash changes the channel by two, in the opposite direction, and the result
        // is clamped: 131 + 2 × 32 = 195, 131 - 2 × 64 = 3, while -64 would give 259 and stops at
        // 255.
        uint8_t grey;  // the background's 131
    };
    const Case cases[] = {{0, 131}, {-64, 255}, {-32, 195}, {64, 3}, {128, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flash);
        Title t = quiet_title();
        t.fade = c.flash;
        Canvas canvas = painting();
        paint::title_page(canvas, title, t, kReveal, kReds);
        EXPECT_EQ(morvek_test::canvas_rgba(canvas, 40, 200), (morvek_test::Rgba{c.grey, c.grey, c.grey, 255}));
    }
}

TEST(FrontendTitle, MenuRowsUseTheSwappedArtworkRowsAndTheCursorsColour) {
    auto title = title_artwork();
    Title t = Title::at_menu();
    // The cursor stands on the third row, one of the two whose artwork is swapped. This way the
    // test can tell a highlight chosen by screen row from one chosen by artwork row.
    t.cursor = 2;
    {
        Canvas canvas = morvek_test::recording_canvas();
        paint::title_page(canvas, title, t, kReveal, kReds);
        const auto all = morvek_test::recorded_sprites(*canvas.frame);
        ASSERT_GE(all.size(), 8u);
        // Maps screen row to artwork row: the last two are exchanged, so screen row 2 reads its
        // cell from pixel row 12 and screen row 3 from pixel row 8.
        const std::array<float, 4> rows = {0, 1, 3, 2};
        for (size_t r = 0; r < 4; ++r) {
            SCOPED_TRACE(r);
            // The menu is the last thing drawn, four pairs of bar and words, so counting back from
            // the end finds it regardless of how many sprites come before.
            const RecordedSprite& bar = all[all.size() - 8 + 2 * r];
            const RecordedSprite& words = all[all.size() - 8 + 2 * r + 1];
            EXPECT_EQ(bar.key, image_key(title[15]));
            EXPECT_EQ(bar.blend, Blend::Subtract);
            EXPECT_EQ(words.key, image_key(title[14]));
            EXPECT_EQ(words.blend, r == 2 ? Blend::Add : Blend::AddQuarter);
            for (const auto* s : {&bar, &words}) {
                EXPECT_EQ(s->source[1], rows[r] * 4);
                EXPECT_EQ(s->source[3], 4);
                EXPECT_FLOAT_EQ(s->centre[1], 47 + 16 * float(r));
            }
        }
        EXPECT_TRUE(canvas.labels.empty());
    }
    Canvas canvas = morvek_test::recording_canvas();
    // The same title is painted again with text in place of the word pictures. The labels are
    // expected in screen order, so the artwork's swap must not be applied to them.
    canvas.text_mode = true;
    paint::title_page(canvas, title, t, kReveal, kReds);
    const std::array<const char*, 4> texts = {"任務開始", "忍術指南", "虎の巻", "各種設定"};
    ASSERT_EQ(canvas.labels.size(), 4u);
    for (size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(canvas.labels[r].text, texts[r]);
        // A label starts above the sprite's centre by 0.6 of the cell height: 47 - 0.6 × 4 = 44.6
        // for the first row.
        EXPECT_FLOAT_EQ(canvas.labels[r].y, 47 + 16 * float(r) - 0.6f * 4);
        EXPECT_EQ(canvas.labels[r].color, r == 2 ? (std::array<uint8_t, 4>{255, 216, 145, 255})
                                                 : (std::array<uint8_t, 4>{220, 220, 220, 255}));
    }
    // The word sprites give way to the labels; the bars stay.
    EXPECT_EQ(sprites_of(canvas, title[14]).size(), 0u);
    EXPECT_EQ(sprites_of(canvas, title[15]).size(), 4u);
}

// The pixels must depend on the title's state alone, although the page writes palettes into
// artwork shared by all five paints here.
TEST(FrontendTitle, RepaintingATickGivesTheSamePixels) {
    auto title = title_artwork();
    Title early = Title::at_menu();
    early.timers[Title::G] = 10;
    early.timers[Title::C] = 150;
    Canvas first = painting();
    paint::title_page(first, title, early, kReveal, kReds);
    Canvas again = painting();
    paint::title_page(again, title, early, kReveal, kReds);
    EXPECT_EQ(first.pixels, again.pixels);
    // A later tick's palette writes are undone by repainting the earlier one.
    Canvas later = painting();
    paint::title_page(later, title, Title::at_menu(), kReveal, kReds);
    // Without this difference the comparison after it would prove nothing, since the later paint
    // might have left the artwork as it was.
    EXPECT_NE(later.pixels, first.pixels);
    Canvas back = painting();
    paint::title_page(back, title, early, kReveal, kReds);
    EXPECT_EQ(back.pixels, first.pixels);
}

TEST(FrontendTitle, RecordingAndPaintingDrawTheSameElements) {
    // Every element of the whole sequence at its end, recorded: one batch
    // per sprite in the Part's order.
    auto title = title_artwork();
    Title t = Title::at_menu();
    t.timers[Title::F] = 128;
    Canvas canvas = morvek_test::recording_canvas();
    paint::title_page(canvas, title, t, kReveal, kReds);
    std::vector<std::string> expected = {image_key(title[0])};
    for (size_t m = 0; m < 9; ++m) expected.push_back(image_key(title[m % 2 == 0 ? 5 : 6]));
    // Picture 7 appears twice in a row on purpose: two sprites of one picture must still be
    // recorded as two batches, otherwise the comparison of keys would come out one short.
    for (size_t i : {10, 11, 2, 7, 7, 9, 8, 4, 12, 13, 1, 3}) expected.push_back(image_key(title[i]));
    for (size_t r = 0; r < 4; ++r) {
        expected.push_back(image_key(title[15]));
        expected.push_back(image_key(title[14]));
    }
    EXPECT_EQ(batch_keys(canvas), expected);
}

// Character ---------------------------------------------------------------

struct Heroes {
    morvek_test::FrontendKit kit;
    morvek_test::FakeAssets game;
    Characters characters;
};

// Loads the characters once and shares them among the tests. The object is never deleted and is
// handed out as const, so a test that selects another hero works on a copy. If loading fails, the
// first caller reports it and the characters stay default-constructed.
const Heroes& heroes() {
    static const Heroes* made = [] {
        auto* h = new Heroes;
        h->kit.add(h->game);
        auto loaded = Characters::load(h->game, h->kit.tables());
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        if (loaded.ok()) h->characters = std::move(*loaded);
        return h;
    }();
    return *made;
}

// In order: the page background, the heading and the arrow. The arrow's width of 24 is the size
// the pulse test expects, with its sign flipped for the second hero.
std::vector<Image> player_artwork() {
    return {morvek_test::rows_picture(320, 240, 12, 20), morvek_test::solid_picture(96, 16, word(21, 0, 0)),
            morvek_test::solid_picture(24, 32, word(22, 0, 0))};
}

TEST(FrontendCharacter, ThePromptStripGivesWayToTextUnlessCircleConfirmsWithArtwork) {
    const auto player = player_artwork();
    for (const bool circle : {true, false}) {
        for (const bool text : {false, true}) {
            SCOPED_TRACE(testing::Message() << "circle " << circle << " text " << text);
            Canvas canvas = morvek_test::recording_canvas();
            canvas.text_mode = text;
            paint::character_page(canvas, player, heroes().characters, morvek_test::synthetic_math(),
                                  {.language = 1, .circle_confirms = circle, .ticks = 0});
            const auto background = sprites_of(canvas, player[0]);
            // The prompt is part of the background artwork, which can only be shown unchanged if
            // circle confirms and pictures are wanted. In the other three combinations its rows
            // are left out and a label is written there.
            const bool whole = circle && !text;
            ASSERT_EQ(background.size(), whole ? 1u : 2u);
            if (whole) {
                EXPECT_EQ(background[0].source, (std::array<float, 4>{0, 0, 320, 240}));
                EXPECT_TRUE(canvas.labels.empty());
                continue;
            }
            // The bands above and below rows 208-227.
            EXPECT_EQ(background[0].source, (std::array<float, 4>{0, 0, 320, 208}));
            EXPECT_EQ(background[1].source, (std::array<float, 4>{0, 228, 320, 12}));
            // The prompt label always comes first here. The heading becomes a second label only in
            // text mode; with cross confirming and pictures on, the heading remains a picture.
            ASSERT_EQ(canvas.labels.size(), text ? 2u : 1u);
            const auto& prompt = canvas.labels[0];
            EXPECT_EQ(prompt.text, labels::menu_buttons(1, circle));
            EXPECT_FLOAT_EQ(prompt.y, 89.6f);
            EXPECT_FLOAT_EQ(prompt.size, 11.2f);
            EXPECT_FLOAT_EQ(prompt.max_width, 224);
            EXPECT_EQ(prompt.x, 0);
            EXPECT_TRUE(prompt.centred);
            if (text) {
                EXPECT_EQ(canvas.labels[1].text, "Personnage");
            }
        }
    }
}

TEST(FrontendCharacter, TheArrowPointsAtTheSelectedHeroAndPulses) {
    const auto player = player_artwork();
    struct Case {
        size_t hero;
        uint32_t ticks;
        float x;
        // A negative width mirrors the arrow, so the same picture points the other way for the
        // hero on the right.
        float width;
        float light;
    };
    // p = ticks × 15 × 2π / 4096; light 128 + trunc(32 (cos p + sin 3p)).
    const Case cases[] = {
        {0, 0, -72, 24, 160},
        {1, 0, 72, -24, 160},
        {0, 50, -72, 24,
         static_cast<float>(128 + std::trunc(32 * (std::cos(750 * 2 * std::numbers::pi / 4096) +
                                                   std::sin(2250 * 2 * std::numbers::pi / 4096))))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hero);
        Characters chosen = heroes().characters;
        chosen.selected = c.hero;
        Canvas canvas = morvek_test::recording_canvas();
        paint::character_page(canvas, player, chosen, morvek_test::synthetic_math(),
                              {.language = 0, .circle_confirms = true, .ticks = c.ticks});
        const auto arrow = sprites_of(canvas, player[2]);
        ASSERT_EQ(arrow.size(), 1u);
        EXPECT_EQ(arrow[0].centre, (std::array<float, 2>{c.x, -16}));
        EXPECT_EQ(arrow[0].size[0], c.width);
        EXPECT_EQ(arrow[0].blend, Blend::Add);
        EXPECT_NEAR(arrow[0].light[0], c.light, 1e-3);
        // The heroes come between the background and the arrow; the heading last.
        const auto keys = batch_keys(canvas);
        // Background, arrow and heading account for three batches, so a fourth is needed to show
        // that a hero was drawn between them.
        EXPECT_GT(keys.size(), 3u);
        EXPECT_EQ(keys.front(), image_key(player[0]));
        EXPECT_EQ(keys[keys.size() - 2], image_key(player[2]));
        EXPECT_EQ(keys.back(), image_key(player[1]));
    }
}

// Missions ----------------------------------------------------------------

std::vector<Image> stage_artwork() {
    std::vector<Image> stage;
    for (uint16_t i = 0; i < 30; ++i) stage.push_back(morvek_test::solid_picture(20 + i, 10, word(i + 1, 5, 5)));
    stage[0] = morvek_test::rows_picture(640, 240, 16, 30);
    return stage;
}

morvek_pc::campaign::Campaign mission_campaign() {
    morvek_pc::campaign::Campaign campaign;
    campaign.stages.resize(11);
    for (uint64_t i = 0; i < 11; ++i) {
        campaign.stages[i].index = i;
        campaign.stages[i].mission = int32_t(i);
    }
    // Mission 4 is played on stage 6 here.
    std::swap(campaign.stages[4].mission, campaign.stages[6].mission);
    campaign.options.character = 1;
    // Records are kept by hero, then stage index, then layout. Layout 0 is left untouched, so it
    // serves as the one that has not been played.
    auto& records = campaign.progress.records[1][6];
    records[1] = {.enemies = 5, .friend_hits = 1};  // 400 − 30: rank 3
    records[2] = {.enemies = 1};                    // 400: rank 4
    return campaign;
}

constexpr std::array<int16_t, 2> kMarker = {-150, 20};

TEST(FrontendMissions, ThePanelSlidesInForSevenTicksBeforeTheMissionShows) {
    const auto stage = stage_artwork();
    const auto campaign = mission_campaign();
    struct Case {
        uint32_t ticks;
        // The panel moves 80 pixels a tick from 493: after 6 ticks it is at 493 - 480 = 13. A
        // seventh full step would reach -67, so it stops at its resting place of -3 instead.
        float panel_x;
        bool arrived;
    };
    const Case cases[] = {{0, 493, false}, {6, 13, false}, {7, -3, true}, {40, -3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticks);
        Canvas canvas = morvek_test::recording_canvas(640);
        paint::missions_page(canvas, stage, kMarker, 4, 1, campaign, {.circle_confirms = true, .ticks = c.ticks});
        const auto panel = sprites_of(canvas, stage[1]);
        ASSERT_EQ(panel.size(), 1u);
        EXPECT_EQ(panel[0].centre, (std::array<float, 2>{c.panel_x, 64}));
        const auto picture = sprites_of(canvas, stage[6]);
        const auto title = sprites_of(canvas, stage[16]);
        ASSERT_EQ(picture.size(), c.arrived ? 1u : 0u);
        ASSERT_EQ(title.size(), c.arrived ? 1u : 0u);
        if (!c.arrived) continue;
        EXPECT_EQ(picture[0].centre, (std::array<float, 2>{-190, 65}));
        EXPECT_EQ(title[0].centre, (std::array<float, 2>{80, 46}));
        const auto marker = sprites_of(canvas, stage[28]);
        ASSERT_EQ(marker.size(), 1u);
        EXPECT_EQ(marker[0].centre, (std::array<float, 2>{-150, 20}));
        // The marker's light climbs in steps of 16 and starts over every nine ticks: tick 7 gives
        // 192, and tick 40, being 4 past a multiple of nine, gives 144.
        EXPECT_EQ(marker[0].light[0], float(80 + 16 * (c.ticks % 9)));
    }
}

TEST(FrontendMissions, LayoutsShowTheStoredRanksInTheCursorsColours) {
    const auto stage = stage_artwork();
    const auto campaign = mission_campaign();
    Canvas canvas = morvek_test::recording_canvas(640);
    // The layout cursor is 1, so the middle column is the one drawn at full strength and its two
    // neighbours use the weaker blend. The columns lie 120 apart: -42, 78 and 198.
    paint::missions_page(canvas, stage, kMarker, 4, 1, campaign, {.circle_confirms = true, .ticks = 7});
    const auto empty = sprites_of(canvas, stage[29]);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].centre, (std::array<float, 2>{-42, 75}));
    EXPECT_EQ(empty[0].blend, Blend::AddQuarter);
    const auto third = sprites_of(canvas, stage[24]);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0].centre, (std::array<float, 2>{78, 77}));
    EXPECT_EQ(third[0].blend, Blend::Opaque);
    // Rank 4 uses picture 27 - 4 = 23, so a higher rank has a lower picture index.
    const auto fourth = sprites_of(canvas, stage[23]);
    ASSERT_EQ(fourth.size(), 1u);
    EXPECT_EQ(fourth[0].centre, (std::array<float, 2>{198, 77}));
    EXPECT_EQ(fourth[0].blend, Blend::AddQuarter);

    // A separate canvas keeps the text run's sprites apart from those above, which lets the
    // closing checks count what the labels replaced.
    Canvas text = morvek_test::recording_canvas(640);
    text.text_mode = true;
    paint::missions_page(text, stage, kMarker, 4, 1, campaign, {.language = 2, .circle_confirms = true, .ticks = 7});
    ASSERT_EQ(text.labels.size(), 4u);  // prompt, title, two ranks
    EXPECT_EQ(text.labels[0].text, labels::menu_buttons(2, true));
    EXPECT_FLOAT_EQ(text.labels[0].y, 93.6f);
    EXPECT_FLOAT_EQ(text.labels[0].max_width, 144);
    EXPECT_EQ(text.labels[0].color, (std::array<uint8_t, 4>{30, 35, 65, 255}));
    EXPECT_EQ(text.labels[1].text, labels::mission(2, 4));
    EXPECT_FLOAT_EQ(text.labels[1].x, 40);
    EXPECT_FLOAT_EQ(text.labels[1].y, 46 - 0.6f * 10);
    EXPECT_FLOAT_EQ(text.labels[1].max_width, 18);  // stage[16] is 36 wide
    EXPECT_EQ(text.labels[1].color, (std::array<uint8_t, 4>{57, 38, 17, 255}));
    EXPECT_EQ(text.labels[2].text, "Maestro Ninja");
    EXPECT_EQ(text.labels[2].color, (std::array<uint8_t, 4>{210, 133, 202, 255}));
    EXPECT_EQ(text.labels[3].text, "Gran Maestro");
    // Outside text mode a dimmed rank is a weaker blend; as a label it gets a lower alpha instead,
    // here for the column the cursor is not on.
    EXPECT_EQ(text.labels[3].color, (std::array<uint8_t, 4>{94, 78, 32, 0x66}));
    // The rank pictures give way to the labels; the empty layout stays.
    EXPECT_EQ(sprites_of(text, stage[24]).size(), 0u);
    EXPECT_EQ(sprites_of(text, stage[29]).size(), 1u);
}

TEST(FrontendMissions, BeingFoundCostsTwiceAsMuchOnStageEight) {
    const auto stage = stage_artwork();
    for (const uint64_t index : {8u, 7u}) {
        SCOPED_TRACE(index);
        auto campaign = mission_campaign();
        // Only the index changes, while the entry still names mission 6. The record is stored
        // under that same index below, so the two must be changed together for the page to find
        // it.
        campaign.stages[4].index = index;  // mission 6's entry
        campaign.progress.records[1][index][0] = {.enemies = 3, .found = 5};  // 300 − 5 p
        Canvas canvas = morvek_test::recording_canvas(640);
        paint::missions_page(canvas, stage, kMarker, 6, 0, campaign, {.circle_confirms = true, .ticks = 9});
        // The record is identical in both rounds, so the drop from rank 2 to rank 1 can only come
        // from the stage index.
        const size_t rank = index == 8 ? 1 : 2;
        const auto drawn = sprites_of(canvas, stage[27 - rank]);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].centre, (std::array<float, 2>{-42, 77}));
    }
}

TEST(FrontendMissions, AMissionTheCampaignCannotPlaceDrawsNoLayouts) {
    const auto stage = stage_artwork();
    struct Case {
        const char* name;
        uint64_t mission;
        // A plain function pointer is enough, since none of the lambdas captures anything. Each
        // one breaks a single link between mission, stage and record, in a campaign built anew for
        // that case.
        void (*edit)(morvek_pc::campaign::Campaign&);
        bool picture;
    };
    const Case cases[] = {
        {"no stage entry", 4, [](auto& c) { c.stages.erase(c.stages.begin() + 6); }, true},
        {"stage outside the tables", 4, [](auto& c) { c.stages[6].index = 11; }, true},
        {"hero 2", 4, [](auto& c) { c.options.character = 2; }, true},
        {"hero -1", 4, [](auto& c) { c.options.character = -1; }, true},
        {"mission 0", 0, [](auto&) {}, false},
        {"mission 11", 11, [](auto&) {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto campaign = mission_campaign();
        c.edit(campaign);
        Canvas canvas = morvek_test::recording_canvas(640);
        paint::missions_page(canvas, stage, kMarker, c.mission, 1, campaign, {.circle_confirms = true, .ticks = 7});
        // Covers the five rank pictures and the empty layout, none of which may appear. Picture 28
        // falls inside this range but is the map marker, which is drawn in every case.
        for (size_t i = 23; i <= 29; ++i) EXPECT_EQ(sprites_of(canvas, stage[i]).size(), i == 28 ? 1u : 0u) << i;
        // A valid mission adds its picture and title to the three batches named here. Missions 0
        // and 11 lie outside the numbers that have pictures, so only the three remain.
        EXPECT_EQ(canvas.frame->batches.size(), c.picture ? 5u : 3u);  // background, marker, panel
    }
}

TEST(FrontendMissions, ThePromptStripIsCutAndStretchedOverTheHole) {
    const auto stage = stage_artwork();
    const auto campaign = mission_campaign();
    Canvas canvas = morvek_test::recording_canvas(640);
    paint::missions_page(canvas, stage, kMarker, 4, 1, campaign, {.circle_confirms = false, .ticks = 0});
    const auto background = sprites_of(canvas, stage[0]);
    // Top, left and right of the hole, the bottom band, then the strip.
    ASSERT_EQ(background.size(), 5u);
    // The hole spans x 176 to 464 and y 210 to 228. The bands fit around it without overlap: 176 +
    // 288 + 176 = 640 across and 210 + 18 + 12 = 240 down.
    EXPECT_EQ(background[0].source, (std::array<float, 4>{0, 0, 640, 210}));
    EXPECT_EQ(background[1].source, (std::array<float, 4>{0, 210, 176, 18}));
    EXPECT_EQ(background[2].source, (std::array<float, 4>{464, 210, 176, 18}));
    EXPECT_EQ(background[3].source, (std::array<float, 4>{0, 228, 640, 12}));
    // The filler is taken from the 12 rows below the hole and stretched to its 18. Its centre is
    // measured from the middle of the page: 210 + 9 - 120 = 99.
    EXPECT_EQ(background[4].source, (std::array<float, 4>{176, 228, 288, 12}));
    EXPECT_EQ(background[4].centre, (std::array<float, 2>{0, 99}));
    EXPECT_EQ(background[4].size, (std::array<float, 2>{288, 18}));
    ASSERT_EQ(canvas.labels.size(), 1u);
    EXPECT_EQ(canvas.labels[0].text, labels::menu_buttons(0, false));
}

// The whole repaint ------------------------------------------------------

using morvek_pc::frontend::Frontend;
using morvek_pc::frontend::Page;

// The mission kit's campaign and its disc's files in memory, built once.
struct KitDisc {
    morvek_pc::campaign::Campaign campaign;
    morvek_test::FakeAssets assets;
};

// Shared by every Front and built on first use. If the assets cannot be made, the object is
// returned empty after the failure is reported, so callers still have to check that their front
// end exists.
const KitDisc& kit_disc() {
    static const KitDisc* made = [] {
        auto* kit = new KitDisc;
        const morvek_test::MissionKit mission;
        auto assets = mission.game_assets();
        EXPECT_TRUE(assets.ok()) << assets.error();
        if (!assets.ok()) return kit;
        morvek_pc::session::Options options;
        options.mission = morvek_test::MissionKit::kMission;
        auto campaign = morvek_pc::campaign::Campaign::create(options, *assets, std::nullopt);
        EXPECT_TRUE(campaign.ok()) << campaign.error();
        if (campaign.ok()) kit->campaign = std::move(*campaign);
        const auto files = mission.dravel().files();
        kit->assets.main = files.main;
        kit->assets.menu = files.menu;
        for (auto& [name, bytes] : mission.files()) kit->assets.files[name] = bytes;
        // Assigned after the mission's own files, so where both sets hold a name, the menu file is
        // the one kept.
        for (auto& [name, bytes] : mission.menus.files(false)) kit->assets.files[name] = bytes;
        return kit;
    }();
    return *made;
}

// A front end made from the kit's disc, holding this file's artwork and
// campaign records.
struct Front {
    morvek_pc::campaign::Campaign campaign = kit_disc().campaign;
    std::optional<Frontend> front;

    Front() {
        const auto records = mission_campaign();
        campaign.stages = records.stages;
        campaign.progress = records.progress;
        campaign.options.character = records.options.character;
        // Has to be set before Frontend::create, which is given this campaign.
        campaign.game.math = morvek_test::synthetic_math();
        auto made = Frontend::create(kit_disc().assets, "kit.cue", campaign, {});
        EXPECT_TRUE(made.ok()) << made.error();
        if (!made.ok()) return;
        front.emplace(std::move(*made));
        // The artwork is replaced after creation, so the pages draw pictures whose keys the tests
        // can recognise, and not those from the kit.
        front->title_images = title_artwork();
        front->player_images = player_artwork();
        front->stage_images = stage_artwork();
        front->characters = heroes().characters;
        // First points are indexed from 0 while missions count from 1, so entry 3 belongs to
        // mission 4, selected on the next line.
        front->tables.first_points[3] = kMarker;
        front->mission = 4;
        front->layout_cursor = 1;
    }

    // The page at that tick, recorded or painted.
    Frontend& at(Page page, uint32_t ticks, bool record) {
        front->page = page;
        front->page_ticks = ticks;
        front->canvas = Canvas::create(page.width());
        if (record) front->canvas.frame = draw::Frame::create({page.width(), 240}, nullptr);
        front->paint(campaign);
        return *front;
    }
};

// The level of a recorded frame's closing fade, or none.
std::optional<float> recorded_fade(const Canvas& canvas) {
    const auto& frame = *canvas.frame;
    if (frame.batches.empty()) return std::nullopt;
    const auto& last = frame.batches.back();
    const auto found = frame.images.find(last.key);
    if (last.blend != Blend::Subtract || last.end - last.first != 6 || found == frame.images.end() ||
        found->second->width != 1 || found->second->pixels[3] != 128) {
        return std::nullopt;
    }
    // Undoes the scaling: a level of 64 is stored as 128 / 255 and comes back as 64. A level of
    // 128 is clamped to 255 when stored, so it comes back as 127.5.
    return frame.vertices[last.first].color[0] * 255 / 2;  // min(2 level, 255) / 255
}

TEST(FrontendRepaint, EveryPageButTitleMovieAndBriefingFadesIn) {
    using Tag = Page::Tag;
    struct Case {
        Page page;
        uint32_t ticks;
        // The level is 128 less 8 per tick, and the results page loses only 4 per tick: 128 - 8 ×
        // 8 = 64 for the character page at tick 8, but 128 - 4 × 8 = 96 for the results. At 0 no
        // fade is drawn at all.
        std::optional<float> level;
    };
    const Case cases[] = {
        {{Tag::Character}, 0, 127.5f},  // 255 at most
        {{Tag::Character}, 8, 64},
        {{Tag::Character}, 16, std::nullopt},
        {{Tag::Missions}, 4, 96},
        {{Tag::Options}, 15, 8},
        {Page::choice(3), 2, 112},
        {{Tag::Results}, 8, 96},  // half as fast
        {{Tag::Results}, 31, 4},
        {{Tag::Shop}, 1, 120},
        {{Tag::Briefing}, 0, std::nullopt},
        {Page::playing(morvek_assets::frontend::Movie::Opening), 0, std::nullopt},
        {{Tag::Title}, 0, std::nullopt},
    };
    Front f;
    ASSERT_TRUE(f.front);
    // The title has a flash of its own; with it at 0, any fade found at the end of the title's
    // frame would have to come from the page fade.
    f.front->title.fade = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.page.tag) << " at " << c.ticks);
        const Frontend& front = f.at(c.page, c.ticks, true);
        const auto level = recorded_fade(front.canvas);
        // Must stop the test on a mismatch, because the next step reads the expected level
        // whenever a level was recorded.
        ASSERT_EQ(level.has_value(), c.level.has_value());
        if (level) {
            EXPECT_NEAR(*level, *c.level, 1e-3);
        }
    }
}

TEST(FrontendRepaint, PagesArePaintedFromTheFrontEndsFields) {
    Front f;
    ASSERT_TRUE(f.front);
    f.front->language_index = 3;
    f.front->circle_confirms = true;
    // Tick 20 lies past both the panel's seven ticks and the sixteen of the fade, so the finished
    // page is what gets recorded.
    const Frontend& missions = f.at({Page::Tag::Missions}, 20, true);
    EXPECT_EQ(sprites_of(missions.canvas, f.front->stage_images[28])[0].centre, (std::array<float, 2>{-150, 20}));
    EXPECT_EQ(sprites_of(missions.canvas, f.front->stage_images[24]).size(), 1u);  // rank 3 in column 1
    EXPECT_EQ(sprites_of(missions.canvas, f.front->stage_images[24])[0].blend, Blend::Opaque);
    // This repaint is set up by hand because at() would create a new canvas and lose the text
    // mode. The new frame keeps the earlier batches out of the counts.
    f.front->canvas.frame = draw::Frame::create({640, 240}, nullptr);
    f.front->canvas.text_mode = true;
    // A number past the last mission is clamped for the marker, which takes entry 9, but not for
    // the picture, title and ranks, so a single label is left.
    f.front->mission = 12;  // no picture, the marker of mission 10
    f.front->tables.first_points[9] = {7, 8};
    f.front->page_ticks = 20;
    f.front->paint(f.campaign);
    EXPECT_EQ(sprites_of(f.front->canvas, f.front->stage_images[28])[0].centre, (std::array<float, 2>{7, 8}));
    EXPECT_EQ(f.front->canvas.labels.size(), 1u);  // the prompt alone

    f.front->characters.selected = 1;
    const Frontend& character = f.at({Page::Tag::Character}, 3, true);
    EXPECT_EQ(sprites_of(character.canvas, f.front->player_images[2])[0].centre, (std::array<float, 2>{72, -16}));

    f.front->title = Title::at_menu();
    f.front->title.cursor = 3;
    const Frontend& title = f.at({Page::Tag::Title}, 3, true);
    const auto words = sprites_of(title.canvas, f.front->title_images[14]);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[3].blend, Blend::Add);
    // The reveal read the tables' indices and the front end's reds.
    f.front->tables.menu_indices = kReveal;
    f.front->title_reds = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    f.at({Page::Tag::Title}, 3, false);
    // Entry 12 is at position 3 in kReveal, so it takes the fourth red, 4.
    EXPECT_EQ(f.front->title_images[1].palette[12], 4);
}

TEST(FrontendRepaint, TheMoviePageWithoutAMovieIsClearedAndNotFaded) {
    Front f;
    ASSERT_TRUE(f.front);
    const Frontend& front = f.at(Page::playing(morvek_assets::frontend::Movie::Opening), 0, false);
    EXPECT_TRUE(morvek_test::drawn_pixels(front.canvas).empty());
    // The last pixel of the 320 × 240 page is opaque black, so the clear reached the far corner
    // and did not leave the canvas transparent.
    EXPECT_EQ(morvek_test::canvas_rgba(front.canvas, 319, 239), (morvek_test::Rgba{0, 0, 0, 255}));
    EXPECT_TRUE(front.canvas.labels.empty());
}

TEST(FrontendRepaint, ShopNumbersUseTheMissionArtworksDigits) {
    Front f;
    ASSERT_TRUE(f.front);
    // Ten digits of 6 × 9 pixels side by side, so digit d starts at x = 6 × d.
    f.front->artwork.digits = morvek_test::solid_picture(60, 9, word(31, 31, 31));
    f.front->canvas = morvek_test::recording_canvas();
    f.front->shop_number(45, 0, 0);
    const auto cells = sprites_of(f.front->canvas, f.front->artwork.digits);
    ASSERT_EQ(cells.size(), 2u);
    // Digits are drawn from the right, units first: for 45 the 5 comes first, cut at x = 30 and
    // centred at -27, and the 4 follows 6 pixels to its left.
    EXPECT_EQ(cells[0].source, (std::array<float, 4>{30, 0, 6, 9}));
    EXPECT_EQ(cells[0].centre, (std::array<float, 2>{-27, 0}));
    EXPECT_EQ(cells[1].centre, (std::array<float, 2>{-33, 0}));
}

// What a new user sees on the disc kit_disc writes, through the real disc
// reader: the title at four ticks, the character and the mission page.
TEST(FrontendRepaint, TheKitDiscOpensAsAFrontEndAndPaintsTheStartSequence) {
    morvek_test::TempDir dir;
    const auto files = morvek_test::write_kit_replay(dir.path());
    auto disc = morvek_pc::source::platform::open_disc(files.cue);
    ASSERT_TRUE(disc.ok()) << disc.error();
    auto profile = morvek_assets::game::BuildProfile::load(files.profile);
    ASSERT_TRUE(profile.ok()) << profile.error();
    // The disc and the profile are moved into the assets here, so neither may be used afterwards.
    auto assets = morvek_assets::game::GameAssets::open(std::move(*disc), std::move(*profile));
    ASSERT_TRUE(assets.ok()) << assets.error();
    morvek_pc::session::Options options;
    options.mission = morvek_test::MissionKit::kMission;
    auto campaign = morvek_pc::campaign::Campaign::create(options, *assets, std::nullopt);
    ASSERT_TRUE(campaign.ok()) << campaign.error();
    auto made = Frontend::create(*assets, files.cue, *campaign, {});
    ASSERT_TRUE(made.ok()) << made.error();
    Frontend& f = *made;

    // The ticks must be in ascending order, because the title is only ever advanced: the loop
    // below runs it forward from wherever the previous round stopped.
    for (const uint32_t tick : {0u, 250u, 650u, 800u}) {
        while (f.title.frame < tick) f.title.tick();
        f.paint(*campaign);
        // An empty result means the picture was written; otherwise the returned text appears in
        // the failure message.
        EXPECT_EQ(morvek_test::write_canvas_png("frontend_title_" + std::to_string(tick), f.canvas), "");
        // Black at the first tick (flash 128), drawn from then on.
        EXPECT_EQ(morvek_test::drawn_pixels(f.canvas).empty(), tick == 0) << tick;
    }
    // Goes through set_page as a running front end would, unlike Front::at. The tick count is then
    // set to 20, which is late enough for the fade to be over.
    f.set_page({Page::Tag::Character});
    f.page_ticks = 20;
    f.paint(*campaign);
    EXPECT_EQ(morvek_test::write_canvas_png("frontend_character", f.canvas), "");
    EXPECT_FALSE(morvek_test::drawn_pixels(f.canvas).empty());
    f.set_page({Page::Tag::Missions});
    f.page_ticks = 20;
    f.paint(*campaign);
    // Nothing in this test sets the width, so the canvas has to have taken on the mission page's
    // 640 pixels by itself.
    EXPECT_EQ(f.canvas.width, 640u);
    EXPECT_EQ(morvek_test::write_canvas_png("frontend_missions", f.canvas), "");
    EXPECT_FALSE(morvek_test::drawn_pixels(f.canvas).empty());
}

}  // namespace pages_test
