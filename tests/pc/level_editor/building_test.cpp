// Terrain stamps on tile missions of the synthetic theme: copying, pasting
// under the editing rules (all or nothing), turning, the clipboard text, and
// saved camera views.
#include "pc/level_editor/building.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/trial/theme.h"
#include "tests/support/json_checks.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"
#include "tests/support/trial_files.h"

namespace morvek_pc::level_editor::building {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::trial::Theme;
using morvek_assets::trial::mission::Cell;
using morvek_assets::trial::mission::Mission;
using morvek_assets::trial::mission::Objective;
using namespace morvek_test;

// Ground everywhere, each cell's ground numbered by its column so a copy's
// origin shows; the player at (16, 18) and the lord at (16, 14).
Mission striped() {
    Mission m = Mission::create(0, Objective::ReachLord, 0).value();
    // The map is stored row by row with 32 cells to a row, so i % 32 is the column. Index 35 is
    // column 3 of row 1, an odd column, and gets kTrialLedge2. The 0xFF leaves the cell without an
    // ornament.
    for (size_t i = 0; i < m.map.size(); ++i) m.map[i] = {(i % 32) % 2 ? kTrialLedge2 : kTrialGround, 0xFF};
    return m;
}

// Turns a result into one string, so a table of cases can hold either "ok" or the exact error in
// the same column and a failed check prints the message.
template <class R>
std::string text_of(const R& r) {
    return r.ok() ? "ok" : r.error();
}

// Fills every cell with the same value and checks nothing, so tests can build stamps that
// validation refuses: stamp_of(33, 1) has 33 matching cells but too long a side, and stamp_of(1,
// 0) has no cells at all.
Stamp stamp_of(int16_t width, int16_t height, Cell cell = {kTrialGround, 0xFF}) {
    return Stamp{"s", 0, width, height, std::vector<Cell>(size_t(width) * size_t(height), cell)};
}

TEST(TerrainStamps, CopyTakesTheRectangleBetweenAnyCorners) {
    Mission m = striped();
    // The ornament sits on the rectangle's smallest corner, so it must turn up in cells[0]. Column
    // 3 is odd and column 4 even, so the two grounds checked below also show that cells run along
    // the row first.
    m.cell(3, 4)->ornament = kTrialPlain;
    const Stamp one = Stamp::copy(m, {3, 4}, {5, 6}).value();
    EXPECT_EQ(one.name, "Terrain stamp");
    EXPECT_EQ(one.theme, 0u);
    EXPECT_EQ(one.width, 3);
    EXPECT_EQ(one.height, 3);
    EXPECT_EQ(one.cells[0], (Cell{kTrialLedge2, kTrialPlain}));
    EXPECT_EQ(one.cells[1], (Cell{kTrialGround, 0xFF}));
    // With the call above, these cover all four ways to name the rectangle by opposite corners.
    // The order of the drag must not reach the stamp.
    for (const auto& [a, b] : {std::pair<Corner, Corner>{{5, 6}, {3, 4}}, {{3, 6}, {5, 4}}, {{5, 4}, {3, 6}}})
        EXPECT_EQ(Stamp::copy(m, a, b).value(), one);
    // Both corners are included, so 0 to 31 gives 31 - 0 + 1 = 32 cells a side.
    const Stamp whole = Stamp::copy(m, {31, 31}, {0, 0}).value();
    EXPECT_EQ(whole.width, 32);
    EXPECT_EQ(whole.height, 32);
    EXPECT_EQ(whole.cells, m.map);
    EXPECT_EQ(Stamp::copy(m, {7, 7}, {7, 7}).value().cells.size(), 1u);
    // Each pair has one coordinate outside 0 to 31. The last would be 0 - (-32768) + 1 = 32769
    // cells high, more than an int16_t holds, so the corners have to be refused before a side is
    // stored in one.
    for (const auto& [a, b] : {std::pair<Corner, Corner>{{0, 0}, {32, 0}}, {{-1, 0}, {3, 3}}, {{0, 0}, {0, 32}},
                               {{0, -32768}, {0, 0}}})
        EXPECT_EQ(Stamp::copy(m, a, b).error(), "Select an area inside the map");
    // bounds only sorts the corners into smallest x, smallest y, largest x, largest y. It does not
    // look at the map, so negative values pass through it.
    EXPECT_EQ(bounds({5, -2}, {-3, 4}), (std::array<int16_t, 4>{-3, -2, 5, 4}));
}

TEST(TerrainStamps, PasteChecksInOrderThenPaintsEveryCell) {
    const Theme& theme = trial_theme();
    struct Case {
        const char* what;
        Stamp stamp;
        uint64_t mission_theme;
        int16_t x, y;
        std::string expected;
    };
    // The sides still say 2 by 2, which needs four cells, but only three are left.
    Stamp short_one = stamp_of(2, 2);
    short_one.cells.pop_back();
    Stamp theme3 = stamp_of(1, 1);
    theme3.theme = 3;
    // The fit is counted to the last covered cell: 4 wide at x 28 covers columns 28 to 31, the
    // map's last, while at x 29 it would need column 32.
    const Case cases[] = {
        {"4 wide at x 28", stamp_of(4, 1), 0, 28, 0, "ok"},
        {"4 wide at x 29", stamp_of(4, 1), 0, 29, 0, "The whole stamp must fit inside the map"},
        {"4 high at y 29", stamp_of(1, 4), 0, 0, 29, "The whole stamp must fit inside the map"},
        {"at x -1", stamp_of(1, 1), 0, -1, 0, "The whole stamp must fit inside the map"},
        {"at y 32", stamp_of(1, 1), 0, 0, 32, "The whole stamp must fit inside the map"},
        {"theme 3 into theme 5", theme3, 5, 0, 0, "This stamp uses another terrain theme"},
        {"a cell too few", short_one, 0, 0, 0, "Invalid terrain stamp dimensions or theme"},
        {"33 wide", stamp_of(33, 1), 0, 0, 0, "Invalid terrain stamp dimensions or theme"},
        {"an ornament tile as ground", stamp_of(1, 1, {kTrialPlain, 0xFF}), 0, 0, 0,
         "Choose a tile in this theme and layer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mission m = striped();
        // Set on the mission after it is built, so the theme 3 stamp meets a mission of another
        // theme. The other cases keep theme 0 on both sides.
        m.theme = c.mission_theme;
        const Mission before = m;
        EXPECT_EQ(text_of(c.stamp.paste(m, theme, c.x, c.y)), c.expected);
        // The whole mission is compared, so a refused paste may not leave even a cleared ornament
        // behind.
        if (c.expected != "ok") { EXPECT_EQ(m, before); }
    }
}

TEST(TerrainStamps, PasteReplacesTheRectanglesOrnamentsAndGround) {
    const Theme& theme = trial_theme();
    Mission m = striped();
    // Every one of these lies under a stamp cell whose ornament is 0xFF. They must disappear: an
    // empty ornament in a stamp clears the map's ornament and does not mean "keep what is there".
    for (int16_t x = 2; x <= 4; ++x) m.cell(x, 2)->ornament = kTrialBlock;
    m.cell(5, 2)->ornament = kTrialBlock;  // outside the rectangle
    Stamp s = stamp_of(3, 2, {kTrialLedge2, 0xFF});
    // Index 4 is 1 * 3 + 1, row 1 and column 1 of the stamp, which lands on map cell (3, 3) when
    // pasted at (2, 2).
    s.cells[4] = {kTrialGround, kTrialPlain};
    ASSERT_TRUE(s.paste(m, theme, 2, 2).ok());
    for (int16_t y = 2; y <= 3; ++y)
        for (int16_t x = 2; x <= 4; ++x) {
            const Cell expected = x == 3 && y == 3 ? Cell{kTrialGround, kTrialPlain} : Cell{kTrialLedge2, 0xFF};
            EXPECT_EQ(*m.cell(x, y), expected) << x << ", " << y;
        }
    EXPECT_EQ(m.cell(5, 2)->ornament, kTrialBlock);
    EXPECT_EQ(*m.cell(1, 2), (Cell{kTrialLedge2, 0xFF}));
}

TEST(TerrainStamps, PasteFailingAtItsLastCellChangesNothing) {
    const Theme& theme = trial_theme();
    Mission m = striped();
    // Both ornaments lie inside the rectangle, x 15 to 16 and y 17 to 18, and the stamp would
    // clear them. They and the ledge ground at (15, 17) show whether a failed paste puts back what
    // it had already changed.
    m.cell(15, 17)->ornament = kTrialBlock;
    m.cell(16, 17)->ornament = kTrialPlain;
    const Mission before = m;
    // The last cell is the player's: a wall under the player is refused
    // after the three cells before it painted.
    Stamp s = stamp_of(2, 2, {kTrialGround, 0xFF});
    // Index 3 is 1 * 2 + 1, so pasting at (15, 17) puts it on (16, 18).
    s.cells[3] = {kTrialWall, 0xFF};
    EXPECT_EQ(s.paste(m, theme, 15, 17).error(), "Move the character before removing its supporting ground");
    EXPECT_EQ(m, before);
    // The ornament limit counts the map after the rectangle is cleared.
    Mission full = striped();
    full.limits.ornaments = 2;
    full.cell(0, 0)->ornament = kTrialPlain;
    full.cell(1, 0)->ornament = kTrialPlain;
    Stamp two = stamp_of(2, 1, {kTrialGround, kTrialPlain});
    // The map is already at its limit of 2, but both ornaments are under the stamp: clearing
    // leaves 0 and painting brings it back to 2. Counting before the clear would refuse this
    // paste.
    EXPECT_TRUE(two.paste(full, theme, 0, 0).ok());
    const Mission full_before = full;
    // One row lower nothing is cleared, so the stamp's ornaments come on top of the 2 already
    // there and pass the limit.
    EXPECT_EQ(text_of(two.paste(full, theme, 0, 1)),
              "Ornament limit reached (2). Adjust project Limits in Level Studio to raise it.");
    EXPECT_EQ(full, full_before);
}

TEST(TerrainStamps, RotateTurnsAQuarterClockwise) {
    Stamp column = Stamp{"c", 0, 1, 3, {{2, 255}, {130, 200}, {255, 2}}};
    ASSERT_TRUE(column.rotate().ok());
    EXPECT_EQ(column.width, 3);
    EXPECT_EQ(column.height, 1);
    // Row 0 moves to the last column.
    EXPECT_EQ(column.cells, (std::vector<Cell>{{255, 66}, {194, 8}, {66, 255}}));

    Stamp s = stamp_of(2, 3);
    // Each ground holds its own index, so after a turn the low six bits tell which cell a tile
    // came from and the upper two bits how far it was turned.
    for (size_t i = 0; i < s.cells.size(); ++i) s.cells[i] = {uint8_t(i), 255};
    ASSERT_TRUE(s.rotate().ok());
    ASSERT_EQ(s.width, 3);
    // A cell at (x, y) moves to (old height - 1 - y, x), here with an old height of 3.
    EXPECT_EQ(s.cells[0 * 3 + 2].ground, 0 + 64);  // (0, 0) → (2, 0)
    EXPECT_EQ(s.cells[1 * 3 + 0].ground, 5 + 64);  // (1, 2) → (0, 1)
    // s has been turned once already, so three more turns complete the circle. Four additions of
    // 64 make 256, which wraps to 0 in a byte and gives back the first values.
    Stamp four = s;
    for (int turn = 0; turn < 3; ++turn) ASSERT_TRUE(four.rotate().ok());
    EXPECT_EQ(four.width, 2);
    for (size_t i = 0; i < four.cells.size(); ++i) EXPECT_EQ(four.cells[i].ground, uint8_t(i)) << i;

    // A stamp from a file whose cells do not match its sides.
    for (Stamp bad : {stamp_of(2, 2), stamp_of(0, 3), stamp_of(33, 1)}) {
        // Two of the stamps need adjusting: the 2 by 2 one loses a cell, and the one of width 0
        // gets three cells it has no room for. The 33 by 1 stamp keeps a matching count and fails
        // on its width alone.
        if (bad.width == 2) bad.cells.pop_back();
        if (bad.width == 0) bad.cells.resize(3);
        const Stamp before = bad;
        EXPECT_EQ(text_of(bad.rotate()), "Invalid terrain stamp dimensions or theme");
        EXPECT_EQ(bad, before);
    }
}

TEST(TerrainStamps, EveryTileValueOnEitherLayerSurvivesFourTurns) {
    // The value under test at column 0 of a 2 × 1 stamp, beside a plain
    // tile, so a turn moves it as well as turning it.
    for (const bool ornament : {false, true}) {
        // The counter is an int because a uint8_t could never exceed 255 and the loop would not
        // end.
        for (int v = 0; v <= 255; ++v) {
            SCOPED_TRACE(testing::Message() << (ornament ? "ornament " : "ground ") << v);
            const auto value = uint8_t(v);
            const Cell cell = ornament ? Cell{kTrialGround, value} : Cell{value, 0xFF};
            const Stamp start{"s", 0, 2, 1, {cell, {1, 0xFF}}};
            // These are 63, 127 and 191. Adding 64 to 191 would give 255, the value that means an
            // empty ornament, so rotate leaves all three unturned and returns true to report that
            // a tile kept its direction.
            const bool tile63 = value != 0xFF && (value & 0x3F) == 63;
            Stamp s = start;
            for (int turn = 1; turn <= 4; ++turn) {
                ASSERT_EQ(s.rotate().value(), tile63) << "turn " << turn;
                // Top left, then top of a column, bottom right, bottom of a column.
                const Cell& now = s.cells[std::array<size_t, 4>{0, 1, 1, 0}[size_t(turn - 1)]];
                const uint8_t layer = ornament ? now.ornament : now.ground;
                // The sum wraps in a byte: 200 goes through 8, 72 and 136 and is 200 again at turn
                // 4.
                const uint8_t expected = value == 0xFF || tile63 ? value : uint8_t(value + 64 * turn);
                EXPECT_EQ(layer, expected) << "turn " << turn;
            }
            EXPECT_EQ(s, start);
        }
    }
}

TEST(TerrainStamps, ClipboardTextAndItsLimits) {
    const Stamp s = Stamp{"Gate ✓", 0, 2, 1, {{1, 255}, {66, 10}}};
    const std::string text = s.clipboard_text().value();
    EXPECT_EQ(text, "morvek-stamp-v1\n"
                    R"({"name":"Gate ✓","theme":0,"width":2,"height":1,"cells":[{"ground":1,"ornament":255},)"
                    R"({"ground":66,"ornament":10}]})");
    EXPECT_EQ(Stamp::from_clipboard(text).value(), s);

    // Trailing spaces are valid JSON whitespace, so this text is exactly as long as the limit
    // allows and still has to read as the same stamp.
    std::string padded = text + std::string(kMaxClipboard - text.size(), ' ');
    ASSERT_EQ(padded.size(), 131072u);
    EXPECT_EQ(Stamp::from_clipboard(padded).value(), s);
    // Too large before the stamp line is looked at.
    EXPECT_EQ(Stamp::from_clipboard(std::string(131073, 'x')).error(), "Terrain clipboard is too large");

    // The stamp line is 15 characters and its newline, so the JSON starts at byte 16.
    const std::string json = text.substr(16);
    struct Case {
        std::string text;
        std::string expected;
    };
    Stamp short_one = s;
    short_one.cells.pop_back();
    // The first three fail on the stamp line, which must end in a bare newline. Columns in the
    // read errors count bytes of the JSON alone: it is 116 bytes long, the check mark taking
    // three, so text after it is reported at column 117.
    const Case cases[] = {
        {"morvek-stamp-v1\r\n" + json, "Clipboard does not contain a terrain stamp"},
        {"morvek-stamp-v1", "Clipboard does not contain a terrain stamp"},
        {json, "Clipboard does not contain a terrain stamp"},
        {text + R"({"name":"x"})", "Read terrain stamp: trailing characters at line 1 column 117"},
        {"morvek-stamp-v1\n" + codec::compact(codec::to_json(short_one)), "Invalid terrain stamp dimensions or theme"},
        {"morvek-stamp-v1\n" R"({"name":"x","theme":0,"width":2,"height":1})",
         "Read terrain stamp: missing field `cells` at line 1 column 43"},
        {"morvek-stamp-v1\n" R"(["x",0,40000,1,[]])",
         "Read terrain stamp: invalid value: integer `40000`, expected i16 at line 1 column 12"},
        {"morvek-stamp-v1\n" R"(["x",-1,1,1,[]])",
         "Read terrain stamp: invalid value: integer `-1`, expected u64 at line 1 column 7"},
        {"morvek-stamp-v1\n[]", "Read terrain stamp: invalid length 0, expected struct Stamp with 5 elements at line 1 column 2"},
        {"morvek-stamp-v1\n" R"(["x",12,1,1,[[1,2]]])", "Invalid terrain stamp dimensions or theme"},
    };
    for (const Case& c : cases) EXPECT_EQ(Stamp::from_clipboard(c.text).error(), c.expected) << c.text;
    // The array form reads as the object form.
    EXPECT_EQ(Stamp::from_clipboard("morvek-stamp-v1\n" R"(["Gate ✓",0,2,1,[[1,255],{"ornament":10,"ground":66}]])")
                  .value(),
              s);
    // Writing validates as well, which is why the short stamp in the table above had to be encoded
    // through the codec directly.
    EXPECT_EQ(short_one.clipboard_text().error(), "Invalid terrain stamp dimensions or theme");
    // GTEST_SKIP returns from the test, so the comparison that needs Python has to stay last; all
    // checks before it have run by then.
    if (!have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(python_json_dump(json, false), json);
}

TEST(TerrainStamps, StampValidity) {
    // Sides, name length and theme are all at their upper limits together, so the stamps copied
    // from it below each go wrong in just one way.
    Stamp s = stamp_of(32, 32);
    s.name = std::string(512, 'n');
    s.theme = 11;
    EXPECT_TRUE(s.validate().ok());
    // flat has no cells, which matches 1 * 0, so it can only be refused for its height. extra gets
    // a second cell that its 1 by 1 size does not account for.
    Stamp long_name = s, theme12 = s, flat = stamp_of(1, 0), extra = stamp_of(1, 1);
    long_name.name += 'n';
    theme12.theme = 12;
    extra.cells.push_back({});
    for (const Stamp& bad : {long_name, theme12, flat, extra})
        EXPECT_EQ(text_of(bad.validate()), "Invalid terrain stamp dimensions or theme");
}

TEST(SavedViews, ValidityRanges) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Position is at both ends of its range and fov at its lower end, so a bound that excluded its
    // own limit would fail here first.
    const View good{"v", {320000, -320000, 0}, 100, 1.56f, 10};
    EXPECT_TRUE(good.validate().ok());
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so infinity and NaN are
        // passed in as arguments.
        void (*change)(View&, float, float);
        bool valid;
    };
    // NaN has its own cases because every ordering comparison with it is false: a check that only
    // asks whether a value is below the minimum or above the maximum would accept it.
    const Case cases[] = {
        {"pitch -1.56", [](View& v, float, float) { v.pitch = -1.56f; }, true},
        {"pitch 1.57", [](View& v, float, float) { v.pitch = 1.57f; }, false},
        {"pitch NaN", [](View& v, float, float n) { v.pitch = n; }, false},
        {"fov 120", [](View& v, float, float) { v.fov = 120; }, true},
        {"fov 9.5", [](View& v, float, float) { v.fov = 9.5f; }, false},
        {"fov 121", [](View& v, float, float) { v.fov = 121; }, false},
        {"fov NaN", [](View& v, float, float n) { v.fov = n; }, false},
        {"yaw inf", [](View& v, float i, float) { v.yaw = i; }, false},
        {"yaw NaN", [](View& v, float, float n) { v.yaw = n; }, false},
        {"position 320001", [](View& v, float, float) { v.position[2] = 320001; }, false},
        {"position -inf", [](View& v, float i, float) { v.position[1] = -i; }, false},
        {"name 513 bytes", [](View& v, float, float) { v.name = std::string(513, 'v'); }, false},
        {"name 512 bytes", [](View& v, float, float) { v.name = std::string(512, 'v'); }, true},
    };
    for (const Case& c : cases) {
        View v = good;
        c.change(v, inf, nan);
        EXPECT_EQ(v.validate().ok(), c.valid) << c.what;
        if (!c.valid) { EXPECT_EQ(v.validate().error(), "Invalid saved camera view") << c.what; }
    }
    // Whole numbers and fractions must both read into the float fields, and 1.56 must give the
    // same float as the literal 1.56f, since the views are compared for equality.
    expect_json_reads<View>({{R"({"name": "v", "position": [320000, -320000, 0], "yaw": 100, "pitch": 1.56, "fov": 10})", good},
                             {R"(["v", [320000, -320000, 0.0], 100, 1.56, 10])", good}});
    expect_json_refused<View>({{R"({"name": "v", "position": [0, 0, 0], "yaw": 0, "pitch": 0})",
                                "missing field `fov` at line 1 column 58"},
                               {"[]", "invalid length 0, expected struct View with 5 elements at line 1 column 2"},
                               {"null", "invalid type: null, expected struct View at line 1 column 4"}});
}

}  // namespace
}  // namespace morvek_pc::level_editor::building
