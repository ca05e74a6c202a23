#include "assets/codec.h"
#include "assets/terrain/editing.h"
#include "core/terrain.h"
#include "core/terrain_cache.h"

#include <gtest/gtest.h>

#include "tests/support/acm_writer.h"
#include "tests/support/math_tables.h"
#include "tests/support/printers.h"

namespace morvek_core::terrain {
namespace {

using morvek_test::flat_node;
using morvek_test::terrain_map;
using V = Vector3<int32_t>;

constexpr int32_t kNone = kNoFloor;

const math::Math& test_math() {
    static const math::Math m = math::Math::create(morvek_test::synthetic_math_tables()).value();
    return m;
}

int32_t query(const AreaMap& map, const V& p, uint16_t flags) {
    Cursor cursor(map);
    auto r = level(map, cursor, p, flags);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.value_or(-1);
}

TEST(NodeLevel, MaskAndSlopes) {
    // x 0..3: a span of 4, so each column of the mask is one unit wide.
    const Node slope_x = flat_node(0, 0, 3, 3, 10, 0x4000, 0xFFFF, 8);
    const Node slope_z = flat_node(0, 0, 3, 3, 10, 0x8000, 0xFFFF, 8);
    const Node both = flat_node(0, 0, 3, 3, 10, 0xC000, 0xFFFF, 8);
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(*node_level(slope_x, x, 2), 10 + 2 * x);
        EXPECT_EQ(*node_level(slope_z, 2, x), 10 + 2 * x);
        EXPECT_EQ(*node_level(both, x, x), 10);
    }
    // Only cell (1, 2) of the 4 x 4 mask is present.
    const Node holed = flat_node(0, 0, 7, 7, -3, 0, uint16_t(1u << (1 + 4 * 2)));
    EXPECT_EQ(*node_level(holed, 2, 4), -3);
    EXPECT_EQ(*node_level(holed, 0, 4), kNone);
    EXPECT_EQ(*node_level(holed, 2, 6), kNone);
    // A point left of the node reaches bit 31 of the mask, which is never set.
    EXPECT_EQ(*node_level(flat_node(0, 0, 7, 7, 5), -2, 0), kNone);
    // The height wraps at 16 bits.
    EXPECT_EQ(*node_level(flat_node(0, 0, 0, 0, 32767, 0x4000, 0xFFFF, 100), 0, 0), 32767);
    EXPECT_EQ(*node_level(flat_node(0, 0, 1, 0, 32767, 0x4000, 0xFFFF, 100), 1, 0), -32768 + 49);

