/*
 * Imports main-game missions into a second-game area and checks the resulting level field by
 * field. A test fills a copy made by `kit_game`, then `imported` runs `import_stage` on a fresh
 * copy of `area()`. The results depend on shared indexes: hinge records name models, sizes and
 * bounds run parallel to the models, and triggers name pairs of hinge records. The last tests take
 * such a level through the codec and through floor queries.
 */
#include "core/morvek2/world/assets/dravel.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "core/effects/texture.h"
#include "core/game/game.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/world/assets.h"
#include "tests/support/acm_writer.h"
#include "tests/support/math_tables.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world::assets {
namespace {

namespace m2 = morvek_assets::morvek2;
namespace codec = morvek_assets::codec;
namespace kind = morvek_assets::misc::kind;
namespace objects = m2::level::objects;
using morvek_assets::model::Part;
using morvek_assets::stage::Parts;
using morvek_assets::terrain::Node;
using morvek_test::flat_node;
using morvek_test::terrain_map;

// The second-game side: the area fixture's assets, loaded once and copied.
const Assets& area() {
    static const Assets loaded = morvek_test::Morvek2Area{}.assets().value();
    return loaded;
}

// The main-game side: the kit's mission with its object models replaced.
game::Game kit_game(std::vector<Part> object_parts = {}) {
    // Placements, pickups and misc data are emptied so that a result holds just what a test adds,
    // while the kit's stage, terrain and `vram` stay for comparison.
    game::Game g = morvek_test::MissionKit::shared();
    g.assets.objects = std::make_shared<const Parts>(std::move(object_parts));
    g.assets.placements.edit().clear();
    g.assets.pickups.clear();
    g.assets.misc.edit() = {};
    return g;
}

// Puts the vertices in a single geometry, since sizes and bounds are measured from vertices. A
// plain `Part{}` has no geometry at all and serves as the empty model.
Part part_with_vertices(std::vector<morvek_assets::model::Short3> vertices) {
    Part part;
    part.geometry.push_back({});
    part.geometry[0].vertices = std::move(vertices);
    return part;
}

// `index` picks an entry of `misc.hinged`, and `yaw` counts 4096 to a full turn, so 1024 is a
// quarter.
morvek_assets::misc::Spawn door(int16_t yaw, uint64_t index, std::array<int32_t, 3> position = {1000, 0, -2000}) {
    return {.placement = 0, .position = position, .kind = kind::HingedPrimary{yaw, index}};
}

morvek_assets::Result<Assets> imported(const game::Game& g) {
    Assets a = area();
    // The area's disc carries no sine table of its own; the hinges turn by
    // the generated one.
    a.resources.math = morvek_test::synthetic_math();
    MORVEK_TRY(a.import_stage(g));
    return a;
}

TEST(Morvek2StageImport, PickupsStandOnTheFloorAsSecondGameItems) {
    struct Case {
        uint32_t kind;
        std::array<int32_t, 3> position;
        std::string answer;  // "kind x,y,z", "skipped" or the message
    };
    // y grows downwards and the kit's floor is at 0, so -500 is 500 above the floor and lands on
    // 0. At -1000 the pickup is exactly 1,000 above it and already skipped. The neighbour row
    // moves by 1,000 along both axes: x -500 + 1,000 = 500 and z -4000 - 1,000 = -5000.
    const Case cases[] = {
        {3, {6000, -500, -4000}, "1 6000,0,-4000"},
        {4, {6000, -500, -4000}, "6 6000,0,-4000"},
        {5, {6000, -500, -4000}, "10 6000,0,-4000"},
        // The point and its first diagonal neighbour are off the floor (x below
        // 0); the second is on it.
        {3, {-500, -500, -4000}, "1 500,0,-5000"},
        // Every candidate off the floor, or further than 1,000 above it.
        {3, {200000, 0, -4000}, "skipped"},
        {3, {6000, -1000, -4000}, "skipped"},
        {6, {6000, -500, -4000}, "Unsupported imported Dravel pickup"},
        // A pickup without a floor is skipped before its kind is looked at.
        {6, {200000, 0, -4000}, "skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " at " << c.position[0] << "," << c.position[1]);
        game::Game g = kit_game();
        g.assets.pickups = {{c.kind, c.position}};
        const auto a = imported(g);
        std::string answer;
        if (!a.ok()) {
            answer = a.error();
        } else if (a->pickups.empty()) {
            answer = "skipped";
        } else {
            const auto& [item, at] = a->pickups.at(0);
            answer = std::to_string(item) + " " + std::to_string(at.x) + "," + std::to_string(at.y) + "," +
                     std::to_string(at.z);
        }
        EXPECT_EQ(answer, c.answer);
    }
}

TEST(Morvek2StageImport, HeaderModelsAndPlacements) {
    // The size is half the height, cut to a whole number: 10 - (-31) = 41 gives 20. The empty part
    // has no vertices to measure and gets -32767.
    const Part tall = part_with_vertices({{0, 10, 0}, {4, -31, 2}});
    game::Game g = kit_game({tall, Part{}});
    // Part 1 is the empty model, yet it still becomes a static. The second facing doesn't fit 16
    // bits and wraps: 70000 - 65536 = 4464.
    g.assets.placements = {{.part = 1, .cloned = false, .position = {100, -200, 300}, .facing = 1024},
                           {.part = 0, .cloned = true, .position = {-5, 0, 7}, .facing = 70000}};
    const Assets a = imported(g).value();
    const m2::level::Level& l = a.level;

    EXPECT_EQ(l.index, g.assets.stage.index + 24);
    ASSERT_TRUE(l.stage);
    EXPECT_EQ(*l.stage, g.assets.stage);
    EXPECT_EQ(l.draw_distance, 17000);
    EXPECT_EQ(a.draw_distance, 17000);
    ASSERT_TRUE(l.collision->dravel);
    EXPECT_EQ((*l.collision->dravel)->water_depth, 4000);
    EXPECT_EQ((*l.collision->dravel)->terrain, g.assets.terrain);
    EXPECT_EQ(*l.scenery, g.assets.map_parts());
    EXPECT_EQ(*l.object_models, (Parts{tall, Part{}}));
    EXPECT_EQ(l.object_sizes, (std::vector<int32_t>{20, -32767}));
    EXPECT_TRUE(l.stumps.empty());
    EXPECT_EQ(l.background, m2::level::background::Background{});
    EXPECT_EQ(l.shading, m2::level::shading::Shading::identity());
    EXPECT_EQ(*l.vram, g.assets.vram);
    EXPECT_EQ(*l.grid, dravel::grid(g).value());

    EXPECT_EQ(l.objects.variant, objects::Variant::Base);
    EXPECT_EQ(l.objects.statics,
              (std::vector<objects::Static>{{{100, -200, 300}, {0, 1024, 0}, objects::Model{1}},
                                            {{-5, 0, 7}, {0, int16_t(70000 - 65536), 0}, objects::Model{0}}}));
    EXPECT_TRUE(l.objects.dynamics.empty());
    // These two triggers are there even without a hinged spawn, which is why hinge triggers start
    // at index 2.
    EXPECT_EQ(l.objects.triggers, (std::vector<objects::Trigger>{{{}, 0, 19, 0}, {{}, 0, 0x0102, 0}}));
    EXPECT_EQ(l.objects.bounds, std::vector<objects::Bounds>(2));
    EXPECT_TRUE(a.imported_part_names.empty());
    EXPECT_TRUE(a.texture_scrolls.empty());
    EXPECT_TRUE(l.validate().ok()) << l.validate().error();
}

TEST(Morvek2StageImport, ScrollsAreTheMainGamesOwn) {
    game::Game g = kit_game();
    const kind::ScrollingTexture water{.source = {640, 0, 16, 32}, .target_x = 832, .target_y = 256, .values = {3, -5}};
    const kind::ScrollingTexture lava{.source = {700, 64, 8, 8}, .target_x = 848, .target_y = 256, .values = {0, 7}};
    g.assets.misc.edit().spawns = {{.kind = water}, door(0, 0), {.kind = lava}};
    g.assets.misc.edit().hinged = {{}};
    const Assets a = imported(g).value();
    using morvek_core::effects::texture::TextureScroll;
    EXPECT_EQ(a.texture_scrolls, (std::vector<TextureScroll>{{{0, 0}, {3, -5}, {640, 0, 16, 32}, {832, 256}},
                                                             {{0, 0}, {0, 7}, {700, 64, 8, 8}, {848, 256}}}));

    // A zero size would leave nothing to wrap the offset by, so one such spawn refuses the whole
    // import, good scrolls included.
    g.assets.misc.edit().spawns.push_back({.kind = kind::ScrollingTexture{.source = {640, 0, 0, 32}}});
    EXPECT_EQ(imported(g).error(), "Scrolling texture has a zero width or height");
}

TEST(Morvek2StageImport, GridCoversTheTerrain) {
    using Rows = std::vector<std::pair<int16_t, std::vector<Node>>>;
    struct Case {
        const char* what;
        Rows rows;
        std::string message;
        std::array<int16_t, 3> origin{};
        std::array<int16_t, 3> size{};
    };
    // The products the counts reach: 32 x 32 x 32 cells from x and z
    // -160,000 to 304,000 and y down to -448,000.
    const auto box = [](int16_t dy) {
        return Rows{{0, {flat_node(-16000, -16000, 30400, 30400, 0), flat_node(0, 0, 10, 10, -32000, 0, 0xFFFF, dy)}}};
    };
    // Node coordinates count tens of world units, so -1 is x -10. Origins count thousands, and a
    // cell is 16 of them. Along x there is a spare cell on either side: a surface from 0 to 9,990
    // lies in cell 0, giving origin -16 and 3 cells; with min x -10 it also touches cell -1,
    // giving -32 and 4. For y the origin is two cells past the lowest surface: 200,000 falls in
    // cell 12, and (12 + 2) x 16 = 224.
    const Case cases[] = {
        {"one surface", {{0, {flat_node(0, 0, 999, 999, 0)}}}, "", {-16, 32, -16}, {3, 4, 3}},
        // Floor division: -10 / 16,000 rounds down to -1.
        {"min x -10", {{0, {flat_node(-1, 0, 999, 999, 0)}}}, "", {-32, 32, -16}, {4, 4, 3}},
        {"min x -160,010", {{0, {flat_node(-16001, 0, 999, 999, 0)}}}, "", {-192, 32, -16}, {14, 4, 3}},
        // y: the top of a falling slope counts; a surface far below raises the origin.
        {"slope", {{0, {flat_node(0, 0, 999, 999, 1000, 0, 0xFFFF, -3000)}}}, "", {-16, 32, -16}, {3, 5, 3}},
        {"deep", {{0, {flat_node(0, 0, 999, 999, 20000)}}}, "", {-16, 224, -16}, {3, 3, 3}},
        {"31,744 cells", box(-12000), "", {-176, 32, -176}, {32, 31, 32}},
        {"32,768 cells", box(-12800), "Dravel scenery exceeds Morvek 2 grid"},
        {"no surfaces", {}, "Dravel scenery exceeds Morvek 2 grid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::Game g = kit_game();
        g.assets.terrain = terrain_map(c.rows);
        const auto grid = dravel::grid(g);
        if (!c.message.empty()) {
            EXPECT_EQ(grid.error(), c.message);
            continue;
        }
        ASSERT_TRUE(grid.ok()) << grid.error();
        EXPECT_EQ(grid->origin, c.origin);
        EXPECT_EQ(grid->size, c.size);
        EXPECT_EQ(grid->layer_height, 16);
        ASSERT_EQ(grid->cells.size(), size_t(c.size[0]) * c.size[1] * c.size[2]);
        // Each cell holds its own position in the list, not a number into the scenery. The
        // assertion stops at the first wrong cell instead of reporting thousands.
        for (size_t i = 0; i < grid->cells.size(); ++i) ASSERT_EQ(grid->cells[i], uint32_t(i));
        EXPECT_TRUE(grid->validate().ok());
    }
}

TEST(Morvek2StageImport, HingedSpawnsShareTheirLeafModels) {
    // x spans -100 to 300 and z -20 to 40, so the half widths in the bounds are (300 + 100) / 2 =
    // 200 and (40 + 20) / 2 = 30.
    const Part leaf = part_with_vertices({{-100, -300, -20}, {300, 0, 40}});
    const Part other = part_with_vertices({{0, -10, 0}});
    game::Game g = kit_game({Part{}, leaf, other});
    auto& misc = g.assets.misc.edit();
    // Entries name models by their index in the mission's parts, and `nullopt` is a side without a
    // leaf. `value` is the distance from the spawn point to each side, read as signed 16 bits:
    // 0xFFF6 is -10.
    misc.hinged = {{.models = {1, 1}, .value = 1000}, {.models = {std::nullopt, 2}, .value = 0xFFF6}};
    misc.hinged_alternate = {{.models = {1, std::nullopt}, .value = 500}};
    misc.spawns = {door(0, 0, {1000, 0, -2000}),
                   {.position = {0, 0, 0}, .kind = kind::Plain{}},
                   {.position = {7, -8, 9}, .kind = kind::HingedAlternate{1024, 0}},
                   door(-2048, 1, {5, 5, 5})};
    const Assets a = imported(g).value();
    const auto& o = a.level.objects;

    // The leaf met by three hinges is one more part; the other is a second.
    ASSERT_EQ(a.level.object_models->size(), 5u);
    // New parts go after the mission's three, in the order the hinges first meet them, so the
    // indexes that placements use stay valid.
    EXPECT_EQ((*a.level.object_models)[3], leaf);
    EXPECT_EQ((*a.level.object_models)[4], other);
    EXPECT_EQ(a.imported_part_names, (std::map<uint32_t, std::string>{{3, "common/1"}, {4, "common/2"}}));
    EXPECT_EQ(a.level.object_sizes, (std::vector<int32_t>{-32767, 150, 0, 150, 0}));
    ASSERT_EQ(o.bounds.size(), 5u);
    EXPECT_EQ(o.bounds[3], (objects::Bounds{{100, -150, 100}, -150, 200, 30}));
    EXPECT_EQ(o.bounds[4], (objects::Bounds{{0, -10, 0}, 0, 0, 0}));

    // Angle 0: -d and +d along x; a quarter turn: along z; a half turn with d
    // -10 flips the sides twice.
    using D = objects::Dynamic;
    // A hinged spawn gives two records, even for a missing leaf, which has no model and 0xFFFF.
    // The last number is the spawn's trigger index. The alternate spawn's quarter turn puts its
    // sides at z 9 + 500 = 509 and 9 - 500 = -491; the last spawn's half turn puts x at 5 - 10 =
    // -5 and 5 + 10 = 15.
    EXPECT_EQ(o.dynamics, (std::vector<D>{{{0, 0, -2000}, 0, 2, 3, 2},
                                          {{2000, 0, -2000}, 0, 1, 3, 2},
                                          {{7, -8, 509}, 1024, 256, 3, 3},
                                          {{7, -8, -491}, 1024, 0xFFFF, std::nullopt, 3},
                                          {{-5, 5, 5}, -2048, 0xFFFF, std::nullopt, 4},
                                          {{15, 5, 5}, -2048, 1, 4, 4}}));
    EXPECT_EQ(o.triggers.size(), 5u);
    // The target packs the pair: the first record in the high byte, the second in the low one, so
    // records 0 and 1 give 0x0001.
    EXPECT_EQ(o.triggers[2], (objects::Trigger{{1000, 0, -2000}, 0, 1, 0x0001}));
    EXPECT_EQ(o.triggers[3], (objects::Trigger{{7, -8, 9}, 64, 256, 0x0203}));
    // The third spawn's first hinge record is 4: (4 + 1) + 256 x 4. The angle
    // keeps its sign: -2048 >> 4 is -128.
    EXPECT_EQ(o.triggers[4], (objects::Trigger{{5, 5, 5}, -128, 1, 0x0405}));
    EXPECT_TRUE(a.level.validate().ok()) << a.level.validate().error();
}

TEST(Morvek2StageImport, HingedRefusals) {
    // Offers two parts, index 0 with a vertex and index 1 empty, so index 2 is out of range. That
    // separates the missing model from the empty one below.
    const auto with = [](std::vector<morvek_assets::misc::Spawn> spawns, std::vector<morvek_assets::misc::Hinged> table) {
        game::Game g = kit_game({part_with_vertices({{0, 0, 0}}), Part{}});
        g.assets.misc.edit().spawns = std::move(spawns);
        g.assets.misc.edit().hinged = std::move(table);
        return imported(g);
    };
    EXPECT_EQ(with({door(0, 0)}, {{.models = {std::nullopt, 2}}}).error(), "Missing Dravel hinged model");
    EXPECT_EQ(with({door(0, 0)}, {{.models = {1, std::nullopt}}}).error(), "Empty Dravel hinged model");
    EXPECT_EQ(with({door(0, 0), door(0, 1)}, {{}}).error(), "Missing Dravel hinge definition");
    // `HingedAlternate` looks in `hinged_alternate`, which is empty here; the entry in `hinged`
    // doesn't help it.
    EXPECT_EQ(with({{.kind = kind::HingedAlternate{0, 0}}}, {{}}).error(), "Missing Dravel hinge definition");

    // 128 spawns make 256 hinge records; a 129th is refused.
    std::vector<morvek_assets::misc::Spawn> many(128, door(0, 0));
    const auto full = with(many, {{.models = {0, 0}}});
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(full->level.objects.dynamics.size(), 256u);
    // The last pair is records 254 and 255, so the target is 0xFEFF. One more pair would need
    // record 257, which doesn't fit a byte.
    EXPECT_EQ(full->level.objects.triggers.back().target, uint16_t((254 + 1) + 256 * 254));
    many.push_back(door(0, 0));
    EXPECT_EQ(with(many, {{.models = {0, 0}}}).error(), "Too many imported Morvek 2 hinged objects");
}

TEST(Morvek2StageImport, ImportedLevelsSurviveSaveAndRestore) {
    game::Game g = kit_game({part_with_vertices({{0, -40, 0}, {10, 0, 10}})});
    g.assets.misc.edit().hinged = {{.models = {0, std::nullopt}, .value = 300}};
    g.assets.misc.edit().spawns = {door(512, 0)};
    g.assets.pickups = {{4, {6000, -500, -4000}}};
    const Assets a = imported(g).value();
    const auto decoded = codec::decode<Assets>(codec::encode(a));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, a);

    struct Case {
        const char* what;
        void (*change)(m2::level::Level&);
        std::string message;
    };
    // Encoding writes an inconsistent level as it stands; decoding is what refuses it. Clearing
    // `stage` switches the level to the disc rules: the index left over is then out of range, and
    // setting it to 5 gets past that check to reach the one on the cells.
    const Case cases[] = {
        {"index stage + 25", [](m2::level::Level& l) { l.index += 1; },
         "Imported Morvek 2 map index must be its stage number + 24"},
        {"index 3", [](m2::level::Level& l) { l.index = 3; }, "Imported Morvek 2 map index must be its stage number + 24"},
        // Disc levels keep their own checks: the index, and cells numbered
        // against the scenery.
        {"disc index 24", [](m2::level::Level& l) { l.stage.reset(); }, "Morvek 2 map index must be 0–23"},
        {"disc cells", [](m2::level::Level& l) { l.stage.reset(); l.index = 5; }, "Inconsistent Morvek 2 stage record"},
        {"bounds one short", [](m2::level::Level& l) { l.objects.bounds.pop_back(); l.objects.dynamics.clear(); },
         "Inconsistent Morvek 2 stage record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m2::level::Level changed = a.level;
        c.change(changed);
        EXPECT_EQ(codec::decode<m2::level::Level>(codec::encode(changed)).error(), c.message);
    }
}

TEST(Morvek2StageImport, FloorQueriesOfAnImportedLevelUseItsTerrain) {
    // A disc level answers from its cells; the imported level from the
    // stage's terrain: the kit's floor at 0.
    const Assets a = imported(kit_game()).value();
    terrain::Cursor cursor;
    const auto floor = terrain::level(*a.level.collision, cursor, {6000, -500, -4000}, terrain::Lookup::Cached);
    ASSERT_TRUE(floor.ok()) << floor.error();
    EXPECT_EQ(*floor, 0);
    EXPECT_TRUE(cursor.current);
    // A cursor keeps what the last lookup found, so each level gets its own; one filled from the
    // imported terrain would mean nothing for disc cells.
    terrain::Cursor disc_cursor;
    EXPECT_TRUE(terrain::level(*area().level.collision, disc_cursor, {0, 0, 0}, terrain::Lookup::Cached).ok());
    // The disc area has no `dravel` data, which is what sends its query to the cells.
    EXPECT_FALSE(area().level.collision->dravel);
}

}  // namespace
}  // namespace morvek_core::morvek2::world::assets
