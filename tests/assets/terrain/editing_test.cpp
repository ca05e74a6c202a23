/*
 * Checks how a terrain map applies a list of surface edits and how a single edited surface is
 * checked for range. The edit tests build a map, copy a surface out with stored(), change some of
 * its fields and hand it to edited() with its row and surface number. That call gives back a new
 * map, whose rows, order and image offsets are then compared with the source. A surface whose
 * height changes goes to the row found by its key, y + dy + 2, except in grid maps, where it stays
 * in its cell. Refused edits come back as messages, which outcome() turns into plain strings for
 * the tables.
 */
#include "assets/terrain/editing.h"

#include <gtest/gtest.h>

#include "tests/support/acm_writer.h"

namespace morvek_assets::terrain {
namespace {

using editing::SurfaceEdit;
using morvek_test::flat_node;
using morvek_test::terrain_map;

// Three rows (keys 2, 102, 202 for level words 0, 100, 200), the middle one
// with two surfaces.
AreaMap three_rows() {
    // The surface at y 90 has key 92, above level 2, so it belongs to the row of level 102 too. It
    // is stored before the one with the lower z_min, so a rebuilt and sorted row 1 differs in
    // order from its source.
    return terrain_map({{0, {flat_node(0, 0, 99, 99, 0)}},
                        {100, {flat_node(0, 100, 99, 199, 90), flat_node(0, 0, 99, 99, 100)}},
                        {200, {flat_node(200, 0, 299, 99, 200)}}});
}

// Both numbers must exist in the map: rows[] does not check its subscript.
Node stored(const AreaMap& map, size_t row, uint32_t n) { return map.node(map.rows[row].node_offset(n)).value(); }

std::vector<Node> row_nodes(const AreaMap& map, size_t row) {
    std::vector<Node> out;
    for (uint32_t n = 0; n < map.rows[row].count; ++n) out.push_back(stored(map, row, n));
    return out;
}

// Success and failure share one string, so a table needs just one column for what it expects.
std::string outcome(const AreaMap& map, std::vector<SurfaceEdit> edits) {
    const auto r = map.edited(edits);
    return r.ok() ? "ok" : r.error();
}

// The limits of -32000 and 32000 are allowed themselves and hold for y and for y + dy separately:
// 30000 + 2000 passes, 30000 + 2001 does not. Bounds may shrink to a single point but not run
// backwards, as x 5 to 4 does.
TEST(TerrainEdits, Validate) {
    const std::string range = "Edited terrain exceeds the supported coordinate range";
    const struct {
        int16_t y, dy;
        std::array<int16_t, 4> bounds;
        std::string expected;
    } cases[] = {
        {32000, 0, {0, 0, 9, 9}, "ok"},
        {32001, 0, {0, 0, 9, 9}, range},
        {30000, 2001, {0, 0, 9, 9}, range},
        {30000, 2000, {0, 0, 9, 9}, "ok"},
        {-32000, -1, {0, 0, 9, 9}, range},
        {-32000, 0, {0, 0, 9, 9}, "ok"},
        {-32768, 32767, {0, 0, 9, 9}, range},  // y + dy is −1, y alone out of range
        {0, 0, {5, 0, 4, 9}, range},
        {0, 0, {0, 5, 9, 4}, range},
        {0, 0, {4, 4, 4, 4}, "ok"},
    };
    for (const auto& c : cases) {
        const Node n{c.y, c.dy, c.bounds, 0, 0xFFFF};
        const Status s = editing::validate(n);
        EXPECT_EQ(s.ok() ? "ok" : s.error(), c.expected) << c.y << " " << c.dy;
    }
}

TEST(TerrainEdits, MessagesInListOrderAndNoChangeIsTheSource) {
    const AreaMap map = three_rows();
    const Node same = stored(map, 1, 1);
    Node higher = same;
    higher.y = 150;
    Node moved = same;
    moved.bounds[0] = 1;
    Node far = same;
    far.y = 32001;
    EXPECT_EQ(map.edited({}).value(), map);
    // Putting back the stored values counts as no change, so the result equals the source.
    EXPECT_EQ(map.edited(std::vector<SurfaceEdit>{{1, 1, same}, {0, 0, stored(map, 0, 0)}}).value(), map);
    // Row 3 and surface 2 are each one past the last. The repeat check comes before the range
    // check: in "first fault first" the second edit breaks both rules and is reported as a
    // duplicate. In the last case the first edit already fails on range, so the repeat is never
    // reported.
    const struct {
        const char* what;
        std::vector<SurfaceEdit> edits;
        std::string expected;
    } cases[] = {
        {"the same surface twice, unchanged", {{1, 1, same}, {1, 1, same}}, "Duplicate terrain surface edit"},
        {"missing row", {{3, 0, same}}, "Missing terrain row"},
        {"missing surface", {{1, 2, same}}, "Missing terrain surface"},
        {"footprint", {{1, 1, moved}}, "Keep the source surface footprint when editing a terrain layer"},
        {"range", {{1, 1, far}}, "Edited terrain exceeds the supported coordinate range"},
        {"first fault first", {{1, 1, higher}, {1, 1, far}, {4, 0, same}}, "Duplicate terrain surface edit"},
        {"a repeat after a fault", {{1, 1, far}, {1, 1, same}}, "Edited terrain exceeds the supported coordinate range"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(map, c.edits), c.expected) << c.what;
}

TEST(TerrainEdits, SurfacesMoveToTheLayerTheQueriesSearch) {
    const AreaMap source = three_rows();
    const AreaMap before = source;
    Node attributes = stored(source, 1, 1);
    attributes.attributes = 0x2001;
    attributes.division = 0x0F0F;
    Node sloped = stored(source, 0, 0);
    sloped.dy = 150;  // key 0 + 150 + 2: the first row of level 152 or more is row 2
    Node top = stored(source, 2, 0);
    top.y = 500;  // above every level: a new row of level 502

    // The list runs from the last row to the first, so edits need not come in row order.
    const std::vector<SurfaceEdit> edits = {{2, 0, top}, {1, 1, attributes}, {0, 0, sloped}};
    const AreaMap out = source.edited(edits).value();
    EXPECT_EQ(source, before) << "the source is only read";
    EXPECT_EQ(source.edited(edits).value(), out) << "the same edits again give an equal map";

    ASSERT_EQ(out.rows.size(), 4u);
    EXPECT_EQ(row_nodes(out, 0), std::vector<Node>{});
    EXPECT_EQ(out.rows[0].bounds, source.rows[0].bounds) << "an emptied row keeps its bounds";
    // Row 1 keeps its other surface; sorted by z_min, the edited one first.
    EXPECT_EQ(row_nodes(out, 1), (std::vector<Node>{attributes, stored(source, 1, 0)}));
    // Row 2: the sloped surface came in; the raised one left.
    EXPECT_EQ(row_nodes(out, 2), std::vector<Node>{sloped});
    // The bounds are taken anew from what the row now holds: x 0 to 99, no longer the 200 to 299
    // of the surface that left.
    EXPECT_EQ(out.rows[2].bounds, sloped.bounds);
    // Key 500 + 0 + 2 is above the highest level, 202, so a row is added at the end with the key
    // as its level.
    EXPECT_EQ(out.rows[3].level, 502);
    EXPECT_EQ(out.rows[3].bounds, top.bounds);
    EXPECT_EQ(row_nodes(out, 3), std::vector<Node>{top});
    std::vector<int16_t> levels;
    for (const Row& r : out.rows) levels.push_back(r.level);
    EXPECT_EQ(levels, (std::vector<int16_t>{2, 102, 202, 502})) << "no level changes";

    // The rebuilt arrays follow the old image, which is kept whole.
    ASSERT_GT(out.bytes.size(), source.bytes.size());
    // The three-iterator form of std::equal trusts the second range to be long enough, which the
    // size check before it ensures.
    EXPECT_TRUE(std::equal(source.bytes.begin(), source.bytes.end(), out.bytes.begin()));
    // Row 0 has no nodes left and takes no space, so row 1 starts at the same offset. Rows 1, 2
    // and 3 then add 2, 1 and 1 nodes. The image grows by these four nodes alone, so the fourth
    // row exists in rows but has no table entry in the bytes.
    EXPECT_EQ(out.rows[0].offset, source.bytes.size());
    EXPECT_EQ(out.rows[1].offset, source.bytes.size());
    EXPECT_EQ(out.rows[2].offset, source.bytes.size() + 2 * Node::kSize);
    EXPECT_EQ(out.bytes.size(), source.bytes.size() + 4 * Node::kSize);
}

TEST(TerrainEdits, OnlyYOrDyMoveASurface) {
    const AreaMap source = three_rows();
    struct Case {
        const char* what;
        void (*edit)(Node&);
        // A level equal to the key is high enough: key 202 lands in the row of level 202. The y of
        // -50 gives key -48, and the first row at or above that is row 0.
        size_t row;  // where the surface ends
    } cases[] = {
        {"attributes", [](Node& n) { n.attributes = 7; }, 1},
        {"division", [](Node& n) { n.division = 1; }, 1},
        {"dy", [](Node& n) { n.dy = 100; }, 2},  // key 100 + 100 + 2
        {"y within its row", [](Node& n) { n.y = 99; }, 1},  // key 101: the first row at or above is row 1
        {"y down", [](Node& n) { n.y = -50; }, 0},
    };
    for (const auto& c : cases) {
        Node n = stored(source, 1, 1);
        c.edit(n);
        const AreaMap out = source.edited(std::vector<SurfaceEdit>{{1, 1, n}}).value();
        const auto nodes = row_nodes(out, c.row);
        // The surface is searched for because the target row may hold others, before or after it.
        EXPECT_NE(std::find(nodes.begin(), nodes.end(), n), nodes.end()) << c.what;
    }
}

TEST(TerrainEdits, ARebuiltRowLosesItsIndex) {
    const std::array<uint16_t, 16> starts{};
    const Bytes acm = morvek_test::write_acm({morvek_test::indexed_row(0, {flat_node(0, 0, 99, 99, 0), flat_node(0, 0, 99, 99, 5)}, starts),
                                              morvek_test::indexed_row(100, {flat_node(0, 0, 99, 99, 100)}, starts)});
    const AreaMap source = AreaMap::parse(acm).value();
    ASSERT_TRUE(source.rows[0].index);
    // This surface has key 5 + 2 = 7, above its row's level 2, so a search by key would send it to
    // row 1. It stays because neither y nor dy changes.
    Node n = stored(source, 0, 1);
    n.division = 0x00FF;
    const AreaMap out = source.edited(std::vector<SurfaceEdit>{{0, 1, n}}).value();
    EXPECT_FALSE(out.rows[0].index);
    EXPECT_TRUE(out.rows[1].index) << "a row without changes stays as it was";
    EXPECT_EQ(out.rows[1], source.rows[1]);
    EXPECT_EQ(out.rows[0].offset, source.bytes.size());
    // Without an index the walk starts at surface 0.
    EXPECT_EQ(out.first_node(out.rows[0], 50, 50).value(), 0u);
    EXPECT_EQ(row_nodes(out, 0), (std::vector<Node>{stored(source, 0, 0), n}));
}

TEST(TerrainEdits, GridMapsKeepSurfacesInTheirCells) {
    const Grid grid{{0, 0}, 2, 1, 100};
    const AreaMap source =
        AreaMap::from_grid(grid, {{flat_node(0, 0, 99, 99, 0), flat_node(10, 10, 20, 20, 5)}, {flat_node(100, 0, 199, 99, 0)}})
            .value();
    // The key becomes 30000 + 5 + 2 = 30007, but in a grid map the cell decides the row.
    Node raised = stored(source, 0, 0);
    raised.y = 30000;
    raised.dy = 5;
    const AreaMap out = source.edited(std::vector<SurfaceEdit>{{0, 0, raised}}).value();
    ASSERT_EQ(out.rows.size(), 2u);
    EXPECT_EQ(out.grid, source.grid);
    EXPECT_EQ(out.rows[0].bounds, source.rows[0].bounds) << "the cell's rectangle";
    EXPECT_EQ(row_nodes(out, 0), (std::vector<Node>{raised, stored(source, 0, 1)}));
}

TEST(TerrainEdits, TooManySurfacesInOneLayer) {
    std::vector<Node> many(32767, flat_node(0, 0, 9, 9, 0));
    const AreaMap source = terrain_map({{0, many}, {100, {flat_node(0, 0, 9, 9, 100)}}});
    // With y -10 the key is -8, which picks row 0 and would make it 32768 surfaces. The second
    // edit restores y and changes only division, so the surface stays in row 1 and the full row is
    // not touched.
    Node down = stored(source, 1, 0);
    down.y = -10;
    EXPECT_EQ(outcome(source, {{1, 0, down}}), "Too many surfaces in one terrain layer");
    down.y = 100;
    down.division = 3;
    EXPECT_EQ(outcome(source, {{1, 0, down}}), "ok");
}

}  // namespace
}  // namespace morvek_assets::terrain