    EXPECT_EQ(node_level(flat_node(5, 0, 4, 3, 0), 5, 0).error(), "Zero terrain span");
    EXPECT_EQ(node_level(flat_node(0, 9, 3, 8, 0), 0, 9).error(), "Zero terrain span");
}

TEST(NodeLevel, MaskCellsSplitSpansThatFourDoesNotDivide) {
    // A span of 10: the column of x is 4x / 10, so 0..2, 3..4, 5..7, 8..9.
    struct Case {
        const char* name;
        uint16_t division;
        int32_t x_from, x_to;  // the floor is there exactly at these x
    };
    for (const Case c : {Case{"column 0", 0x0001, 0, 2}, Case{"column 1", 0x0002, 3, 4},
                         Case{"column 2", 0x0004, 5, 7}, Case{"column 3", 0x0008, 8, 9}}) {
        SCOPED_TRACE(c.name);
        const Node node = flat_node(0, 0, 9, 9, 7, 0, c.division);
        for (int32_t x = 0; x <= 10; ++x)
            EXPECT_EQ(*node_level(node, x, 1), x >= c.x_from && x <= c.x_to ? 7 : kNone) << "x " << x;
    }
    // Rows split alike: row 2 holds z 5..7 (bits 8 to 11).
    const Node row = flat_node(0, 0, 9, 9, 7, 0, 0x0F00);
    for (int32_t z = 0; z < 10; ++z) EXPECT_EQ(*node_level(row, 4, z), z >= 5 && z <= 7 ? 7 : kNone) << "z " << z;
}

TEST(TerrainLevel, FlagsOnOneFloor) {
    // Floor y -100 (world -1000) over terrain x, z 0..99.
    const AreaMap map = terrain_map({{0, {flat_node(0, 0, 99, 99, -100)}}});
    struct Case {
        V point;
        uint16_t flags;
        int32_t expected;
    };
    const Case cases[] = {
        {{500, -1040, 500}, 0, -1000},
        {{500, -1040, 500}, kRelative, 40},
        {{500, -1000, 500}, 0, -1000},
        {{500, -1009, 500}, kRelative, 9},
        {{500, -995, 500}, 0, kNone},  // y / 10 truncates to -99, below the floor
        {{500, 0, 500}, 0, kNone},     // the floor is above the point
        {{500, 0, 500}, kRaisedStart, -1000},  // exactly 1,000 above
        {{500, 10, 500}, kRaisedStart, kNone},  // 1,010 above
        {{500, 10, 500}, kRaisedStart | kNoHeightLimit, -1000},
        {{500, 10, 500}, kRaisedStart | kNoHeightLimit | kRelative, -1010},
        {{-9, -1040, 500}, 0, -1000},   // x / 10 truncates toward zero
        {{-10, -1040, 500}, 0, kNone},
        {{1000, -1040, 500}, 0, kNone},  // outside the layer
    };
    for (const Case& c : cases)
        EXPECT_EQ(query(map, c.point, c.flags), c.expected)
            << c.point.x << "," << c.point.y << "," << c.point.z << " flags " << c.flags;
}

TEST(TerrainLevel, ChoiceOfNodeWithinARow) {
    const V p{500, 0, 500};
    struct Case {
        const char* what;
        std::vector<Node> nodes;
        uint16_t flags;
        int32_t expected;
    };
    const Case cases[] = {
        {"nearest floor below", {flat_node(0, 0, 99, 99, 60), flat_node(0, 10, 99, 99, 20)}, 0, 200},
        {"stop bit ends the row", {flat_node(0, 0, 99, 99, 60, 0x2000), flat_node(0, 10, 99, 99, 20)}, 0, 600},
        {"floor above is passed over", {flat_node(0, 0, 99, 99, -50), flat_node(0, 10, 99, 99, 20)}, 0, 200},
        {"first match takes it", {flat_node(0, 0, 99, 99, -50), flat_node(0, 10, 99, 99, 20)}, kFirstMatch, -500},
        {"first match, too high", {flat_node(0, 0, 99, 99, -150), flat_node(0, 10, 99, 99, 20)}, kFirstMatch, kNone},
        {"first match, no limit",
         {flat_node(0, 0, 99, 99, -150), flat_node(0, 10, 99, 99, 20)},
         kFirstMatch | kNoHeightLimit,
         -1500},
        {"first match, full mask ignores the slope", {flat_node(0, 0, 99, 99, 30, 0x4000, 0xFFFF, 40)}, kFirstMatch,
         300},
        {"first match, partial mask uses it", {flat_node(0, 0, 99, 99, 30, 0x4000, 0xFFFE, 40)}, kFirstMatch, 500},
        {"nodes past z end the scan", {flat_node(0, 60, 99, 99, 10), flat_node(0, 0, 99, 99, 20)}, 0, kNone},
        {"no-floor attribute", {flat_node(0, 0, 99, 99, 20, 0x0002)}, 0, kNone},
        {"hole in the mask", {flat_node(0, 0, 99, 99, 20, 0, 0x0000), flat_node(0, 0, 99, 99, 40)}, 0, 400},
    };
    for (const Case& c : cases) {
        const AreaMap map = terrain_map({{100, c.nodes}});
        EXPECT_EQ(query(map, p, c.flags), c.expected) << c.what;
    }
}

TEST(TerrainLevel, AnEditedSurfaceIsFoundInTheLayerItMovedTo) {
    const AreaMap source = terrain_map({{0, {flat_node(0, 0, 99, 99, 0)}}, {100, {flat_node(200, 0, 299, 99, 100)}}});
    Node raised = source.node(source.rows[0].node_offset(0)).value();
    raised.y = 100;  // below the first layer's key: the queries skip that layer for it
    const std::vector<morvek_assets::terrain::editing::SurfaceEdit> edits = {{0, 0, raised}};
    const AreaMap edited = source.edited(edits).value();
    EXPECT_EQ(query(source, {500, 990, 500}, 0), kNone);
    EXPECT_EQ(query(edited, {500, 990, 500}, 0), 1000);
    EXPECT_EQ(query(edited, {2500, 990, 500}, 0), 1000) << "the layer's own surface";
}

TEST(TerrainLevel, RowsAreSearchedFromTheKeyOn) {
    // Row keys 2 and 102 (level words 0 and 100).
    const AreaMap map = terrain_map({{0, {flat_node(0, 0, 99, 99, 0)}}, {100, {flat_node(0, 0, 99, 99, 100)}}});
    // A floor above the point in the first row hands over to the next row.
    EXPECT_EQ(query(map, {500, 10, 500}, 0), 1000);
    EXPECT_EQ(query(map, {500, -10, 500}, 0), 0);
    // t = 50 is past the first row's key: that row is skipped.
    EXPECT_EQ(query(map, {500, 500, 500}, 0), 1000);

    // A cursor left at a later row steps back to the first row whose key is not above t.
    Cursor cursor(map);
    cursor.row = 1;
    EXPECT_EQ(*level(map, cursor, {500, -10, 500}, 0), 0);
    EXPECT_EQ(cursor.row, 0u);

    cursor.row = 2;  // equal to the row count: allowed, finds nothing
    EXPECT_EQ(*level(map, cursor, {500, -10, 500}, 0), kNone);
    cursor.row = 3;
    EXPECT_EQ(level(map, cursor, {500, -10, 500}, 0).error(), "Invalid terrain row cursor");

    // First match ends a row at its first containing record even when that
    // record has a hole there; the search goes on in the next row.
    const AreaMap holed = terrain_map(
        {{0, {flat_node(0, 0, 99, 99, 5, 0, 0x0000), flat_node(0, 0, 99, 99, 0)}}, {100, {flat_node(0, 0, 99, 99, 100)}}});
    EXPECT_EQ(query(holed, {500, -10, 500}, 0), 0);
    EXPECT_EQ(query(holed, {500, -10, 500}, kFirstMatch), 1000);
}

TEST(TerrainLevel, CursorTracksTheLastNodeExamined) {
    const AreaMap map = terrain_map({{100, {flat_node(0, 0, 99, 99, 60, 0x0400), flat_node(0, 10, 99, 99, 20, 0x0010),
                                             flat_node(0, 20, 99, 99, 90, 0x0020)}}});
    Cursor cursor(map);
    EXPECT_EQ(*level(map, cursor, {500, 0, 500}, 0), 200);
    // The last containing record examined, not the one taken.
    EXPECT_EQ(cursor.node, map.rows[0].node_offset(2));
    EXPECT_EQ(cursor.row, 0u);
    EXPECT_EQ(cursor.key, 0);
    EXPECT_EQ(cursor.attributes, 0x0010);

    EXPECT_EQ(*level(map, cursor, {5000, 70, 500}, 0), kNone);
    EXPECT_EQ(cursor.attributes, kNoNode);
    EXPECT_EQ(cursor.key, 7);
}

TEST(TerrainLevel, CursorShortcut) {
    // A no-floor surface: the search refuses it, the shortcut does not look.
    const AreaMap map = terrain_map({{100, {flat_node(0, 0, 99, 99, 20, 0x0002)}}});
    Cursor cursor(map);
    const uint16_t flags = kCursorShortcut | kFirstMatch | kRaisedStart;  // 0x19
    EXPECT_EQ(*level(map, cursor, {500, 0, 500}, flags), kNone);
    EXPECT_EQ(cursor.attributes, 0x0002);
    EXPECT_EQ(cursor.key, -150);
    EXPECT_EQ(*level(map, cursor, {500, 0, 500}, flags), 200);
    EXPECT_EQ(cursor.attributes, kNoNode);
    // A new key searches again.
    EXPECT_EQ(*level(map, cursor, {500, 10, 500}, flags), kNone);
    // Without the flag the same key searches too.
    EXPECT_EQ(*level(map, cursor, {500, 10, 500}, kFirstMatch | kRaisedStart), kNone);

    // A cursor whose node lies outside the image fails on the shortcut read.
    Cursor stray(map);
    stray.key = 0;
    stray.node = map.bytes.size() - 8;
    EXPECT_EQ(level(map, stray, {500, 0, 500}, kCursorShortcut).error(),
              morvek_assets::format("Missing asset bytes {}+16, length {}", map.bytes.size() - 8, map.bytes.size()));
}

TEST(TerrainLevel, RecordsOutsideTheImageGiveTheRangeMessage) {
    // Decoded state whose layer claims one record more than the image holds.
    AreaMap map = terrain_map({{100, {flat_node(0, 0, 99, 99, 20)}}});
    map.rows[0].count = 2;
    Cursor cursor(map);
    EXPECT_EQ(level(map, cursor, {500, 0, 500}, 0).error(),
              morvek_assets::format("Missing asset bytes {}+16, length {}", map.bytes.size(), map.bytes.size()));
}

TEST(TerrainLevel, IndexedRowsStartTheScanWhereTheIndexSays) {
    // Two full-cover nodes, the nearer floor first; the index lets only cell 0
    // start at node 0, every other cell at node 1.
    std::array<uint16_t, 16> index{};
    index.fill(1);
    index[0] = 0;
    const auto indexed = [&](std::optional<std::array<int16_t, 4>> bounds) {
        morvek_test::AcmRow row =
            morvek_test::indexed_row(100, {flat_node(0, 0, 99, 99, 20), flat_node(0, 0, 99, 99, 60)}, index);
        row.bounds = bounds;
        auto map = AreaMap::parse(morvek_test::write_acm({row}));
        EXPECT_TRUE(map.ok()) << map.error();
        return std::move(map).value();
    };
    const AreaMap map = indexed(std::nullopt);
    struct Case {
        V point;
        int32_t expected;
    };
    const Case cases[] = {
        {{100, 0, 100}, 200},  // cell 0: both nodes
        {{600, 0, 100}, 600},  // cell 2: the first node is skipped
        {{990, 0, 990}, kNone},  // the far corner is cell 20: nothing to scan
    };
    for (const Case& c : cases) EXPECT_EQ(query(map, c.point, 0), c.expected) << c.point.x << "," << c.point.z;

    // A layer of zero width cannot be indexed; the query fails with the lookup.
    const AreaMap flat = indexed(std::array<int16_t, 4>{0, 0, 0, 99});
    Cursor cursor(flat);
    EXPECT_EQ(level(flat, cursor, {0, 0, 100}, 0).error(), "Zero ACM index span");
}

TEST(TerrainCursor, StartsAtTheFirstRow) {
    EXPECT_EQ(Cursor(AreaMap{}), Cursor());
    EXPECT_EQ(Cursor().key, kNone);
    EXPECT_EQ(Cursor().attributes, 0x81);
    const AreaMap plain = terrain_map({{0, {flat_node(0, 0, 1, 1, 0)}}});
    EXPECT_EQ(Cursor(plain).node, 32u);
    AreaMap indexed = plain;
    indexed.rows[0].index = 1234;
    EXPECT_EQ(Cursor(indexed).node, 1234u);
}

TEST(TerrainGrid, CellRowsAreScanned) {
    const Grid g{{0, 0}, 2, 2, 100};
    auto grid_map = [&](std::vector<Node> cell3) {
        auto map = AreaMap::from_grid(g, {{}, {}, {}, std::move(cell3)});
        EXPECT_TRUE(map.ok()) << map.error();
        return std::move(map).value();
    };
    const V p{1500, 0, 1500};  // cell 3
    struct Case {
        const char* what;
        std::vector<Node> nodes;
        uint16_t flags;
        int32_t expected;
    };
    const Case cases[] = {
        {"flat", {flat_node(100, 100, 199, 199, 50)}, 0, 500},
        {"floor above the point", {flat_node(100, 100, 199, 199, -5)}, 0, kNone},
        {"slope reaching below the point", {flat_node(100, 100, 199, 199, -10, 0x4000, 0xFFFF, 20)}, 0, 0},
        {"first match takes y", {flat_node(100, 100, 199, 199, -10, 0x4000, 0xFFFF, 20)}, kFirstMatch, -100},
        {"hole then floor", {flat_node(100, 100, 199, 199, 10, 0, 0), flat_node(100, 100, 199, 199, 30)}, 0, 300},
        {"hole with stop bit", {flat_node(100, 100, 199, 199, 10, 0x2000, 0), flat_node(100, 100, 199, 199, 30)}, 0,
         kNone},
        {"no-floor attribute", {flat_node(100, 100, 199, 199, 30, 0x0002)}, 0, kNone},
        {"relative", {flat_node(100, 100, 199, 199, 30)}, kRelative, 300},
        {"empty cell", {}, 0, kNone},
    };
    for (const Case& c : cases) EXPECT_EQ(query(grid_map(c.nodes), p, c.flags), c.expected) << c.what;

    const AreaMap map = grid_map({flat_node(100, 100, 199, 199, 50, 0x0040)});
    Cursor cursor;
    cursor.row = 99;  // the grid variant does not walk rows
    EXPECT_EQ(*level(map, cursor, p, kCursorShortcut), 500);
    EXPECT_EQ(cursor.row, 3u);
    EXPECT_EQ(cursor.node, map.rows[3].offset);
    EXPECT_EQ(cursor.attributes, 0x0040);
    EXPECT_EQ(*level(map, cursor, {2500, 0, 500}, 0), kNone);  // off the grid
    EXPECT_EQ(cursor.attributes, kNoNode);

    // A map holding fewer rows than cells is never indexed past its rows.
    AreaMap short_map = map;
    short_map.rows.resize(2);
    EXPECT_EQ(query(short_map, p, 0), kNone);
}

TEST(ParticleFloor, CacheHoldsFullMaskNodes) {
    const AreaMap map = terrain_map({{100, {flat_node(0, 0, 99, 99, 100)}}});
    const AreaMap nothing;
    std::optional<Node> cache;
    Cursor cursor(map);
    EXPECT_EQ(*particle_floor(map, cursor, {500, 990, 500}, cache, 0), 1000);
    ASSERT_TRUE(cache);
    EXPECT_EQ(*cache, flat_node(0, 0, 99, 99, 100));
    // The cached node answers without the map and without the flags.
    EXPECT_EQ(*particle_floor(nothing, cursor, {500, 900, 500}, cache, kRelative), 1000);
    EXPECT_EQ(*particle_floor(nothing, cursor, {500, -1000, 500}, cache, 0), 1000);  // 200 above
    // Out of the cache's vertical window the map is asked.
    EXPECT_EQ(*particle_floor(nothing, cursor, {500, -1010, 500}, cache, 0), kNone);
    EXPECT_EQ(*particle_floor(nothing, cursor, {500, 1010, 500}, cache, 0), kNone);

    // A sample below its floor is not cached.
    std::optional<Node> below;
    EXPECT_EQ(*particle_floor(map, cursor, {500, 1100, 500}, below, 0), 1000);
    EXPECT_FALSE(below);
    // Nor is a node with a partial mask.
    const AreaMap holed = terrain_map({{100, {flat_node(0, 0, 99, 99, 100, 0, 0x7FFF)}}});
    std::optional<Node> partial;
    Cursor holed_cursor(holed);
    EXPECT_EQ(*particle_floor(holed, holed_cursor, {500, 990, 500}, partial, 0), 1000);
    EXPECT_FALSE(partial);

    // A cached slope gives its height at the point.
    std::optional<Node> slope = flat_node(0, 0, 99, 99, 100, 0x4000, 0xFFFF, 100);
    EXPECT_EQ(*particle_floor(nothing, cursor, {500, 900, 500}, slope, 0), 1500);
}

TEST(GroundRay, MarchesUntilASampleIsBelowItsFloor) {
    const math::Math& m = test_math();
    const AreaMap map = terrain_map({{100, {flat_node(0, 0, 999, 999, 100)}}});  // floor at world 1000
    Cursor cursor(map);

    EXPECT_EQ(ground_ray(map, cursor, m, {500, 0, 500}, {500, 0, 500}, 0).error(),
              "Ground ray has a zero or negative step");
    EXPECT_EQ(ground_ray(map, cursor, m, {0, 0, 0}, {0, 0, 3000000}, 0).error(),
              "Ground ray has a zero or negative step");

    // Already at the floor and heading down: the first sample is below it.
    const V start{500, 1000, 500};
    const V down{500, 3000, 500};
    auto first = ground_ray(map, cursor, m, start, down, 0);
    ASSERT_TRUE(first.ok()) << first.error();
    const int32_t step = 2048000 / m.vector_distance({0, 2000, 0});
    EXPECT_EQ(first->t, step);
    EXPECT_EQ(first->last, start);

    // Level above the floor: every sample stays above it.
    const V from{500, 0, 500}, to{500, 0, 9500};
    auto across = ground_ray(map, cursor, m, from, to, 0);
    ASSERT_TRUE(across.ok()) << across.error();
    const int32_t across_step = 2048000 / m.vector_distance({0, 0, 9000});
    EXPECT_GE(across->t, 4096);
    EXPECT_LT(across->t - across_step, 4096);
    EXPECT_EQ(across->last, (V{500, 0, 500 + 9000 * (across->t - across_step) / 4096}));

    // From above, down through the floor: it stops at the first sample below.
    const V high{500, 0, 500};
    auto through = ground_ray(map, cursor, m, high, {500, 2000, 500}, 0);
    ASSERT_TRUE(through.ok());
    EXPECT_LT(through->t, 4096);
    EXPECT_LE(through->last.y, 1000);
    EXPECT_GT(2000 * through->t / 4096, 1000);
    EXPECT_LE(2000 * (through->t - 2048000 / m.vector_distance({0, 2000, 0})) / 4096, 1000);
}

TEST(TerrainVector, FourCornerProbe) {
    // Centre floor y 10 at terrain (50, 50); corners at distance 100 (10 terrain units).
    auto probe_map = [](Node corner4) {
        std::vector<Node> nodes = {
            flat_node(30, 30, 44, 44, 10),  // corner 1: same height
            flat_node(56, 30, 70, 44, 20),  // corner 2: lower
            flat_node(45, 45, 55, 55, 10, 0x0100),  // centre
            corner4,
            // corner 8: nothing
        };
        return terrain_map({{100, nodes}});
    };
    const V p{500, 0, 500};
    const AreaMap map = probe_map(flat_node(30, 56, 44, 70, 5));  // corner 4: higher
    Cursor cursor(map);
    auto probe = vector(map, cursor, p, 100, 0);
    ASSERT_TRUE(probe.ok()) << probe.error();
    Probe expected;
    expected.level = 100;
    expected.height = 100;
    expected.attributes = 0x0100;
    expected.walls = 8;
    expected.lower = 2;
    expected.higher = 4;
    expected.node = map.rows[0].node_offset(2);
    expected.row = 0;
    EXPECT_EQ(*probe, expected);

    struct Case {
        const char* what;
        Node corner4;
        uint16_t flags;
        uint8_t walls, higher;
    };
    const Case cases[] = {
        // 600 above the point, found only with the raised start.
        {"high floor not found", flat_node(30, 56, 44, 70, -60), 0, 8 | 4, 0},
        {"high floor is a wall", flat_node(30, 56, 44, 70, -60), kRaisedStart, 8 | 4, 0},
        {"slope is no wall", flat_node(30, 56, 44, 70, -60, 0x4000), kRaisedStart, 8, 4},
        {"without height limit", flat_node(30, 56, 44, 70, -60), kRaisedStart | kNoHeightLimit, 8, 4},
        {"400 above is no wall", flat_node(30, 56, 44, 70, -40), kRaisedStart, 8, 4},
    };
    for (const Case& c : cases) {
        const AreaMap m = probe_map(c.corner4);
        Cursor cur(m);
        auto r = vector(m, cur, p, 100, c.flags);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->walls, c.walls) << c.what;
        EXPECT_EQ(r->higher, c.higher) << c.what;
        EXPECT_EQ(r->lower, 2) << c.what;
    }
}

