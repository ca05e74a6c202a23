/*
 * Checks how numbers and the menu prompt reach a canvas: which strip cell is read, where it lands,
 * and when a text label takes the sprite's place. A recording canvas keeps the drawn sprites in
 * its frame as data, and cells() reduces them to source and centre for exact comparison. One test
 * paints real pixels instead and reads the colours back. Every case draws on a fresh canvas, so
 * the lists and counts hold the output of a single call. Expected cells are listed from the last
 * digit leftwards, which is the drawing order.
 */
#include "pc/frontend/paint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/frontend/draw.h"
#include "tests/support/canvas_probe.h"

namespace {

namespace raster = morvek_pc::frontend::raster;
namespace paint = morvek_pc::frontend::paint;
using morvek_pc::frontend::draw::Frame;
using morvek_test::RecordedSprite;
using raster::Blend;
using raster::Canvas;

// Each drawn cell as (source x, source y, centre x, centre y).
std::vector<std::array<float, 4>> cells(const Canvas& canvas) {
    // The blend and light checks do not stop the loop, so a mismatch fails the calling test while
    // the full list is still returned. Sprite size is left out of the rows, and callers that care
    // about it check it themselves.
    std::vector<std::array<float, 4>> out;
    for (const RecordedSprite& s : morvek_test::recorded_sprites(*canvas.frame)) {
        EXPECT_EQ(s.blend, Blend::Add);
        EXPECT_EQ(s.light, (std::array<float, 3>{128, 128, 128}));
        out.push_back({s.source[0], s.source[1], s.centre[0], s.centre[1]});
    }
    return out;
}

// Ten stacked 6 × 4 digit cells, and a row of eleven 12 × 8 cells.
const auto kColumn = morvek_test::solid_picture(6, 40, morvek_test::word(31, 31, 31));
// The eleventh cell starts at source x 10 × 12 = 120 and is read for a minus sign. The column
// strip has no such cell.
const auto kRow = morvek_test::solid_picture(132, 8, morvek_test::word(31, 31, 31));

// In column mode the given x and y are the centre of the last digit, and the source row is digit ×
// 4. For 1234, the 4 is read at y 16 and centred on x 50, then the 3 at y 12 on x 40, one step of
// 10 to the left.
TEST(FrontendDigits, ColumnStripWalksFromTheLastCharacter) {
    struct Case {
        const char* name;
        int32_t value;
        std::vector<std::array<float, 4>> expected;  // source x, y, centre x, y
    };
    const Case cases[] = {
        {"zero draws one cell", 0, {{0, 0, 50, -20}}},
        {"minus sign takes a place but draws nothing", -5, {{0, 20, 50, -20}}},
        {"four digits", 1234, {{0, 16, 50, -20}, {0, 12, 40, -20}, {0, 8, 30, -20}, {0, 4, 20, -20}}},
        {"minus between digits' places", -37, {{0, 28, 50, -20}, {0, 12, 40, -20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas = morvek_test::recording_canvas();
        paint::digits(canvas, kColumn, c.value, 50, -20, 10, true);
        EXPECT_EQ(cells(canvas), c.expected);
        for (const auto& s : morvek_test::recorded_sprites(*canvas.frame)) {
            EXPECT_EQ(s.size, (std::array<float, 2>{6, 4}));
        }
    }
}

// In row mode the position is a corner, so half a cell is added to get the centre. The source
// column is digit × 12: for -5 the digit is read at x 60, and the minus at x 120 lands one step of
// 14 to the left.
TEST(FrontendDigits, RowStripPlacesTheTopLeftCornerOfTheLastCell) {
    struct Case {
        const char* name;
        int32_t value;
        std::vector<std::array<float, 4>> expected;
    };
    // Cells are 12 × 8: the centre is 6 right of and 4 below the corner.
    const Case cases[] = {
        {"zero", 0, {{0, 0, 56, 4}}},
        {"separator cell for the minus", -5, {{60, 0, 56, 4}, {120, 0, 56 - 14, 4}}},
        {"four digits", 1234, {{48, 0, 56, 4}, {36, 0, 42, 4}, {24, 0, 28, 4}, {12, 0, 50 - 3 * 14 + 6, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas = morvek_test::recording_canvas();
        paint::digits(canvas, kRow, c.value, 50, 0, 14, false);
        EXPECT_EQ(cells(canvas), c.expected);
        for (const auto& s : morvek_test::recorded_sprites(*canvas.frame)) {
            EXPECT_EQ(s.size, (std::array<float, 2>{12, 8}));
        }
    }
}

TEST(FrontendDigits, PaintingDrawsTheSameCellsAsRecording) {
    // Digit d's cell is filled with red d + 1, so the pixel tells the cell.
    std::vector<uint16_t> words;
    // Cells follow each other from top to bottom, 24 words each, matching the column layout that
    // digits() reads when its last argument is true.
    for (uint16_t d = 0; d < 10; ++d) words.insert(words.end(), 6 * 4, morvek_test::word(d + 1, 0, 0));
    const auto strip = morvek_test::picture(6, 40, words);
    Canvas canvas = Canvas::create(320);
    canvas.clear();
    paint::digits(canvas, strip, -92, 0, 0, 10, true);
    // "2" centred on (160, 120), "9" ten to the left, nothing for the minus.
    EXPECT_EQ(morvek_test::canvas_rgba(canvas, 160, 120)[0], (3 * 255) / 31);
    // The 9 has red 10, and 10 × 255 / 31 is cut to 82 by integer division. The brackets matter,
    // as 255 / 31 taken first would give 8 and then 80.
    EXPECT_EQ(morvek_test::canvas_rgba(canvas, 150, 120)[0], (10 * 255) / 31);
    // Two digits of 24 pixels make 48. The step of 10 exceeds the cell width of 6, so the digits
    // cannot overlap and hide a missing pixel.
    EXPECT_EQ(morvek_test::drawn_pixels(canvas).size(), 2u * 6 * 4);
}

// The label is centred over the whole number: half of the three steps between four characters is
// 15, so 50 becomes 35, and the row strip adds its half cell of 6 to give 41. The width limit is 4
// × 10 = 40. On the 640 canvas x and the limit are halved, to 20.5 and 20.
TEST(FrontendDigits, TextModeRecordsOneRunAndDrawsNothing) {
    struct Case {
        bool column;
        uint32_t width;
        morvek_pc::fonts::Text expected;
    };
    // "-128": n = 4, step 10: x − 15 + dx.
    const Case cases[] = {
        {true, 320, {.text = "-128", .x = 35, .y = -25, .size = 8, .max_width = 40, .centred = true}},
        {false, 320, {.text = "-128", .x = 41, .y = -23, .size = 12, .max_width = 40, .centred = true}},
        {false, 640, {.text = "-128", .x = 20.5f, .y = -23, .size = 12, .max_width = 20, .centred = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        Canvas canvas = morvek_test::recording_canvas(c.width);
        canvas.text_mode = true;
        paint::digits(canvas, c.column ? kColumn : kRow, -128, 50, -20, 10, c.column);
        EXPECT_TRUE(canvas.frame->batches.empty());
        // This must stop the test on failure, because the next line indexes the first label.
        ASSERT_EQ(canvas.labels.size(), 1u);
        EXPECT_EQ(canvas.labels[0], c.expected);
    }
}

TEST(FrontendDigits, ShopNumbersStepSixPixelsInTenCells) {
    // 50 × 7: cells 5 wide; centres (x − 6k − 22.5, y).
    const auto strip = morvek_test::solid_picture(50, 7, morvek_test::word(31, 31, 31));
    Canvas canvas = morvek_test::recording_canvas();
    canvas.text_mode = true;  // no text form
    // For 207 the source x is digit × 5, giving 35, 0 and 10. The first centre is 100 − 22.5 =
    // 77.5, and each further digit moves 6 left. The zero inside the number is drawn like the
    // others.
    paint::strip_number(canvas, strip, 207, 100, 10);
    EXPECT_TRUE(canvas.labels.empty());
    EXPECT_EQ(cells(canvas), (std::vector<std::array<float, 4>>{
                                 {35, 0, 77.5f, 10}, {0, 0, 71.5f, 10}, {10, 0, 65.5f, 10}}));
    Canvas zero = morvek_test::recording_canvas();
    paint::strip_number(zero, strip, 0, 100, 10);
    EXPECT_EQ(cells(zero), (std::vector<std::array<float, 4>>{{0, 0, 77.5f, 10}}));
}

// The sprite is kept in just one of the four combinations. When cross confirms, a label replaces
// it even with text mode off, and the two button signs swap places.
TEST(FrontendPrompt, TheSpriteOnlyWithCircleConfirmsAndNoText) {
    const auto artwork = morvek_test::solid_picture(100, 10, morvek_test::word(31, 0, 0));
    // The sprite holds a pointer to the artwork, so the artwork has to outlive it.
    const raster::Sprite sprite{.width = 100, .height = 10, .position = {0, 100}, .image = &artwork};
    struct Case {
        bool circle;
        bool text_mode;
        const char* text;  // none: the sprite
    };
    const Case cases[] = {
        {true, false, nullptr},
        {true, true, "○ 決定\u3000× Back"},
        {false, false, "× 決定\u3000○ Back"},
        {false, true, "× 決定\u3000○ Back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.circle ? "circle" : "cross") + (c.text_mode ? " text" : ""));
        Canvas canvas = morvek_test::recording_canvas();
        canvas.text_mode = c.text_mode;
        paint::menu_prompt(canvas, sprite, c.circle, "Back");
        if (c.text == nullptr) {
            EXPECT_TRUE(canvas.labels.empty());
            EXPECT_EQ(canvas.frame->batches.size(), 1u);
            continue;
        }
        EXPECT_TRUE(canvas.frame->batches.empty());
        ASSERT_EQ(canvas.labels.size(), 1u);
        EXPECT_EQ(canvas.labels[0].text, c.text);
        EXPECT_EQ(canvas.labels[0].color, (std::array<uint8_t, 4>{220, 220, 220, 255}));
        EXPECT_FLOAT_EQ(canvas.labels[0].y, 94);  // over the sprite: 100 − 0.6 × 10
        // The label may be as wide as the sprite it stands in for.
        EXPECT_EQ(canvas.labels[0].max_width, 100);
    }
}

}  // namespace
