/*
 * Checks floor lookups on collision grids and the walks that move a point across them. level
 * answers with the height at a point and records the surface it used in a Cursor, which is passed
 * by reference and can shorten the next lookup. passage and traverse take their stride and count
 * by the rules shown for ray_step, while segment halves its delta instead. Most tests compare the
 * answer as text together with the cursor or point left behind. Points are in tenths of a grid
 * unit, so x 500 is grid position 50.
 */
#include "core/morvek2/terrain/terrain.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "tests/support/acm_writer.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::terrain {
namespace {

namespace codec = morvek_assets::codec;
using morvek_test::flat_node;
using morvek_test::stage_grid;
using morvek_test::terrain_stage;
using morvek_test::TerrainStage;

// The defaults describe a cursor that has only a current surface, with no attributes and index 0.
// Used for the cursors going into a lookup as well as for the expected ones.
Cursor cursor_at(std::optional<Surface> current, std::optional<Surface> previous = {}, uint16_t attributes = 0,
                 uint64_t fresh_index = 0) {
    Cursor c;
    c.current = current;
    c.previous = previous;
    c.attributes = attributes;
    c.fresh_index = fresh_index;
    return c;
}

// The answer or the error text.
std::string shown(const Result<std::optional<int32_t>>& r) {
    // The error has to be handled first, since the result holds a value to look into only when it
    // is ok. An ok result without a height is a normal answer and reads "none".
    if (!r.ok()) return r.error();
    return r->has_value() ? std::to_string(**r) : "none";
}

// For a walk an empty answer means that nothing stopped it, hence "clear" here and not "none".
// Otherwise the text is the point the walk reports.
std::string shown(const Result<std::optional<Vector3<int32_t>>>& r) {
    if (!r.ok()) return r.error();
    if (!r->has_value()) return "clear";
    const Vector3<int32_t>& p = **r;
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}

// Builds one grid twice, directly and by parsing file bytes, so that the other tests can use the
// builder and still speak for parsed files. The negative origin, the hole mask and the slope make
// the two cells differ.
TEST(Morvek2Terrain, GridBuilderAgreesWithTheMcdParser) {
    const Collision built = stage_grid(
        {.x = -20,
         .z = 10,
         .columns = 2,
         .cells = {{flat_node(-20, 10, 80, 110, -50, morvek_test::kHoleFloor, 0xFFFE),
                    flat_node(-20, 10, 80, 110, 0, morvek_test::kPlainFloor)},
                   {flat_node(80, 10, 180, 110, -40, morvek_test::kSlopeAlongX, 0xFFFF, 40)}}});
    morvek_test::Mcd file{.x = -20, .z = 10, .columns = 2, .rows = 1, .cell_size = 100};
    // The file form holds three 16-bit band starts per cell, so bands[0] is not copied and the
    // parser has to supply it.
    for (const auto& cell : *built.cells)
        file.cells.push_back({.low = cell.low,
                              .high = cell.high,
                              .bands = {uint16_t(cell.bands[1]), uint16_t(cell.bands[2]), uint16_t(cell.bands[3])},
                              .surfaces = cell.surfaces});
    const auto parsed = Collision::parse(morvek_test::mcd(file));
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, built);
    EXPECT_TRUE(built.validate().ok());
    // Each band is a start index into the cell's surfaces. Only the first band starts at the
    // surface at height -50; the other three skip it and start at surface 1.
    EXPECT_EQ((*built.cells)[0].bands, (std::array<size_t, 4>{0, 1, 1, 1}));
}

struct LevelCase {
    const char* name;
    Collision grid;
    // In tenths of a grid unit, with y growing downwards: a point at y -100 is above a floor at 0.
    Vector3<int32_t> point;
    // Fresh searches the cell even when the cursor names a surface, while Cached and Rough try
    // that surface first. Rough also ignores masks and answers a slope with its base. Relative
    // gives the distance from the point instead of the height: y -305 is cut to -30 grid units, so
    // a floor at 0 answers 300.
    Lookup lookup;
    // May name a cell or surface that this grid does not have, as a cursor kept from another grid
    // would. The lookup then has to search and must not index with it.
    Cursor before;
    std::string answer;
    // Compared as a whole. A lookup outside the grid or in an empty cell clears the attributes but
    // leaves current and previous alone, and fresh_index changes only when a floor is found.
    Cursor after;
};

