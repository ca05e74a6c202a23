/*
 * Checks the Morvek 2 collision grid from its file form to its uses, and the rules table that goes
 * with it. Grid tests describe a file as an Mcd, let the support code turn it into bytes and parse
 * those. The results are compared with hand-written grids, converted to main-game terrain, asked
 * for cells and height bands, edited, encoded or captured. The edit tests start from a grid built
 * in memory whose stored heights and bands are deliberately not what a recomputation gives, so a
 * touched cell can be told from an untouched one. Rules are planted in a disc image and loaded
 * from there.
 */
#include "assets/morvek2/collision.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "tests/support/acm_writer.h"
#include "tests/support/asset_bytes.h"
#include "tests/support/capture.h"
#include "tests/support/codec_checks.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"

namespace morvek_assets::morvek2::collision {
namespace {

using edition::Edition;
using morvek_test::flat_node;
using morvek_test::Mcd;
using morvek_test::McdCell;
using morvek_test::Morvek2Disc;
using terrain::Node;

// A surface over [x0, x1) x [z0, z1).
Node surface(int16_t x0, int16_t z0, int16_t x1, int16_t z1, int16_t y = 0, uint16_t attributes = 0,
             int16_t dy = 0) {
    // Bounds are exclusive here, as the collision file stores them, so neighbouring surfaces share
    // a coordinate.
    return flat_node(x0, z0, x1, z1, y, attributes, 0xFFFF, dy);
}

// Two cells of 64 units from (-64, 32), with surfaces that show every field.
Mcd small_mcd() {
    // The first surface runs from y 40 to 40 - 50 = -10, which are the cell's low and high. The
    // file holds three band starts per cell; the first band has none, as it begins at 0.
    return {.lead = {1, 2, 3},
            .x = -64,
            .z = 32,
            .columns = 2,
            .cells = {{.low = -10,
                       .high = 40,
                       .bands = {1, 1, 2},
                       .surfaces = {surface(-64, 32, 0, 96, 40, 0x4100, -50), surface(-40, 40, -20, 60, -10, 0xC2FF)}},
                      {.low = 7, .high = 7, .bands = {0, 1, 1}, .surfaces = {surface(0, 32, 64, 96, 7, 0x0203)}}}};
}

// The bytes last only for this call, so the tests also show that a grid can be used after its file
// is gone.
Result<Collision> parse(const Mcd& file) { return Collision::parse(morvek_test::mcd(file)); }

TEST(Morvek2CollisionGrid, ParsesTheCellsAndTheirSurfaces) {
    const Mcd file = small_mcd();
    const auto grid = parse(file);
    ASSERT_TRUE(grid.ok()) << grid.error();
    Collision expected;
    expected.x = -64;
    expected.z = 32;
    expected.columns = 2;
    expected.rows = 1;
    expected.cell_size = 64;
    // The three stored starts 1, 1, 2 become 0, 1, 1, 2: parsing puts the implied 0 in front.
    expected.cells = std::vector<Cell>{{.low = -10, .high = 40, .bands = {0, 1, 1, 2}, .surfaces = file.cells[0].surfaces},
                      {.low = 7, .high = 7, .bands = {0, 0, 1, 1}, .surfaces = file.cells[1].surfaces}};
    EXPECT_EQ(*grid, expected);
    // A grid from a file has no source map, which is what lets it be edited and makes its
    // conversion work from the cells.
    EXPECT_FALSE(grid->dravel);
}

TEST(Morvek2CollisionGrid, RefusesWhatTheGameWouldNotRead) {
    const Node one = surface(0, 0, 8, 8);
    struct Case {
        const char* name;
        std::function<morvek_assets::Bytes()> file;
        std::string error;  // empty: parses
    };
    // Starts from a file with a single empty cell, which parses, so that a message comes from the
    // change alone.
    const auto with = [](std::function<void(Mcd&)> change) {
        return [change] {
            Mcd file{.cells = {{}}};
            change(file);
            return morvek_test::mcd(file);
        };
    };
    // The maximum with 0 keeps a negative product from turning into a huge size_t.
    const auto cells = [](Mcd& f, int16_t columns, int16_t rows) {
        f.columns = columns;
        f.rows = rows;
        f.cells.assign(size_t(std::max(0, columns * rows)), McdCell{});
    };
    // Setting count or offset overrides what the writer would derive. A count of 8193 with no
    // surfaces behind it must give the limit message, so the limit is checked before the list is
    // read. A header is 16 bytes and so is a cell record, hence 16+16 for the lone header. The
    // offset 0xFFFFFFF8 plus 16 would wrap to 8 in 32 bits and seem to fit in the file; the
    // message shows the sum is not wrapped.
    const std::vector<Case> cases = {
        {"three bytes", [] { return morvek_assets::Bytes{0, 0, 0}; }, "Missing asset bytes 0+4, length 3"},
        {"header alone", with([](Mcd& f) { f.cells.clear(), f.count = 1; }), "Missing asset bytes 16+16, length 16"},
        {"any lead bytes", with([](Mcd& f) { f.lead = {0xFF, 0xA0, 0x00}; }), ""},
        {"wrong magic", with([](Mcd& f) { f.magic = 0x99; }), "Invalid Morvek 2 MCD"},
        {"64 x 64", with([&](Mcd& f) { cells(f, 64, 64); }), ""},
        {"0 columns", with([](Mcd& f) { f.columns = 0; }), "Invalid Morvek 2 collision grid"},
        {"65 rows", with([](Mcd& f) { f.rows = 65; }), "Invalid Morvek 2 collision grid"},
        {"-1 columns", with([](Mcd& f) { f.columns = -1; }), "Invalid Morvek 2 collision grid"},
        {"cell size 0", with([](Mcd& f) { f.cell_size = 0; }), "Invalid Morvek 2 collision grid"},
        {"3 cells for 2 x 2", with([&](Mcd& f) { cells(f, 2, 2), f.count = 3; }),
         "Morvek 2 collision cell count mismatch"},
        {"8192 surfaces", with([&](Mcd& f) { f.cells[0].surfaces.assign(8192, one); }), ""},
        {"8193 surfaces", with([](Mcd& f) { f.cells[0].count = 8193; }), "Excessive Morvek 2 collision cell"},
        {"x0 = x1", with([](Mcd& f) { f.cells[0].surfaces = {surface(5, 0, 5, 8)}; }), ""},
        {"x0 > x1", with([](Mcd& f) { f.cells[0].surfaces = {surface(6, 0, 5, 8)}; }),
         "Reversed Morvek 2 collision surface"},
        {"z0 > z1", with([](Mcd& f) { f.cells[0].surfaces = {surface(0, 9, 5, 8)}; }),
         "Reversed Morvek 2 collision surface"},
        {"band starts at the count",
         with([&](Mcd& f) { f.cells[0].surfaces = {one, one}, f.cells[0].bands = {2, 2, 2}; }), ""},
        {"band start past the count",
         with([&](Mcd& f) { f.cells[0].surfaces = {one, one}, f.cells[0].bands = {0, 0, 3}; }),
         "Invalid Morvek 2 collision height index"},
        {"list offset near 2^32", with([&](Mcd& f) { f.cells[0].surfaces = {one}, f.cells[0].offset = 0xFFFFFFF8u; }),
         "Missing asset bytes 4294967288+16, length 48"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto grid = Collision::parse(c.file());
        if (c.error.empty()) {
            EXPECT_TRUE(grid.ok()) << grid.error();
        } else {
            // The exact message matters, because several cases break more than one rule and the
            // text tells which check came first.
            EXPECT_EQ(grid.error(), c.error);
        }
    }
}

TEST(Morvek2CollisionGrid, CellsMayShareOrOverlapTheirLists) {
    Mcd file{.columns = 3,
             .cells = {{.surfaces = {surface(0, 0, 8, 8, 1), surface(0, 0, 8, 8, 2)}}, {}, {}}};
    // Where the list of the first cell begins; the other two cells are pointed into it.
    const uint32_t list = morvek_test::mcd_list_offset(file, 0);
    file.cells[1].offset = list;
    // The cell has no surfaces of its own in the description, so the count must be given by hand.
    file.cells[1].count = 2;
    // A surface takes 16 bytes, so this list begins at the second surface of the first cell.
    file.cells[2].offset = list + 16;
    file.cells[2].count = 1;
    auto grid = parse(file);
    ASSERT_TRUE(grid.ok()) << grid.error();
    EXPECT_EQ((*grid->cells)[1].surfaces, file.cells[0].surfaces);
    EXPECT_EQ((*grid->cells)[2].surfaces, std::vector<Node>{file.cells[0].surfaces[1]});
    // Cells that share bytes in the file do not share surfaces in memory: changing one must leave
    // the other as read.
    grid->cells.edit()[1].surfaces[0].y = 99;
    EXPECT_EQ((*grid->cells)[0].surfaces[0].y, 1);
}

TEST(Morvek2CollisionGrid, EveryTruncationGivesTheReadersMessage) {
    const morvek_assets::Bytes whole = morvek_test::mcd(small_mcd());
    ASSERT_TRUE(Collision::parse(whole).ok());
    // Runs over all proper prefixes, from no bytes up to one byte short. None may parse, and none
    // may be reported as anything but a short read.
    for (size_t n = 0; n < whole.size(); ++n) {
        const auto grid = Collision::parse(morvek_assets::ByteSpan(whole).first(n));
        ASSERT_FALSE(grid.ok()) << n;
        EXPECT_TRUE(morvek_test::bounded_read_message(grid.error())) << n << ": " << grid.error();
    }
}

TEST(Morvek2CollisionGrid, ConvertsToMainGameTerrain) {
    auto grid = parse(small_mcd()).value();
    // A surface without area, dropped by the conversion.
    grid.cells.edit()[1].surfaces.push_back(surface(10, 40, 10, 50, 3, 0x4100));
    // With no extent in z, its inclusive z1 would be 39, below z0 40, which is why such surfaces
    // cannot be carried over.
    grid.cells.edit()[1].surfaces.push_back(surface(10, 40, 20, 40, 3, 0x4100));
    // Converts a copy, since the cells of the grid are needed below to build the expected lists.
    const auto map = Collision(grid).into_terrain();
    ASSERT_TRUE(map.ok()) << map.error();

    // The reverse of the import's step: an exclusive end of 0 becomes -1.
    const auto inclusive = [](Node n, uint16_t attributes) {
        --n.bounds[2];
        --n.bounds[3];
        n.attributes = attributes;
        return n;
    };
    const auto& cell0 = (*grid.cells)[0].surfaces;
    const auto& cell1 = (*grid.cells)[1].surfaces;
    // The low byte of the attributes has no effect here: 0xC2FF gives 0x8001 and 0x0203 gives
    // 0x2001, where 0x200 becomes 1 in both. 0x100 becomes 3.
    const std::vector<std::vector<Node>> lists = {{inclusive(cell0[0], 0x0003), inclusive(cell0[1], 0x8001)},
                                                  {inclusive(cell1[0], 0x2001)}};
    EXPECT_EQ(*map, terrain::AreaMap::from_grid(terrain::Grid{{-64, 32}, 2, 1, 64}, lists).value());
    // The bounds as the main game reads them: x1 and z1 one less.
    EXPECT_EQ(map->node(map->rows[0].offset)->bounds, (std::array<int16_t, 4>{-64, 32, -1, 95}));
    // Three surfaces were in this cell and the two without area are gone.
    EXPECT_EQ(map->rows[1].count, 1u);
}

TEST(Morvek2CollisionGrid, ConversionMessagesAndImportedTerrain) {
    // Two columns of 500 from 32000 end at 33000, past 32767. Parsing accepts such a grid; the
    // conversion is what refuses it.
    auto wide = parse(Mcd{.x = 32000, .columns = 2, .cell_size = 500, .cells = {{}, {}}}).value();
    EXPECT_EQ(std::move(wide).into_terrain().error(), "Terrain grid exceeds coordinate range");

    // An imported grid gives its stored map back, whatever its cells hold.
    const terrain::AreaMap source = morvek_test::terrain_map({{0, {flat_node(0, 0, 9, 9, 4)}}});
    auto imported = parse(small_mcd()).value();
    // The presence of this part decides the conversion. The offset lists are empty and the cells
    // are cleared next, so the result can come from nowhere but the stored map.
    imported.dravel = dravel::Dravel{.terrain = source, .cell_nodes = {}, .water_depth = 30};
    imported.cells.edit().clear();
    EXPECT_EQ(std::move(imported).into_terrain().value(), source);
}

TEST(Morvek2CollisionGrid, PointsFindTheirCellByTruncatingDivision) {
    Collision grid;
    grid.x = 10;
    grid.z = 20;
    grid.columns = 3;
    grid.rows = 2;
    grid.cell_size = 10;
    grid.cells.edit().resize(6);
    struct Case {
        const char* name;
        int32_t x, z;
        std::optional<size_t> cell;
    };
    // The index is (x - 10) / 10 + (z - 20) / 10 * 3, tested against the 6 cells. Point 35, 30
    // gives 2 + 3 = 5. Point 5, 20 gives -5 / 10, which C++ truncates to 0, so it lands in cell 0;
    // rounding down would give -1 and no cell. Point 40, 20 gives column 3, which is cell 3, the
    // start of the second row.
    for (const Case& c : std::vector<Case>{
             {"lower edge", 10, 20, 0},
             {"inside", 19, 29, 0},
             {"upper edge: the next cell", 20, 20, 1},
             {"second row", 35, 30, 5},
             {"a whole cell left of the origin", 0, 20, std::nullopt},
             {"below the last row", 10, 40, std::nullopt},
             // The game's rule: what decides is the index, not the point.
             {"less than a cell left of the origin", 5, 20, 0},
             {"right of the first row: the second row's first cell", 40, 20, 3},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grid.cell_index(c.x, c.z), c.cell);
    }
    EXPECT_EQ(Collision{}.cell_index(0, 0), std::nullopt);
}

TEST(Morvek2CollisionGrid, HeightsChooseTheirBandByQuarters) {
    struct Case {
        int16_t low, high;
        int32_t h;
        std::optional<size_t> start;
    };
    // A span of 100 changes band at 25, 50 and 75. For 10 to 13 the changes are at 10, 11 and 12,
    // because 3/4, 6/4 and 9/4 lose their fractions. A height above high has no band, while one
    // below low, such as 9, still uses the first.
    for (const Case& c : std::vector<Case>{
             {0, 100, 0, 0}, {0, 100, 24, 0}, {0, 100, 25, 10}, {0, 100, 49, 10}, {0, 100, 50, 20},
             {0, 100, 74, 20}, {0, 100, 75, 30}, {0, 100, 100, 30}, {0, 100, 101, std::nullopt},
             // A span of 3: quarters 0, 1 and 2, so the lowest height already uses band 1.
             {10, 13, 9, 0}, {10, 13, 10, 10}, {10, 13, 11, 20}, {10, 13, 12, 30}, {10, 13, 14, std::nullopt},
         }) {
        SCOPED_TRACE(testing::Message() << c.low << ".." << c.high << " at " << c.h);
        // The starts differ from one another so that the result names the band. They point past
        // the empty surface list, which this lookup does not consult.
        const Cell cell{.low = c.low, .high = c.high, .bands = {0, 10, 20, 30}, .surfaces = {}};
        EXPECT_EQ(cell.band_start(c.h), c.start);
    }
}

// Three cells: keys 0, 5, 5, 9 (stored low one below the surfaces'); one
// surface; a surface whose far end passes the 16-bit range.
Collision edit_grid() {
    Collision grid;
    grid.columns = 3;
    grid.rows = 1;
    grid.cell_size = 100;
    // A surface's key is the lower of y and y + dy: the third one has y 8 and dy -3, so its key is
    // 5. Stored low is -1 where the surfaces would give 0. The last cell is not in key order, with
    // 32000 before 0.
    grid.cells = std::vector<Cell>{
        {.low = -1,
         .high = 9,
         .bands = {0, 1, 2, 3},
         .surfaces = {surface(0, 0, 10, 10, 0), surface(10, 0, 20, 10, 5), surface(20, 0, 30, 10, 8, 0, -3),
                      surface(30, 0, 40, 10, 9)}},
        {.low = 20, .high = 24, .bands = {0, 1, 1, 1}, .surfaces = {surface(100, 0, 200, 100, 20, 0, 4)}},
        {.low = 0, .high = 32767, .bands = {0, 0, 1, 1},
         .surfaces = {surface(200, 0, 300, 100, 32000, 0xC000, 1000), surface(200, 0, 300, 100, 0)}},
    };
    return grid;
}

// Begins from the stored surface, so the edit differs from it just where change says so. The cell
// and index must exist, as nothing checks them here; the cases for missing surfaces write their
// SurfaceEdit out instead.
SurfaceEdit edit(const Collision& grid, size_t cell, size_t index, std::function<void(Node&)> change) {
    Node node = (*grid.cells)[cell].surfaces[index];
    change(node);
    return {cell, index, node};
}

TEST(Morvek2CollisionEdits, ApplyInTheGamesOrder) {
    const Collision base = edit_grid();
    // Sets dy too, to 0 unless told otherwise, so height(5) also flattens a sloping surface.
    const auto height = [](int16_t y, int16_t dy = 0) {
        return [=](Node& n) { n.y = y, n.dy = dy; };
    };
    const auto same = [](Node&) {};
    // An expectation is written as changes to the input grid, so whatever it does not mention must
    // come out unchanged.
    struct Case {
        const char* name;
        std::vector<SurfaceEdit> edits;
        std::string error;
        std::function<void(Collision&)> expect{};  // applied to a copy of the input
    };
    const auto& s0 = (*base.cells)[0].surfaces;
    // Both ends of a surface must stay within -32000 to 32000: 30000 + 3000 is refused although y
    // alone would pass. An edit that equals the stored surface leaves the cell as it was, even its
    // stale low of -1; two of them for one surface are still a duplicate.
    const std::vector<Case> cases = {
        {"no edits", {}, "", [](Collision&) {}},
        {"an edit equal to the surface", {edit(base, 0, 1, same)}, "", [](Collision&) {}},
        {"the same pair twice", {edit(base, 0, 1, same), edit(base, 0, 1, same)}, "Duplicate terrain surface edit"},
        {"y 32000", {edit(base, 1, 0, height(32000))}, "",
         [&](Collision& g) { g.cells.edit()[1] = {32000, 32000, {}, {edit(base, 1, 0, height(32000)).node}}; }},
        {"y -32000 + 0", {edit(base, 1, 0, height(-32000))}, "",
         [&](Collision& g) { g.cells.edit()[1] = {-32000, -32000, {}, {edit(base, 1, 0, height(-32000)).node}}; }},
        {"y 32001", {edit(base, 1, 0, height(32001))}, "Edited terrain exceeds the supported coordinate range"},
        {"30000 + 3000", {edit(base, 1, 0, height(30000, 3000))},
         "Edited terrain exceeds the supported coordinate range"},
        {"-30000 - 3000", {edit(base, 1, 0, height(-30000, -3000))},
         "Edited terrain exceeds the supported coordinate range"},
        {"a changed footprint", {edit(base, 0, 0, [](Node& n) { ++n.bounds[3]; })},
         "Keep the source surface footprint when editing terrain"},
        {"past the cells", {SurfaceEdit{3, 0, {}}}, "Missing Morvek 2 terrain surface"},
        {"past the surfaces", {SurfaceEdit{1, 1, (*base.cells)[1].surfaces[0]}}, "Missing Morvek 2 terrain surface"},
        {"the only surface raised", {edit(base, 1, 0, height(-50, 4))}, "",
         [&](Collision& g) { g.cells.edit()[1] = {-50, -46, {0, 0, 0, 0}, {edit(base, 1, 0, height(-50, 4)).node}}; }},
        {"attributes only: no reordering, heights and bands recomputed",
         {edit(base, 0, 2, [](Node& n) { n.attributes = 0x0200, n.division = 1; })}, "",
         [&](Collision& g) {
             g.cells.edit()[0].surfaces[2].attributes = 0x0200;
             g.cells.edit()[0].surfaces[2].division = 1;
             // A change of attributes alone is enough to have the heights worked out again, so the
             // stale -1 becomes 0. High stays 9 because the last surface has y 9.
             g.cells.edit()[0].low = 0;
             g.cells.edit()[0].bands = {};
         }},
        {"key 9 moves to 5: after both 5s", {edit(base, 0, 3, height(5))}, "",
         [&](Collision& g) {
             g.cells.edit()[0].surfaces[3].y = 5;
             g.cells.edit()[0].low = 0;
             // High comes from the upper ends, not the keys: the sloping surface reaches 8
             // although its key is 5.
             g.cells.edit()[0].high = 8;
             g.cells.edit()[0].bands = {};
         }},
        {"key 0 moves to 5: after both 5s", {edit(base, 0, 0, height(5))}, "",
         [&](Collision& g) {
             // The surface leaves the front and goes in behind the surfaces with an equal key, but
             // before key 9. Low then rises to 5.
             Node moved = s0[0];
             moved.y = 5;
             g.cells.edit()[0].surfaces = {s0[1], s0[2], moved, s0[3]};
             g.cells.edit()[0].low = 5;
             g.cells.edit()[0].bands = {};
         }},
        {"two lowered surfaces keep their order", {edit(base, 0, 3, height(-10)), edit(base, 0, 2, height(-10))}, "",
         [&](Collision& g) {
             // The edits name surface 3 before surface 2, yet the result has them in grid order:
             // the order of the edit list plays no part.
             Node a = s0[2], b = s0[3];
             a.y = b.y = -10;
             // The edit set dy to 0 and this surface had -3; the other one was flat already.
             a.dy = 0;
             g.cells.edit()[0].surfaces = {a, b, s0[0], s0[1]};
             // High is 5, the y of the highest surface left, now that those at 8 and 9 have gone
             // down to -10.
             g.cells.edit()[0] = {-10, 5, {}, (*g.cells)[0].surfaces};
         }},
        {"heights saturate", {edit(base, 2, 1, height(1))}, "",
         [&](Collision& g) {
             // The edited surface, with key 1, goes in front of the one at 32000. That one ends at
             // 32000 + 1000 = 33000, and high is held at 32767 instead of wrapping.
             g.cells.edit()[2] = {1, 32767, {}, {edit(base, 2, 1, height(1)).node, (*base.cells)[2].surfaces[0]}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Collision before = base;
        const auto result = base.edited(c.edits);
        EXPECT_EQ(base, before);
        if (!c.error.empty()) {
            EXPECT_EQ(result.error(), c.error);
            continue;
        }
        ASSERT_TRUE(result.ok()) << result.error();
        Collision expected = base;
        // The expectations change this copy through cells.edit(), so base stays the input for the
        // next case.
        c.expect(expected);
        EXPECT_EQ(*result, expected);
    }
}

TEST(Morvek2CollisionEdits, AnImportedGridIsEditedThroughItsMap) {
    auto grid = Collision::from_dravel(morvek_test::terrain_map({{0, {flat_node(0, 0, 9, 9, 4)}}})).value();
    const Collision before = grid;
    // Even an empty list is refused, though it succeeds on a grid from a file: the kind of grid is
    // checked before the edits are looked at.
    EXPECT_EQ(grid.edited({}).error(), "Edit imported Dravel terrain through its source map");
    EXPECT_EQ(grid, before);
}

TEST(Morvek2CollisionGrid, BinaryFormRoundTripsAndCompares) {
    const Collision disc = parse(small_mcd()).value();
    const auto map = morvek_test::terrain_map(
        {{0, {flat_node(0, 0, 600, 9, 4, 0x0004)}}, {4, {flat_node(0, 0, 9, 9, 8)}}});
    auto imported = Collision::from_dravel(map).value();
    ASSERT_TRUE(imported.set_dravel_water_depth(50).ok());
    // One grid has no source map, the other has a map, offset lists and water bottoms, so both
    // forms of the optional part are covered.
    for (const Collision* grid : std::initializer_list<const Collision*>{&disc, &imported}) {
        const auto back = codec::decode<Collision>(codec::encode(*grid));
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, *grid);
    }
    Collision depth = imported;
    depth.dravel->edit().water_depth = 60;
    EXPECT_NE(depth, imported);
    Collision division = disc;
    // Flipping a bit changes the value whatever it was before.
    division.cells.edit()[1].surfaces[0].division ^= 0x10;
    EXPECT_NE(division, disc);
    Collision absent = imported;
    // The cells still hold the water bottoms, so the missing part is the sole difference.
    absent.dravel.reset();
    EXPECT_NE(absent, imported);
}

TEST(Morvek2CollisionGrid, DecodedGridsAreHeldToWhatParsingGuarantees) {
    const Collision valid = parse(small_mcd()).value();
    ASSERT_TRUE(valid.validate().ok());
    struct Case {
        const char* name;
        std::function<void(Collision&)> damage;
        std::string error;
    };
    // The second cell has one surface, so a band start of 1 is valid and 2 is not. 65 rows also
    // disagree with the two cells, and the message shows that the dimensions are checked first. A
    // z0 of 61 lies past the surface's z1 of 60.
    for (const Case& c : std::vector<Case>{
             {"cell size 0", [](Collision& g) { g.cell_size = 0; }, "Invalid Morvek 2 collision grid"},
             {"0 columns", [](Collision& g) { g.columns = 0, g.cells.edit().clear(); }, "Invalid Morvek 2 collision grid"},
             {"65 rows", [](Collision& g) { g.rows = 65; }, "Invalid Morvek 2 collision grid"},
             {"4096 + 1 cells", [](Collision& g) { g.columns = g.rows = 64, g.cells.edit().resize(4097); },
              "Morvek 2 collision cell count mismatch"},
             {"a band start past the surfaces", [](Collision& g) { g.cells.edit()[1].bands[3] = 2; },
              "Invalid Morvek 2 collision height index"},
             {"a reversed surface", [](Collision& g) { g.cells.edit()[0].surfaces[1].bounds[1] = 61; },
              "Reversed Morvek 2 collision surface"},
         }) {
        SCOPED_TRACE(c.name);
        Collision damaged = valid;
        c.damage(damaged);
        // Encoding writes the damaged grid without complaint; decoding is where it is refused,
        // with the same messages that parsing gives.
        EXPECT_EQ(codec::decode<Collision>(codec::encode(damaged)).error(), c.error);
    }
}

TEST(Morvek2CollisionGrid, IsCapturedAsASharedPart) {
    const Collision grid = parse(small_mcd()).value();
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(grid.capture(flat).ok());
    // A capture holds the same bytes as the codec, marked as one part that later frames can refer
    // back to.
    EXPECT_EQ(flat.bytes(), codec::encode(grid));
    EXPECT_EQ(flat.log(), std::vector<std::string>{"shared"});

    morvek_test::FrameCapture frames;
    ASSERT_TRUE(grid.capture(frames).ok());
    frames.next_frame();
    const Collision unchanged = grid;  // another copy of the same content
    ASSERT_TRUE(unchanged.capture(frames).ok());
    // Equal content in the next frame is stored as a reference to the earlier one.
    EXPECT_EQ(frames.log(), std::vector<std::string>{"reference"});
    frames.next_frame();
    const Collision raised = grid.edited({edit(grid, 1, 0, [](Node& n) { n.y = 30; })}).value();
    ASSERT_TRUE(raised.capture(frames).ok());
    // Changed content cannot be a reference, so the grid is written out in full again.
    EXPECT_EQ(frames.log(), std::vector<std::string>{"shared"});
}

// Takes the raw table through a disc of the given edition, so the tests cover finding the table as
// well as converting it.
Result<Rules> load_planted(Edition edition, const Bytes& table) {
    Morvek2Disc game(edition);
    game.plant_collision_rules(table);
    const auto files = game.files();
    return Rules::load(game.input(files));
}

TEST(Morvek2CollisionRules, ConvertsTheTable) {
    // The table is 16 optional words, then 16 pairs from byte 32, 4 group pairs from byte 96 and a
    // 4 by 4 block of flags from byte 112. The values below sit at the first and last places of
    // these sections, where a wrong offset would show.
    Bytes table(kRulesSize, 0);
    // 0xFFFF marks an absent value. Its neighbour 0xFFFE is an ordinary -2, as the entry at byte
    // 28 checks.
    for (size_t i = 0; i < 16; ++i) morvek_test::put_u16(table, 2 * i, 0xFFFF);
    morvek_test::put_u16(table, 2, 0x8000);
    morvek_test::put_u16(table, 30, 0x7FFF);
    morvek_test::put_u16(table, 28, 0xFFFE);
    morvek_test::put_i16(table, 32, -3);
    // (94 - 32) / 4 is 15 with 2 bytes left over, so this is the second number of the last pair.
    morvek_test::put_i16(table, 94, 300);
    morvek_test::put_i16(table, 96, 7);
    morvek_test::put_i16(table, 110, -32768);
    table[112] = 0x80;
    table[113] = 0x01;
    table[127] = 0xFF;
    const auto rules = load_planted(Edition::Japan, table);
    ASSERT_TRUE(rules.ok()) << rules.error();
    Rules expected;
    expected.optional_values[1] = -32768;
    expected.optional_values[14] = -2;
    expected.optional_values[15] = 32767;
    expected.pairs[0][0] = -3;
    expected.pairs[15][1] = 300;
    expected.group_pairs[0][0] = 7;
    expected.group_pairs[3][1] = -32768;
    expected.flags[0][0] = 0x80;
    expected.flags[0][1] = 1;
    // Flags are unsigned bytes, so 0xFF stays 255 and is not a mark for absence.
    expected.flags[3][3] = 0xFF;
    EXPECT_EQ(*rules, expected);

    // Sixteen 0xFFFF words: sixteen absent values.
    Bytes absent(kRulesSize, 0);
    for (size_t i = 0; i < 16; ++i) morvek_test::put_u16(absent, 2 * i, 0xFFFF);
    EXPECT_EQ(load_planted(Edition::Europe, absent).value(), Rules{});
}

TEST(Morvek2CollisionRules, EachEditionReadsItsOwnAddress) {
    for (const auto& [edition, address] :
         {std::pair{Edition::Europe, 0x8008164Cu}, std::pair{Edition::Japan, 0x8008357Cu}}) {
        SCOPED_TRACE(int(edition));
        Morvek2Disc game(edition);
        // The value planted comes from the address itself, 0x164C for one edition and 0x357C for
        // the other, so reading at the wrong place would show. The second write hits the last byte
        // of the table, which fixes its length.
        game.game.poke_i16(address, int16_t(address & 0x7FFF)).poke_u8(address + 127, 1);
        const auto files = game.files();
        const auto rules = Rules::load(game.input(files));
        ASSERT_TRUE(rules.ok()) << rules.error();
        EXPECT_EQ(rules->optional_values[0], int16_t(address & 0x7FFF));
        // Entry 3, 3 is flag 3 * 4 + 3 = 15, at byte 112 + 15 = 127.
        EXPECT_EQ(rules->transition(3, 3), 1);
        // Too short for the table: the readers' message.
        Morvek2Disc bare(edition);
        const auto bare_files = bare.files();
        // Compares the fixed start of the message, 20 characters, and leaves out the numbers after
        // it.
        EXPECT_EQ(Rules::load(bare.input(bare_files)).error().substr(0, 20), "Missing asset bytes ");
    }
}

TEST(Morvek2CollisionRules, BinaryFormHasNoCounts) {
    // An absent option takes one byte, and so does each of the 2 * 16 + 2 * 4 = 40 zeros in the
    // pairs; the 16 flags are plain bytes.
    EXPECT_EQ(codec::encode(Rules{}).size(), 16u + 40u + 16u);
    Rules rules;
    // -1 cannot come from the table, where its bits mean absent, but in memory it is a present
    // value and must survive encoding as one.
    rules.optional_values[3] = -1;
    rules.pairs[2] = {-5, 5};
    rules.flags[1][2] = 2;
    const Bytes bytes = codec::encode(rules);
    // Three absent options take bytes 0 to 2, so the fourth begins at byte 3 with its presence
    // byte.
    EXPECT_EQ(bytes[3], 1);  // present
    EXPECT_EQ(bytes[4], 1);  // -1, zig-zag
    EXPECT_EQ(bytes[bytes.size() - 16 + 6], 2);  // one byte per transition entry, as read
    EXPECT_EQ(codec::decode<Rules>(bytes).value(), rules);
    EXPECT_EQ(codec::decode<Rules>(bytes)->transition(1, 2), 2);
    // An option byte is 0 or 1; any other value must be refused instead of being taken as present.
    morvek_test::expect_refused<Rules>(bytes, {{"option 2", 0, 2, "Invalid option byte 2"}});
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(rules.capture(flat).ok());
    EXPECT_EQ(flat.bytes(), bytes);
    // Unlike the grid, the rules are captured as a plain value, not as a shared part.
    EXPECT_EQ(flat.log(), std::vector<std::string>{"value"});
}

}  // namespace
}  // namespace morvek_assets::morvek2::collision