TEST(TerrainVector, NoFloorUnderThePoint) {
    const AreaMap map = terrain_map({{100, {flat_node(0, 0, 99, 99, 10)}}});
    Cursor cursor(map);
    auto probe = vector(map, cursor, {-500, 0, 500}, 10, 0);
    ASSERT_TRUE(probe.ok());
    EXPECT_EQ(probe->level, kNone);
    EXPECT_EQ(probe->height, 0);
    EXPECT_EQ(probe->attributes, 0x0002);
    EXPECT_EQ(probe->walls, 0x0F);
    EXPECT_EQ(probe->lower, 0x0F);
    EXPECT_EQ(probe->higher, 0x0F);
    // With no height limit the corners are still classified.
    auto open = vector(map, cursor, {-50, 0, 500}, 100, kNoHeightLimit);
    ASSERT_TRUE(open.ok());
    EXPECT_EQ(open->level, kNone);
    EXPECT_EQ(open->height, 0);
    EXPECT_EQ(open->walls, 1 | 4);
    EXPECT_EQ(open->lower, 2 | 8);
}

// The memo answers every probe and floor as the search does, the cursor
// left behind included: probes and floors interleaved and repeated from the cursors they leave, under flags that
// read the cursor's node, over two maps swapped in place as the alternative
// terrain is, and through a copy, which starts empty.
TEST(TerrainVector, ProbeMemoAnswersAsTheSearch) {
    AreaMap here = terrain_map({{100, {flat_node(30, 30, 44, 44, 10), flat_node(45, 45, 55, 55, 10, 0x0100),
                                       flat_node(56, 30, 70, 44, 20), flat_node(30, 56, 44, 70, -60, 0x4000)}},
                                {200, {flat_node(0, 0, 99, 99, 30)}}});
    AreaMap there = terrain_map({{150, {flat_node(0, 0, 60, 60, 25), flat_node(40, 40, 99, 99, 5, 0x2000)}}});
    struct Case {
        V point;
        int32_t distance;
        uint16_t flags;
    };
    const Case cases[] = {
        {{500, 0, 500}, 100, 0},
        {{500, 0, 500}, 100, kCursorShortcut | kRaisedStart},
        {{370, 50, 370}, 80, kRaisedStart},
        {{-500, 0, 500}, 10, 0},
        {{-50, 0, 500}, 100, kNoHeightLimit},
        {{500, 0, 500}, 100, kCursorShortcut | kRaisedStart},
        {{620, -200, 380}, 300, kNoHeightLimit | kRelative},
    };
    ProbeMemo memo;
    Cursor direct(here), remembered(here);
    for (int round = 0; round < 4; ++round) {
        if (round == 2) std::swap(here, there);
        ProbeMemo copy = memo;
        ProbeMemo& used = round == 3 ? copy : memo;
        for (const Case& c : cases) {
            const Result<Probe> want = vector(here, direct, c.point, c.distance, c.flags);
            const Result<Probe> got = used.vector(here, remembered, c.point, c.distance, c.flags);
            ASSERT_TRUE(want.ok()) << want.error();
            ASSERT_TRUE(got.ok()) << got.error();
            EXPECT_EQ(*got, *want) << "round " << round << " at " << c.point.x << ", " << c.point.z;
            EXPECT_EQ(remembered, direct) << "round " << round << " at " << c.point.x << ", " << c.point.z;
            // The floor alone, from the cursor the probe left, and once more
            // under the first-match rule the guards probe ahead with.
            for (const uint16_t flags : {c.flags, uint16_t(c.flags | kFirstMatch | kRelative)}) {
                const Result<int32_t> floor = level(here, direct, c.point, flags);
                const Result<int32_t> kept = used.level(here, remembered, c.point, flags);
                // A cursor left on the other map's node fails the shortcut's
                // read: the same message, and nothing kept.
                ASSERT_EQ(kept.ok(), floor.ok()) << "round " << round << " level at " << c.point.x;
                if (floor.ok())
                    EXPECT_EQ(*kept, *floor) << "round " << round << " level at " << c.point.x << ", " << c.point.z;
                else
                    EXPECT_EQ(kept.error(), floor.error()) << "round " << round << " level at " << c.point.x;
                EXPECT_EQ(remembered, direct) << "round " << round << " level at " << c.point.x << ", " << c.point.z;
            }
        }
    }
}