TEST(Morvek2Terrain, LevelAnswersAndCursors) {
    const Collision flat = terrain_stage(TerrainStage::Flat);
    const Collision enclosed = terrain_stage(TerrainStage::Enclosed);
    const Collision hole = terrain_stage(TerrainStage::Hole);
    const Collision empty = terrain_stage(TerrainStage::Empty);
    // Base 50 falling to 0 across X: judged by its base, not base + dy.
    const Collision falling =
        stage_grid({.cells = {{flat_node(0, 0, 100, 100, 50, morvek_test::kSlopeAlongX, 0xFFFF, -50)}}});
    // With a mask of 0 the exact lookups find no floor anywhere on this surface, while Rough does
    // not read the mask and still answers.
    const Collision open = stage_grid({.cells = {{flat_node(0, 0, 100, 100, 0, morvek_test::kHoleFloor, 0)}}});
    Collision bad_band = stage_grid({.cells = {{flat_node(0, 0, 100, 100, 0, morvek_test::kPlainFloor)}}});
    // The cell has one surface, so a start of 2 lies beyond the list and the lookup has to report
    // an error instead of reading there.
    bad_band.cells.edit()[0].bands = {2, 2, 2, 2};
    // Named by cell, then surface: s10 is surface 0 of cell 1. Cells are numbered along X first,
    // so in the flat grid z 1000 lies in cell 2.
    const Surface s00{0, 0}, s01{0, 1}, s10{1, 0};
    const Cursor none;
    // The top two attribute bits hold the shape and bits 8 and 9 the class: 0x8000 is a slope
    // along X, 0x4300 a flat floor of class 3. Upper rectangle edges are exclusive: x 499 is cut
    // to 49 and lies inside a rectangle ending at 50, while x 500 belongs to the next one. A
    // Cached answer from the remembered surface sets fresh_index to 0, and a Rough one keeps it.
    const LevelCase cases[] = {
        {"flat", flat, {500, -100, 500}, Lookup::Fresh, none, "0", cursor_at(s00, s00, 0x4000, 0)},
        {"x1 edge lies in the next rectangle", enclosed, {500, -100, 500}, Lookup::Fresh, none, "0",
         cursor_at(s01, s01, 0x4000, 1)},
        {"just inside x1", enclosed, {499, -100, 500}, Lookup::Fresh, none, "0", cursor_at(s00, s00, 0x4300, 0)},
        {"z1 edge lies in the next row", flat, {500, -100, 1000}, Lookup::Fresh, none, "0",
         cursor_at(Surface{2, 0}, Surface{2, 0}, 0x4000, 0)},
        {"next column", flat, {1000, -100, 500}, Lookup::Fresh, none, "0", cursor_at(s10, s10, 0x4000, 0)},
        {"slope x middle", terrain_stage(TerrainStage::SlopeX), {505, -1000, 0}, Lookup::Fresh, none, "250",
         cursor_at(s00, s00, 0x8000, 0)},
        {"slope z middle", terrain_stage(TerrainStage::SlopeZ), {0, -1000, 509}, Lookup::Fresh, none, "250",
         cursor_at(s00, s00, 0xC000, 0)},
        {"slope x rough gives the base", terrain_stage(TerrainStage::SlopeX), {505, -1000, 0}, Lookup::Rough, none,
         "0", cursor_at(s00, s00, 0x8000, 0)},
        {"rising slope counts at its lowest edge", terrain_stage(TerrainStage::SlopeX), {990, 490, 0}, Lookup::Fresh,
         none, "490", cursor_at(s00, s00, 0x8000, 0)},
        {"rising slope above its point", terrain_stage(TerrainStage::SlopeX), {990, 500, 0}, Lookup::Fresh, none,
         "none", cursor_at({}, {}, 0, 0)},
        {"falling slope by its base", falling, {100, 300, 0}, Lookup::Fresh, none, "450",
         cursor_at(s00, s00, 0x8000, 0)},
        {"falling slope: under its base", falling, {100, 510, 0}, Lookup::Fresh, none, "none", none},
        {"shape 00 stops at its hole", hole, {100, -600, 100}, Lookup::Fresh, cursor_at({}, s10, 7, 5), "none",
         cursor_at({}, {}, 0, 5)},
        {"shape 00 off its hole", hole, {300, -600, 300}, Lookup::Fresh, none, "-500", cursor_at(s00, s00, 0, 0)},
        {"shape 01 goes on to the floor below", terrain_stage(TerrainStage::Mask), {100, -600, 100}, Lookup::Fresh,
         none, "0", cursor_at(s01, s01, 0x4000, 1)},
        {"rough ignores an empty mask", open, {100, -600, 100}, Lookup::Rough, cursor_at({}, {}, 0, 9), "0",
         cursor_at(s00, s00, 0, 9)},
        {"exact stops at the empty mask", open, {100, -600, 100}, Lookup::Cached, cursor_at({}, s00, 0, 9), "none",
         cursor_at({}, {}, 0, 9)},
        {"class 1 is no floor", terrain_stage(TerrainStage::Ceiling), {100, -600, 100}, Lookup::Fresh, none, "none",
         cursor_at({}, s00, 0x4100, 0)},
        {"water is a floor", terrain_stage(TerrainStage::Water), {100, -600, 100}, Lookup::Fresh, none, "-200",
         cursor_at(s00, s00, 0x4200, 0)},
        {"relative on the floor", flat, {500, 0, 500}, Lookup::Relative, none, "0", cursor_at(s00, s00, 0x4000, 0)},
        {"relative above the floor", flat, {500, -305, 500}, Lookup::Relative, none, "300",
         cursor_at(s00, s00, 0x4000, 0)},
        {"shortcut on the remembered rectangle", enclosed, {600, -100, 500}, Lookup::Cached,
         cursor_at(s01, s01, 0x4000, 1), "0", cursor_at(s01, s01, 0x4000, 0)},
        {"no shortcut when fresh", enclosed, {600, -100, 500}, Lookup::Fresh, cursor_at(s01, s01, 0x4000, 0), "0",
         cursor_at(s01, s01, 0x4000, 1)},
        {"rough shortcut keeps fresh_index", enclosed, {600, -100, 500}, Lookup::Rough,
         cursor_at(s01, s01, 0x4000, 4), "0", cursor_at(s01, s01, 0x4000, 4)},
        {"shortcut off its rectangle searches", enclosed, {100, -100, 500}, Lookup::Cached,
         cursor_at(s01, s01, 0x4000, 1), "0", cursor_at(s00, s00, 0x4300, 0)},
        {"shortcut misses under a rising slope", terrain_stage(TerrainStage::SlopeX), {100, 200, 0},
         Lookup::Cached, cursor_at(s00, s00, 0x8000, 3), "none", cursor_at({}, s00, 0, 3)},
        {"a cell from another grid", flat, {500, -100, 500}, Lookup::Cached, cursor_at(Surface{9, 0}), "0",
         cursor_at(s00, s00, 0x4000, 0)},
        {"a surface from another grid", enclosed, {600, -100, 500}, Lookup::Cached, cursor_at(Surface{0, 7}), "0",
         cursor_at(s01, s01, 0x4000, 1)},
        {"an empty cell leaves the cursor", empty, {1500, -100, 500}, Lookup::Fresh, cursor_at(s00, s10, 0x4000, 3),
         "none", cursor_at(s00, s10, 0, 3)},
        {"outside the grid", flat, {-1000, -100, 500}, Lookup::Fresh, cursor_at(s00, s00, 0x4000, 3), "none",
         cursor_at(s00, s00, 0, 3)},
        // -1 tenth truncates to column 0: inside the grid, outside the rectangle.
        {"just left of the origin", flat, {-10, -100, 500}, Lookup::Fresh, cursor_at(s00), "none",
         cursor_at({}, s00, 0, 0)},
        {"below every surface", flat, {500, 100, 500}, Lookup::Fresh, cursor_at(s00, s00, 0x4000, 3), "none",
         cursor_at(s00, s00, 0, 3)},
        {"cell size 0", terrain_stage(TerrainStage::ZeroSize), {500, -100, 500}, Lookup::Fresh, none,
         "Invalid Morvek 2 collision cell size", none},
        {"band start beyond the list", bad_band, {500, -100, 500}, Lookup::Fresh, none,
         "Invalid Morvek 2 surface index", none},
        // Answered from the stage's own terrain: the cursor names the grid
        // cell and surface that gave the floor.
        {"imported stage", terrain_stage(TerrainStage::Imported), {500, -100, 500}, Lookup::Fresh, none, "0",
         cursor_at(s00, {}, 0x4000, 0)},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // level changes the cursor in place, so each case works on a copy of its starting cursor.
        Cursor cursor = c.before;
        EXPECT_EQ(shown(level(c.grid, cursor, c.point, c.lookup)), c.answer);
        EXPECT_EQ(cursor, c.after);
    }
}

