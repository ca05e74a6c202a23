/*
 * Exercises Grid from raw bytes through parse, then the centre and object_cell queries, and
 * finally the codec. The msd helper turns stated counts, origin and entries into file bytes, so a
 * test spells out just what it depends on. Both queries rest on what parse stored: cells numbered
 * with layers fastest, then z, then x, and a layer height chosen by the map number. Refusals come
 * back as message strings and are compared whole.
 */
#include "assets/morvek2/level/grid.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/codec.h"
#include "tests/support/morvek2_files.h"

namespace morvek_assets::morvek2::level::grid {
namespace {

using morvek_test::Msd;

TEST(Morvek2Grid, ParseChecksTheCountsAndTheEntryBytes) {
    struct Case {
        const char* what;
        std::array<int16_t, 3> counts;
        int64_t missing = 0;  // entry bytes cut from the end
        std::string message;  // empty: parses
    };
    // The header takes 12 bytes and an entry 4, so 64 * 64 * 64 cells need 262,144 * 4 = 1,048,576
    // bytes after offset 12; cutting one leaves 1,048,587. Both ends of the 1 to 64 range are
    // covered, on different axes.
    const Case cases[] = {
        {"largest", {64, 64, 64}, 0, ""},
        {"one byte short", {64, 64, 64}, 1, "Missing asset bytes 12+1048576, length 1048587"},
        {"x zero", {0, 1, 1}, 0, "Invalid Morvek 2 map dimensions"},
        {"layers 65", {1, 65, 1}, 0, "Invalid Morvek 2 map dimensions"},
        {"z negative", {1, 1, -1}, 0, "Invalid Morvek 2 map dimensions"},
        {"no entries", {1, 1, 1}, 4, "Missing asset bytes 12+4, length 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = morvek_test::msd({.counts = c.counts, .occupied = {0}});
        bytes.resize(bytes.size() - size_t(c.missing));
        const auto grid = Grid::parse(bytes, 0);
        if (c.message.empty()) {
            ASSERT_TRUE(grid.ok()) << grid.error();
            EXPECT_EQ(grid->cells.size(), 64u * 64 * 64);
            EXPECT_EQ(grid->cells[0], 0u);
        } else {
            EXPECT_EQ(grid.error(), c.message);
        }
    }
    // Eleven zero bytes hold zero counts as well, yet the length message wins: the six count bytes
    // at offset 6 must be present before their values are judged.
    EXPECT_EQ(Grid::parse(Bytes(11, 0), 0).error(), "Missing asset bytes 6+6, length 11");
}

TEST(Morvek2Grid, OccupiedCellsCountUpInCellOrder) {
    // Only the first half-word of an entry counts; trailing bytes are ignored.
    Bytes bytes = morvek_test::msd(
        {.origin = {-5, 7, 300}, .counts = {1, 5, 1}, .entries = {{0, 1, 0x00010000, 0xFFFF0005, 0x00000700}}});
    bytes.insert(bytes.end(), {9, 9, 9});
    // The low half-words are 0, 1, 0, 5 and 0x700, so cells 1, 3 and 4 are occupied and numbered
    // 0, 1, 2. The third entry has a bit set in its high half alone and stays empty.
    const Grid grid = Grid::parse(bytes, 3).value();
    EXPECT_EQ(grid.origin, (std::array<int16_t, 3>{-5, 7, 300}));
    EXPECT_EQ(grid.size, (std::array<int16_t, 3>{1, 5, 1}));
    EXPECT_EQ(grid.layer_height, 16);
    EXPECT_EQ(grid.cells, (std::vector<std::optional<uint32_t>>{std::nullopt, 0, std::nullopt, 1, 2}));
}

TEST(Morvek2Grid, CentresRunLayersFastestThenZThenX) {
    const Bytes bytes = morvek_test::msd({.counts = {2, 3, 4}});
    const Grid grid = Grid::parse(bytes, 0).value();
    // With 3 layers and 4 z steps, 13 = 1 * 12 + 0 * 3 + 1: x 1, z 0, layer 1. Cells are 16 wide
    // and centred at +8, and y falls as layers rise, hence -(16 + 8) = -24. Cell 23 is the last: x
    // 1, z 3, layer 2.
    EXPECT_EQ(grid.center(13), (std::array<int32_t, 3>{24, -24, 8}));
    EXPECT_EQ(grid.center(0), (std::array<int32_t, 3>{8, -8, 8}));
    EXPECT_EQ(grid.center(23), (std::array<int32_t, 3>{24, -40, 56}));

    // Map 4's layers are 6 units high, the others' 16.
    const Bytes raised = morvek_test::msd({.origin = {100, 50, -20}, .counts = {1, 2, 1}});
    // Height 6 puts the first centre half a layer below the origin, 50 - 3 = 47, and the next at
    // 41. Height 16 gives 42 and 26 from the same bytes, so the map number alone makes the
    // difference.
    const Grid low = Grid::parse(raised, 4).value();
    EXPECT_EQ(low.layer_height, 6);
    EXPECT_EQ(low.center(0), (std::array<int32_t, 3>{108, 47, -12}));
    EXPECT_EQ(low.center(1)[1], 41);
    const Grid high = Grid::parse(raised, 5).value();
    EXPECT_EQ(high.center(0)[1], 42);
    EXPECT_EQ(high.center(1)[1], 26);
}

TEST(Morvek2Grid, ObjectCellFollowsTheGamesArithmetic) {
    // Counts (2, 3, 4); cells 2, 3, 4, 9 and 13 occupied. Expected numbers
    // worked out with the wrapping unsigned steps.
    struct Case {
        const char* what;
        int16_t origin_y;
        uint32_t map;
        std::array<int32_t, 3> position;
        int32_t expected;  // -1: outside
    };
    // Positions are in thousandths: (20000, -20000, 5000) is x 20, 20 up, z 5, so 1 * 12 + 0 * 3 +
    // 1 = 13. An empty cell above layer 0 yields the one below, occupied or not; on layer 0 it
    // yields 0. The bounds apply to the final index, not to each axis: x -1 with z 5 gives -12 +
    // 15 + 1 = 4. The index is cut to signed 16 bits: x step 5,462 gives 65,545, which becomes 9,
    // while step 8,192 gives 98,305, which becomes -32,767.
    const Case cases[] = {
        {"occupied cell", 0, 0, {20000, -20000, 5000}, 13},
        {"empty cell on layer 0", 0, 0, {20000, -5000, 5000}, 0},
        {"empty layer 2 above an occupied cell", 0, 0, {5000, -40000, 20000}, 4},
        {"empty layer 2 above an empty cell", 0, 0, {20000, -40000, 20000}, 16},
        {"left of the origin, cut inside", 0, 0, {-1000, -16000, 80000}, 4},
        {"left of the origin, cut negative", 0, 0, {-1000, 0, 0}, -1},
        {"behind the origin", 0, 0, {0, 0, -1000}, -1},
        {"n wraps past 16 bits", 0, 0, {87392000, -20000, 0}, 9},
        {"n wraps to a negative cut", 0, 0, {87392000 + 16000 * 2730, -20000, 0}, -1},
        {"past the last cell", 0, 0, {32000, -40000, 64000}, -1},
        // 1,999 / -1,000 truncates to -1, so v = 16: layer 1, not 0.
        {"negative world y truncates", 17, 0, {0, 1999, 20000}, 4},
        // v = -1: map 4 divides to layer 0, the shift gives layer -1.
        {"height 6 divides", 0, 4, {0, 1000, 20000}, 3},
        {"height 16 shifts", 0, 0, {0, 1000, 20000}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Grid grid =
            Grid::parse(morvek_test::msd({.origin = {0, c.origin_y, 0}, .counts = {2, 3, 4}, .occupied = {2, 3, 4, 9, 13}}),
                        c.map)
                .value();
        const auto cell = grid.object_cell(c.position);
        if (c.expected < 0) {
            EXPECT_EQ(cell.error(), "Morvek 2 object is outside its map grid");
        } else {
            ASSERT_TRUE(cell.ok()) << cell.error();
            EXPECT_EQ(*cell, uint32_t(c.expected));
        }
    }
    // The extremes of the position range stay defined.
    const Grid grid = Grid::parse(morvek_test::msd({.counts = {64, 64, 64}}), 0).value();
    // The returned cell is discarded, so no particular result is pinned for these positions.
    for (const int32_t v : {INT32_MIN, INT32_MAX})
        EXPECT_NO_FATAL_FAILURE((void)grid.object_cell({v, v, v}));
}

TEST(Morvek2Grid, RoundTripsAndRefusesDecodedGridsParseWouldNotGive) {
    const Grid grid =
        Grid::parse(morvek_test::msd({.origin = {-3, 4, -5}, .counts = {2, 1, 2}, .occupied = {1, 3}}), 4).value();
    EXPECT_EQ(codec::decode<Grid>(codec::encode(grid)).value(), grid);

    struct Case {
        const char* what;
        std::array<int16_t, 3> size;
        size_t cells;
    };
    // In the first two rows the cell list agrees with the product of the counts, so the range
    // check has to refuse them by itself. The last two have valid counts and miss the product 4 by
    // one either way.
    const Case refused[] = {
        {"a count of 0", {0, 1, 1}, 0},
        {"a count of 65", {65, 1, 1}, 65},
        {"a cell list one short", {2, 1, 2}, 3},
        {"a cell list one long", {2, 1, 2}, 5},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        Grid bad = grid;
        bad.size = c.size;
        bad.cells.assign(c.cells, std::nullopt);
        EXPECT_EQ(codec::decode<Grid>(codec::encode(bad)).error(), "Invalid Morvek 2 map dimensions");
    }
    // The default values have to pass the decode check too, so a change to either must keep them
    // in step.
    EXPECT_TRUE(codec::decode<Grid>(codec::encode(Grid{})).ok());
}

}  // namespace
}  // namespace morvek_assets::morvek2::level::grid