TEST(TerrainPassage, WalksAlongTheFloor) {
    // A strip of floor at y 0 over terrain x 0..999, z 0..9.
    const AreaMap map = terrain_map({{0, {flat_node(0, 0, 999, 9, 0)}}});
    const Vector3<int16_t> step{10, 0, 0};
    struct Case {
        const char* what;
        V start;
        int16_t count;
        std::optional<V> blocked;
        V point;  // the caller's point afterwards
    };
    const Case cases[] = {
        {"count 0 takes 100 steps", {5, 0, 50}, 0, std::nullopt, {995, 0, 50}},
        {"negative count too", {5, 0, 50}, -4, std::nullopt, {995, 0, 50}},
        {"five steps", {5, 0, 50}, 5, std::nullopt, {45, 0, 50}},
        {"one step is not tested", {9995, 0, 50}, 1, std::nullopt, {9995, 0, 50}},
        {"start without floor", {-500, 0, 50}, 10, V{-510, 0, 50}, {-500, 0, 50}},
        {"walks off the end", {9950, 0, 50}, 10, V{9990, 0, 50}, {10000, 0, 50}},
    };
    for (const Case& c : cases) {
        Cursor cursor(map);
        V point = c.start;
        auto r = passage(map, cursor, point, step, c.count);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
        EXPECT_EQ(*r, c.blocked) << c.what;
        EXPECT_EQ(point, c.point) << c.what;
    }
}