TEST(Morvek2Terrain, SurfaceIsBoundChecked) {
    const Collision hole = terrain_stage(TerrainStage::Hole);
    // The result points into the grid's own storage and is not a copy, so it must not outlive the
    // grid.
    EXPECT_EQ(surface(hole, {0, 1}), &(*hole.cells)[0].surfaces[1]);
    EXPECT_EQ(surface(hole, {0, 2}), nullptr);
    EXPECT_EQ(surface(hole, {1, 0}), nullptr);
    // The largest indices must fail the bounds check as well, without wrapping round to a valid
    // one.
    EXPECT_EQ(surface(hole, {UINT64_MAX, UINT64_MAX}), nullptr);
}

TEST(Morvek2Terrain, CursorBinaryForm) {
    const Cursor c = cursor_at(Surface{3, 200}, {}, 0x4300, 1);
    const auto bytes = codec::encode(c);
    // An optional is a 1 followed by its value, or a single 0. Numbers go out seven bits at a
    // time, lowest first, with the top bit set while more follow: 200 becomes C8 01, and 0x4300
    // becomes 80 86 01. The last 1 is fresh_index.
    EXPECT_EQ(bytes, (morvek_assets::Bytes{1, 3, 0xC8, 1, 0, 0x80, 0x86, 1, 1}));
    EXPECT_EQ(codec::decode<Cursor>(bytes).value(), c);
}

