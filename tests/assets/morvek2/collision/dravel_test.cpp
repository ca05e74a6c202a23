/*
 * Checks the import of a main-game height-row map into a Morvek 2 collision grid and the adding of
 * water bottoms to that grid. Maps are built from nodes with inclusive bounds, sent through
 * Collision::from_dravel by the import helper, and compared with grids written out by hand. An
 * imported grid keeps its source map and, beside the surfaces of a cell, a parallel list of node
 * offsets into that map. Setting a water depth changes surfaces and offsets together, so the water
 * tests compare both and use earlier copies of the grid as references.
 */
#include "assets/morvek2/collision/dravel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/morvek2/collision.h"
#include "tests/support/acm_writer.h"
#include "tests/support/morvek2_files.h"

namespace morvek_assets::morvek2::collision {
namespace {

using morvek_test::flat_node;
using morvek_test::terrain_map;
using terrain::AreaMap;
using terrain::Node;

// A node as the main game stores it, bounds inclusive.
Node node(int16_t x0, int16_t z0, int16_t x1, int16_t z1, int16_t y = 0, uint16_t attributes = 0) {
    // The same non-zero dy goes into the nodes of these tests, so an import that dropped it would
    // not match the expected surfaces.
    return flat_node(x0, z0, x1, z1, y, attributes, 0x0F0F, -2);
}

// The surface the import makes of it: bounds exclusive, attributes converted.
Node imported(Node n, uint16_t attributes) {
    // An inclusive x1 of 923 becomes 924; the lower bounds stay as they are.
    ++n.bounds[2];
    ++n.bounds[3];
    n.attributes = attributes;
    return n;
}

// A failed import is reported but does not stop the caller, which gets a grid without cells. Tests
// that index cells directly therefore assert the cell count first.
Collision import(const AreaMap& map) {
    auto grid = Collision::from_dravel(map);
    EXPECT_TRUE(grid.ok()) << grid.error();
    return grid.ok() ? *grid : Collision{};
}

TEST(Morvek2DravelImport, BuildsAGridOverTheMap) {
    // From -100 to 923 inclusive is 1024 units, and so is 200 to 1223, which makes two columns and
    // two rows of 512.
    const Node wide = node(-100, 200, 923, 1223, 5, 0x0100);  // over four cells
    // Column (500 + 100) / 512 = 1 and row (800 - 200) / 512 = 1 give cell 1 * 2 + 1 = 3.
    const Node small = node(500, 800, 600, 900, -7, 0x0004);  // in the last cell only
    // Row (712 - 200) / 512 is exactly 1, so this node starts on the first line of the second row
    // and must not appear in cell 0.
    const Node edge = node(-100, 712, -90, 720, 3);           // second row, first column
    const AreaMap map = terrain_map({{10, {wide, small}}, {20, {edge}}});
    const Collision grid = import(map);

    Collision expected;
    expected.x = -100;
    expected.z = 200;
    expected.columns = 2;
    expected.rows = 2;
    expected.cell_size = 512;
    // Imported cells carry the whole 16-bit height range instead of limits taken from their
    // surfaces.
    Cell empty;
    empty.low = -32768;
    empty.high = 32767;
    expected.cells = filled_cells(4, empty);
    const uint64_t first = map.rows[0].offset, second = map.rows[0].node_offset(1), third = map.rows[1].offset;
    const Node w = imported(wide, 0x4401), s = imported(small, 0x4200), e = imported(edge, 0x4000);
    expected.cells.edit()[0].surfaces = {w};
    expected.cells.edit()[1].surfaces = {w};
    // Surfaces follow the order of the map's rows and nodes, so the node of row 20 comes after
    // that of row 10.
    expected.cells.edit()[2].surfaces = {w, e};
    expected.cells.edit()[3].surfaces = {w, s};
    // The offset lists run parallel to the surfaces: the entry at [c][k] belongs to surface k of
    // cell c.
    expected.dravel = dravel::Dravel{
        .terrain = map, .cell_nodes = {{first}, {first}, {first, third}, {first, second}}, .water_depth = 0};
    EXPECT_EQ(grid, expected);
    // Every recorded offset names the node behind the surface.
    for (size_t c = 0; c < 4; ++c)
        for (size_t k = 0; k < (*grid.cells)[c].surfaces.size(); ++k)
            EXPECT_EQ(map.node((*grid.dravel)->cell_nodes[c][k])->y, (*grid.cells)[c].surfaces[k].y);
    // Back to the main game: the source map itself.
    EXPECT_EQ(Collision(grid).into_terrain().value(), map);
}

TEST(Morvek2DravelImport, ConvertsTheAttributes) {
    // The top two bits 0, 1, 2, 3 become 1, 2, 3, 1. Bit 0x2 gives 0x100 and wins over 0x4, which
    // gives 0x200; with neither set, 0x0100 gives 0x401 while 0x0200 and 0x0300 give 0x400. So
    // 0x0306 ends as 0x4100, and 0x2000 adds nothing.
    for (const auto& [source, converted] : std::vector<std::pair<uint16_t, uint16_t>>{
             {0x4102, 0x8100}, {0xC100, 0x4401}, {0x2000, 0x4000}, {0x8004, 0xC200},
             {0x0200, 0x4400}, {0x0306, 0x4100}, {0x0300, 0x4400}, {0xFFF9, 0x4400}}) {
        SCOPED_TRACE(testing::Message() << std::hex << source);
        const Collision grid = import(terrain_map({{0, {node(0, 0, 9, 9, 0, source)}}}));
        ASSERT_EQ(grid.cells->size(), 1u);
        EXPECT_EQ((*grid.cells)[0].surfaces.at(0).attributes, converted);
    }
}

TEST(Morvek2DravelImport, GridDimensionsAndRefusals) {
    struct Case {
        const char* name;
        std::function<AreaMap()> map;
        std::string error;
        size_t columns = 0, rows = 0;
    };
    // The inner lambda holds its own copy of the node, because it runs long after the argument is
    // gone.
    const auto one = [](Node n) { return [n] { return terrain_map({{0, {n}}}); }; };
    // Sizes count the inclusive end: 0 to 511 fills one cell, 0 to 512 needs two. 64 columns of
    // 512 are 32768 units, so -16384 to 16383 just fits. An end of 32767 is refused whatever the
    // size, since its exclusive form 32768 has no 16-bit value.
    const std::vector<Case> cases = {
        {"512 units", one(node(0, 0, 511, 0)), "", 1, 1},
        {"513 units", one(node(0, 0, 512, 0)), "", 2, 1},
        {"64 x 512 units", one(node(-16384, 0, 16383, 511)), "", 64, 1},
        {"one unit more", one(node(-16384, 0, 16384, 511)), "Dravel terrain exceeds Morvek 2 collision grid"},
        {"513 deep", one(node(0, -10, 0, 502)), "", 1, 2},
        {"x1 32767", one(node(0, 0, 32767, 9)), "Dravel terrain exceeds Morvek 2 coordinate range"},
        {"z1 32767", one(node(0, 0, 9, 32767)), "Dravel terrain exceeds Morvek 2 coordinate range"},
        {"x1 32766", one(node(32000, 0, 32766, 9)), "", 2, 1},
        {"no rows", [] { return terrain_map({}); }, "Empty Dravel terrain"},
        {"no nodes", [] { return terrain_map({{0, {}}, {4, {}}}); }, "Empty Dravel terrain"},
        {"a row past the map's bytes",
         [] {
             AreaMap map = terrain_map({{0, {node(0, 0, 9, 9)}}});
             // The map is 48 bytes long and its one node ends there, so a second 16-byte node
             // would be read from byte 48.
             map.rows[0].count = 2;
             return map;
         },
         "Missing asset bytes 48+16, length 48"},
        {"a grid map", [] {
             return AreaMap::from_grid(terrain::Grid{{0, 0}, 1, 1, 512}, {{node(0, 0, 9, 9)}}).value();
         },
         "Expected a Dravel height-row terrain map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto grid = Collision::from_dravel(c.map());
        if (!c.error.empty()) {
            EXPECT_EQ(grid.error(), c.error);
            continue;
        }
        ASSERT_TRUE(grid.ok()) << grid.error();
        EXPECT_EQ(grid->columns, c.columns);
        EXPECT_EQ(grid->rows, c.rows);
        EXPECT_EQ((*grid->cells).size(), c.columns * c.rows);
        EXPECT_TRUE(grid->validate().ok());
    }
}

TEST(Morvek2DravelImport, IndexedRowsConvert) {
    const std::vector<Node> nodes = {node(0, 0, 99, 99, 4), node(100, 0, 199, 99, 8)};
    // The map is written to bytes and parsed back so that its row really carries an index, which
    // the assertion on it confirms.
    const auto map = AreaMap::parse(morvek_test::write_acm({morvek_test::indexed_row(0, nodes, {})}));
    ASSERT_TRUE(map.ok()) << map.error();
    ASSERT_TRUE(map->rows[0].index);
    const Collision grid = import(*map);
    ASSERT_EQ(grid.cells->size(), 1u);
    EXPECT_EQ((*grid.cells)[0].surfaces, (std::vector<Node>{imported(nodes[0], 0x4000), imported(nodes[1], 0x4000)}));
    EXPECT_EQ((*grid.dravel)->cell_nodes[0], (std::vector<size_t>{map->rows[0].offset, map->rows[0].offset + 16}));
}

// Two cells: a water surface over ground in the first, a water surface
// alone in the second.
Collision watered() {
    // x runs from 0 to 700, which makes two columns; 600 / 512 = 1 puts the second water surface
    // in the second cell.
    return import(terrain_map({{0, {node(0, 0, 99, 99, -20, 0x0004), node(0, 0, 99, 99, 10)}},
                               {4, {node(600, 0, 700, 99, -40, 0x0004)}}}));
}

TEST(Morvek2DravelWater, BottomsGoUnderTheWaterSurfaces) {
    Collision grid = watered();
    const Collision dry = grid;
    ASSERT_EQ(grid.cells->size(), 2u);
    // Taken as copies, because the calls below rewrite the lists and surfaces of the grid.
    const auto offsets = (*grid.dravel)->cell_nodes;
    const Node water = (*grid.cells)[0].surfaces[0], ground = (*grid.cells)[0].surfaces[1];
    const Node far = (*grid.cells)[1].surfaces[0];
    // Ten game units are one terrain unit and y grows downwards: a depth of 100 puts the bottom of
    // water at -20 at -10. The water's 0x4200 becomes 0x4300.
    const auto bottom = [](Node n, int16_t m) {
        n.y = int16_t(n.y + m);
        n.attributes |= 0x300;
        return n;
    };

    ASSERT_TRUE(grid.set_dravel_water_depth(100).ok());
    // Bottoms go behind all source surfaces, not next to their water, so the source surfaces keep
    // their indices.
    EXPECT_EQ((*grid.cells)[0].surfaces, (std::vector<Node>{water, ground, bottom(water, 10)}));
    EXPECT_EQ((*grid.cells)[1].surfaces, (std::vector<Node>{far, bottom(far, 10)}));
    // A bottom has no node of its own in the map, so it repeats the offset of its water surface.
    EXPECT_EQ((*grid.dravel)->cell_nodes[0], (std::vector<size_t>{offsets[0][0], offsets[0][1], offsets[0][0]}));
    EXPECT_EQ((*grid.dravel)->water_depth, 100);
    for (size_t c = 0; c < 2; ++c) {
        EXPECT_EQ((*grid.cells)[c].low, (*dry.cells)[c].low);
        EXPECT_EQ((*grid.cells)[c].high, (*dry.cells)[c].high);
        EXPECT_EQ((*grid.cells)[c].bands, (*dry.cells)[c].bands);
    }

    // The same depth again changes nothing; another depth replaces the set.
    const Collision at_100 = grid;
    ASSERT_TRUE(grid.set_dravel_water_depth(100).ok());
    EXPECT_EQ(grid, at_100);
    ASSERT_TRUE(grid.set_dravel_water_depth(200).ok());
    EXPECT_EQ((*grid.cells)[0].surfaces, (std::vector<Node>{water, ground, bottom(water, 20)}));
    EXPECT_EQ((*grid.dravel)->cell_nodes[0], (std::vector<size_t>{offsets[0][0], offsets[0][1], offsets[0][0]}));
    EXPECT_EQ((*grid.dravel)->cell_nodes[1], (std::vector<size_t>{offsets[1][0], offsets[1][0]}));

    // Copies share the grid until one is written: the others keep theirs.
    EXPECT_EQ((*at_100.dravel)->water_depth, 100);
    EXPECT_EQ((*at_100.cells)[0].surfaces, (std::vector<Node>{water, ground, bottom(water, 10)}));
    EXPECT_EQ(dry, watered());

    // 0 takes them all away.
    ASSERT_TRUE(grid.set_dravel_water_depth(0).ok());
    // Full equality also covers the offset lists and the recorded depth.
    EXPECT_EQ(grid, dry);
    ASSERT_TRUE(grid.set_dravel_water_depth(16000).ok());
    EXPECT_EQ((*grid.cells)[1].surfaces[1].y, -40 + 1600);
}

TEST(Morvek2DravelWater, RefusalsChangeNothing) {
    const std::string range = "Imported water depth must be 0\u201316000 game units, in multiples of 10";
    Collision grid = watered();
    // Starting with bottoms in place shows that a refusal does not take the old ones away first.
    ASSERT_TRUE(grid.set_dravel_water_depth(50).ok());
    const Collision before = grid;
    // 15 is no multiple of 10 and 16010 is the first multiple past the limit. The last two would
    // turn negative if read as signed 16-bit numbers.
    for (uint16_t depth : {uint16_t(15), uint16_t(16010), uint16_t(40000), uint16_t(65526)}) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(grid.set_dravel_water_depth(depth).error(), range);
        EXPECT_EQ(grid, before);
    }

    Collision disc;
    disc.columns = disc.rows = 1;
    disc.cell_size = 8;
    disc.cells.edit().resize(1);
    EXPECT_EQ(disc.set_dravel_water_depth(100).error(), "Water depth requires an imported Dravel stage");
    // The depth is judged before the kind of grid, so a bad depth gets the range message here too.
    EXPECT_EQ(disc.set_dravel_water_depth(15).error(), range);

    // A bottom that would pass the 16-bit range, in the second cell: the
    // first cell is not changed either.
    Collision high = import(
        terrain_map({{0, {node(0, 0, 99, 99, 0, 0x0004)}}, {4, {node(600, 0, 700, 99, 32760, 0x0004)}}}));
    const Collision high_before = high;
    // 32760 + 10 is 32770, past 32767.
    EXPECT_EQ(high.set_dravel_water_depth(100).error(), "Imported water bottom exceeds terrain coordinates");
    EXPECT_EQ(high, high_before);
    // 32760 + 7 is exactly 32767, the last height that fits.
    ASSERT_TRUE(high.set_dravel_water_depth(70).ok());
    EXPECT_EQ((*high.cells)[1].surfaces[1].y, 32767);
}

TEST(Morvek2DravelWater, ADecodedGridWithFewerOffsetListsStopsAtTheShorter) {
    Collision grid = watered();
    // The second cell loses its list altogether, so its water gets no bottom.
    grid.dravel->edit().cell_nodes.resize(1);
    grid.dravel->edit().cell_nodes[0].resize(1);  // fewer offsets than surfaces
    const std::vector<Node> second = (*grid.cells)[1].surfaces;
    ASSERT_TRUE(grid.set_dravel_water_depth(30).ok());
    EXPECT_EQ((*grid.cells)[0].surfaces.size(), 3u);
    // The one offset left belongs to the water surface, and its bottom adds the second.
    EXPECT_EQ((*grid.dravel)->cell_nodes[0].size(), 2u);
    EXPECT_EQ((*grid.cells)[1].surfaces, second);
}

}  // namespace
}  // namespace morvek_assets::morvek2::collision