TEST(TerrainPassage, NoLookupsWhileUnderThePreviousRowsKey) {
    // Row 1 (key 102) holds two floor nodes at y 0; row 0 (key 52) is elsewhere,
    // so the walk's ceiling is 520 and a point on the floor stays under it.
    const std::vector<Node> strip = {flat_node(0, 0, 49, 9, 0), flat_node(50, 0, 99, 9, 0)};
    const AreaMap map = terrain_map({{50, {flat_node(500, 500, 510, 510, 0)}}, {100, strip}});
    const AreaMap flat = terrain_map({{100, strip}});
    for (const auto& [m, last] : {std::pair{&map, 505}, std::pair{&flat, 595}}) {
        Cursor cursor(*m);
        V point{5, 0, 50};
        auto r = passage(*m, cursor, point, {10, 0, 0}, 60);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_FALSE(*r);
        // Lookups happen only on leaving a node's scaled rectangle.
        EXPECT_EQ(point, (V{last, 0, 50}));
    }
}

TEST(TerrainDeterminism, SavedCursorContinuesIdentically) {
    std::vector<std::pair<int16_t, std::vector<Node>>> rows;
    for (int r = 0; r < 12; ++r) {
        std::vector<Node> nodes;
        for (int k = 0; k < 8; ++k)
            nodes.push_back(flat_node(int16_t(k * 10), int16_t(k * 12), int16_t(k * 10 + 40), int16_t(k * 12 + 30),
                                      int16_t(r * 20 + k), uint16_t(k == 5 ? 0x2000 : k), uint16_t(0xFFFF >> (k % 3))));
        rows.emplace_back(int16_t(r * 20 + 10), nodes);
    }
    const AreaMap map = terrain_map(rows);
    auto run = [&](Cursor& cursor, int from, int to) {
        std::vector<int32_t> out;
        for (int i = from; i < to; ++i) {
            const V p{(i * 37) % 900, (i * 53) % 2400 - 100, (i * 71) % 1000};
            const uint16_t flags = uint16_t(std::array<int, 7>{0, 1, 2, 3, 8, 0x19, 0x1A}[i % 7]);
            auto r = level(map, cursor, p, flags);
            EXPECT_TRUE(r.ok()) << r.error();
            out.push_back(r.value_or(-1));
        }
        return out;
    };
    Cursor straight(map);
    const auto first = run(straight, 0, 40);
    const auto second = run(straight, 40, 80);

    Cursor resumed(map);
    EXPECT_EQ(run(resumed, 0, 40), first);
    auto restored = morvek_assets::codec::decode<Cursor>(morvek_assets::codec::encode(resumed));
    ASSERT_TRUE(restored.ok());
    EXPECT_EQ(*restored, resumed);
    EXPECT_EQ(run(*restored, 40, 80), second);
    EXPECT_EQ(*restored, straight);
}

}  // namespace
}  // namespace morvek_core::terrain

namespace morvek_core::terrain {
namespace {

// The corner bytes index 16-entry tables, so a stored probe keeps them to
// four bits.
TEST(TerrainProbe, StoredCornersStayWithinFourBits) {
    Probe probe;
    probe.walls = 0x0F;
    probe.lower = 0x03;
    probe.higher = 0x0C;
    const auto bytes = morvek_assets::codec::encode(probe);
    ASSERT_EQ(morvek_assets::codec::decode<Probe>(bytes).value(), probe);
    for (uint8_t Probe::*corner : {&Probe::walls, &Probe::lower, &Probe::higher}) {
        Probe bad = probe;
        bad.*corner = 0x10;
        EXPECT_EQ(morvek_assets::codec::decode<Probe>(morvek_assets::codec::encode(bad)).error(),
                  "Invalid terrain probe corners");
    }
}

}  // namespace
}  // namespace morvek_core::terrain