// The third field decides the plan. A positive count returns the step and count unchanged, zero
// splits the whole offset into strides of about 256, and a negative count keeps that stride but
// replaces the count with 62. A zero offset gives no plan unless the count is positive.
TEST(Morvek2Terrain, RayStep) {
    const math::Math& math = morvek_test::synthetic_math();
    using Plan = std::optional<std::pair<Vector3<int16_t>, int16_t>>;
    EXPECT_EQ(ray_step({7, -3, 1}, 3, math), (Plan{{{7, -3, 1}, 3}}));
    EXPECT_EQ(ray_step({0, 0, 0}, 0, math), Plan{});
    EXPECT_EQ(ray_step({0, 0, 0}, -1, math), Plan{});
    // The synthetic square roots never fall below one unit: (1, 0, 0) plans
    // one sample of a whole step. All-zero tables measure everything as 0.
    EXPECT_EQ(ray_step({1, 0, 0}, 0, math), (Plan{{{256, 0, 0}, 0}}));
    EXPECT_EQ(ray_step({5120, 0, 0}, 0, math::Math{}), Plan{});
    // 5120 / 256 gives exactly 20 strides.
    EXPECT_EQ(ray_step({5120, 0, 0}, 0, math), (Plan{{{256, 0, 0}, 20}}));
    EXPECT_EQ(ray_step({5120, 0, 0}, -1, math), (Plan{{{256, 0, 0}, 62}}));
    // The count drops the fraction: 3000 / 256 is about 11.7 and gives 11. On the negative axis
    // the stride comes out at 257, not 256.
    EXPECT_EQ(ray_step({0, 0, -3000}, 0, math), (Plan{{{0, 0, -257}, 11}}));
}

// A walk from `start`: its answer and where it leaves the point.
struct WalkCase {
    const char* name;
    TerrainStage stage;
    Vector3<int32_t> start;
    Vector3<int16_t> step;
    // A positive count makes `step` the stride itself; with zero or less, `step` is the whole
    // offset to be split up.
    int16_t count;
    std::string answer;
    Vector3<int32_t> end;
};

// A template so that passage and traverse, which take the same arguments, can share the loop.
template <class Walk>
void expect_walks(std::initializer_list<WalkCase> cases, Walk walk) {
    const math::Math& math = morvek_test::synthetic_math();
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Collision grid = terrain_stage(c.stage);
        // A new cursor for each case, so no remembered surface carries over from the case before.
        Cursor cursor;
        Vector3<int32_t> point = c.start;
        // The walk moves the point through its reference, so the end position can be checked only
        // after this call.
        EXPECT_EQ(shown(walk(grid, cursor, point, c.step, c.count, math)), c.answer);
        EXPECT_EQ(point, c.end);
    }
}

// passage looks up the floor first and then moves, so a count of 3 samples x 100, 200, 300 and 400
// and leaves the point at 500. When it is stopped, the answer is the last good sample and the
// point stays on the failing one: from 500 in steps of 200 the floor is missing at 1100, so 900 is
// reported. Without a floor at the start, both are the start.
TEST(Morvek2Terrain, PassageWalks) {
    const std::initializer_list<WalkCase> cases = {
        {"clear", TerrainStage::Flat, {100, 0, 100}, {100, 0, 0}, 3, "clear", {500, 0, 100}},
        {"into an empty cell", TerrainStage::Empty, {500, 0, 500}, {200, 0, 0}, 10, "900,0,500", {1100, 0, 500}},
        {"out of class 3", TerrainStage::Enclosed, {100, 0, 500}, {100, 0, 0}, 9, "400,0,500", {500, 0, 500}},
        {"into class 3", TerrainStage::Enclosed, {900, 0, 500}, {-100, 0, 0}, 9, "500,0,500", {400, 0, 500}},
        {"a zero step samples in place", TerrainStage::Enclosed, {100, 0, 500}, {0, 0, 0}, 2, "clear", {100, 0, 500}},
        {"start without floor", TerrainStage::Empty, {1500, 0, 500}, {100, 0, 0}, 3, "1500,0,500", {1500, 0, 500}},
        {"no plan", TerrainStage::Flat, {100, 0, 100}, {0, 0, 0}, 0, "clear", {100, 0, 100}},
        {"a whole offset", TerrainStage::Flat, {100, 0, 100}, {1024, 0, 0}, 0, "clear", {100 + 5 * 256, 0, 100}},
        {"imported", TerrainStage::Imported, {100, 0, 100}, {100, 0, 0}, 3, "clear", {500, 0, 100}},
    };
    expect_walks(cases, passage);
}

TEST(Morvek2Terrain, WaterInsideClassThreePasses) {
    // Class 2 carries bit 0x200: a walk from class 3 may enter it.
    const math::Math& math = morvek_test::synthetic_math();
    // A single cell, split at grid x 50 into a class 3 half and a water half. Samples run from x
    // 100 to 900 and so stay inside it; the final 1000 is only where the point is left, not a
    // sample.
    const Collision grid = stage_grid({.cells = {{flat_node(0, 0, 50, 100, 0, morvek_test::kEnclosed),
                                                  flat_node(50, 0, 100, 100, 0, morvek_test::kWater)}}});
    Cursor cursor;
    Vector3<int32_t> point{100, 0, 500};
    EXPECT_EQ(shown(passage(grid, cursor, point, {100, 0, 0}, 8, math)), "clear");
    EXPECT_EQ(point, (Vector3<int32_t>{1000, 0, 500}));
}

TEST(Morvek2Terrain, SegmentHalvesItsDelta) {
    const math::Math& math = morvek_test::synthetic_math();
    const Collision empty = terrain_stage(TerrainStage::Empty);
    // Shared by all the calls below, so each begins with whatever surface the last one left. The
    // answers must not depend on that.
    Cursor cursor;
    // 1000 halves to 62 in 16 steps: from 0 the last sample is 992, still in
    // the first cell; from 100 the sample at 1030 is the first in the empty one.
    EXPECT_EQ(shown(segment(empty, cursor, {0, 0, 500}, {1000, 0, 0}, math)), "clear");
    // 100 + 14 * 62 = 968 is the last sample that has a floor, and it is the one reported.
    EXPECT_EQ(shown(segment(empty, cursor, {100, 0, 500}, {1000, 0, 0}, math)), "968,0,500");
    // Components are read as 16 bits: 66536 is 1000.
    EXPECT_EQ(shown(segment(empty, cursor, {100, 0, 500}, {66536, 0, 0}, math)), "968,0,500");
    // A zero delta still checks the start: clear where there is a floor, and the start itself
    // where there is none.
    EXPECT_EQ(shown(segment(empty, cursor, {100, 0, 500}, {0, 0, 0}, math)), "clear");
    EXPECT_EQ(shown(segment(empty, cursor, {1500, 0, 500}, {0, 0, 0}, math)), "1500,0,500");
    // A tall delta halves all three axes: 400 down is 4 steps of (25, 100, 0).
    EXPECT_EQ(shown(segment(empty, cursor, {900, -400, 500}, {100, 400, 0}, math)), "975,-100,500");
}

// Unlike passage, traverse does not move past its last sample: a count of 3 from x 100 ends at
// 400. When it is stopped at class 3 or at an empty cell it goes back one step, so answer and
// point agree. That step back needs a current surface in the cursor, so after a miss that cleared
// it the point stays at the failing sample, as at x 200 over the hole.
TEST(Morvek2Terrain, TraverseMovesThePoint) {
    const std::initializer_list<WalkCase> cases = {
        {"count runs out", TerrainStage::Flat, {100, 0, 100}, {100, 0, 0}, 3, "clear", {400, 0, 100}},
        {"steps back at class 3", TerrainStage::Enclosed, {900, 0, 500}, {-100, 0, 0}, 9, "500,0,500",
         {500, 0, 500}},
        {"no step back after a miss", TerrainStage::Hole, {300, -600, 100}, {-100, 0, 0}, 5, "200,-600,100",
         {200, -600, 100}},
        // An empty cell answers without touching the cursor: the last surface stays.
        {"steps back before an empty cell", TerrainStage::Empty, {500, 0, 500}, {200, 0, 0}, 10, "900,0,500",
         {900, 0, 500}},
        {"start without floor", TerrainStage::Empty, {1500, 0, 500}, {100, 0, 0}, 3, "1500,0,500",
         {1500, 0, 500}},
        {"vertical step", TerrainStage::Flat, {100, 0, 100}, {0, 100, 0}, 3, "clear", {100, 0, 100}},
        {"no plan", TerrainStage::Flat, {100, 0, 100}, {0, 0, 0}, -1, "clear", {100, 0, 100}},
        {"imported", TerrainStage::Imported, {100, 0, 100}, {100, 0, 0}, 3, "clear", {400, 0, 100}},
    };
    expect_walks(cases, traverse);
}

TEST(Morvek2Terrain, TraverseRefusesAFloorWithoutASurface) {
    // An imported stage whose grid names no surface: the main game's map
    // still gives the floor, but the cursor holds nothing to walk on.
    Collision grid = terrain_stage(TerrainStage::Imported);
    // Only the surface lists are emptied; the cells stay, so the point still falls inside the
    // grid.
    for (auto& cell : grid.cells.edit()) cell.surfaces.clear();
    const math::Math& math = morvek_test::synthetic_math();
    Cursor cursor;
    // The plain lookup succeeds here, which shows that the error below comes from traverse and not
    // from a missing floor.
    EXPECT_EQ(shown(level(grid, cursor, {100, 0, 100}, Lookup::Cached)), "0");
    EXPECT_EQ(cursor.current, std::nullopt);

    Vector3<int32_t> point{100, 0, 100};
    EXPECT_EQ(shown(traverse(grid, cursor, point, {100, 0, 0}, 3, math)), "Missing Morvek 2 traversal surface");
    // The refusal comes before any movement, so the point is still at the start when the next walk
    // uses it.
    EXPECT_EQ(point, (Vector3<int32_t>{100, 0, 100}));
    // A walk reads only the floor and its class, so it goes on.
    EXPECT_EQ(shown(passage(grid, cursor, point, {100, 0, 0}, 3, math)), "clear");
}

}  // namespace
}  // namespace morvek_core::morvek2::terrain
