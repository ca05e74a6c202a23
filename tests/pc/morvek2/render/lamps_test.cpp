// The second game's lamps: which models the rules light, measured from
// their bright texels, and which placements of them give a light.
#include "pc/morvek2/native/render/lamps.h"

#include <gtest/gtest.h>

#include <cmath>

#include "assets/morvek2/level.h"
#include "core/morvek2/environment/environment.h"
#include "pc/morvek2/native/render/sources.h"
#include "pc/settings/graphics.h"
#include "tests/support/math_tables.h"
#include "tests/support/model_files.h"
#include "tests/support/texture_files.h"

// Named: the unity build joins test files.
namespace morvek2_lamps_test {

namespace lamps = morvek_pc::morvek2::native::render::lamps;
namespace lights = morvek_pc::visuals::lights;
namespace level = morvek_assets::morvek2::level;
namespace environment = morvek_core::morvek2::environment;
using morvek_assets::model::Geometry;
using morvek_pc::visuals::catalog::ModelSource;

// A white picture on a 15-bit page.
constexpr uint16_t kWhitePage = 1 | 2 << 7;
morvek_assets::texture::Vram white() {
    return morvek_test::vram_with({{.x = 64, .y = 0, .width = 16, .height = 16,
                                    .words = std::vector<uint16_t>(256, 0x7FFF)}});
}

// A lantern: a white square standing from y -100 to 0 across x -50 to 50,
// its light at about (0, -50, 0).
std::vector<Geometry> lantern() {
    Geometry g;
    g.vertices = {{-50, -100, 0}, {50, -100, 0}, {-50, 0, 0}, {50, 0, 0}};
    auto face = morvek_test::polygon_face(2, {0, 1, 2, 3});
    face.texture = morvek_assets::model::Texture{kWhitePage, 0};
    const std::array<std::array<uint8_t, 2>, 4> uv{{{0, 0}, {15, 0}, {0, 15}, {15, 15}}};
    for (size_t i = 0; i < 4; ++i) face.corners[i].uv = uv[i];
    g.faces = {face};
    return {g};
}

ModelSource named(std::string key, std::string label, std::span<const Geometry> geometry) {
    return {.player_part = std::nullopt, .key = std::move(key), .label = std::move(label), .geometry = geometry,
            .kind = 1};
}

void expect_near(const std::array<float, 3>& got, const std::array<float, 3>& expected) {
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k], 0.05) << "component " << k;
}

TEST(Morvek2Lamps, ALaterDisabledRuleKeepsAMineCartDark) {
    const auto cart = lantern(), stone = lantern(), rock = lantern();
    const std::vector<ModelSource> sources{named("a", "OLD_TOROKKO_CART", cart), named("b", "STONE_TORO", stone),
                                           named("c", "ROCK", rock)};
    const auto emitters = lights::Emitters::create(white(), sources, lights::defaults());
    // "TOROKKO" contains "TORO" too; rule 13 comes later and decides.
    EXPECT_FALSE(emitters.source(cart, {}));
    EXPECT_FALSE(emitters.source(rock, {}));
    const auto lamp =
        emitters.source(stone, morvek_core::math::Matrix{morvek_core::math::kIdentityRotation, {5, -6, 7}});
    ASSERT_TRUE(lamp);
    expect_near(lamp->light.position, {5, -56, 7});
    EXPECT_EQ(lamp->label, "STONE_TORO");
    EXPECT_TRUE(lamp->light.flame);
    EXPECT_EQ(lamp->light.color, (std::array<float, 3>{1, 1, 1}));
}

TEST(Morvek2Lamps, WithPacksOffTheBuiltInRulesDecide) {
    morvek_pc::settings::Graphics graphics;
    graphics.asset_pack = false;
    const auto paper = lantern();
    const std::vector<ModelSource> sources{named("lamp", "PAPER_CHOCHIN", paper)};
    const auto pack = lamps::pack({}, sources, graphics);
    ASSERT_TRUE(pack.ok()) << pack.error();
    EXPECT_FALSE(pack->lights);
    EXPECT_TRUE(pack->textures.empty());
    EXPECT_TRUE(pack->models.empty());
    EXPECT_EQ(lights::rules(pack->lights, graphics.asset_pack), lights::defaults());
    const auto prepared = lamps::prepare(white(), sources, graphics);
    ASSERT_TRUE(prepared.ok()) << prepared.error();
    EXPECT_TRUE(prepared->emitters.source(paper, {}));
}

// Map 4: one map piece that lights, object model 0 a lantern and model 1
// not (the same faces, another list), statics of both (the lantern twice),
// and the level's objects.
level::Level lit_stage() {
    level::Level stage;
    stage.index = 4;
    stage.vram = white();
    morvek_assets::model::Part piece;
    piece.offset = {10, -2, 30};
    piece.geometry = lantern();
    stage.scenery = level::Parts{piece};
    morvek_assets::model::Part lamp, box;
    lamp.geometry = lantern();
    box.geometry = lantern();
    stage.object_models = level::Parts{lamp, box};
    stage.objects.statics = {level::objects::Static{{100, 0, 200}, {0, 0, 0}, level::objects::Model{0}},
                             level::objects::Static{{0, 0, 0}, {0, 0, 0}, level::objects::Model{1}},
                             level::objects::Static{{-500, 0, 0}, {0, 0, 0}, level::objects::Model{0}}};
    stage.objects.dynamics = {
        level::objects::Dynamic{{1000, 0, 2000}, 1024, 1, 0, std::nullopt},
        level::objects::Dynamic{{3000, 0, 0}, 0, 2, 0, std::nullopt},  // not scenery
        level::objects::Dynamic{{4000, 0, 0}, 0, 1, 9, std::nullopt},  // a model past the list
    };
    return stage;
}

// Named sources over the stage's own lists, as the model sets hold them.
lights::Emitters lanterns(const level::Level& stage) {
    const auto& props = *stage.object_models;
    const std::vector<ModelSource> sources{named(lamps::prop_key(4, 0), "LANTERN", props[0].geometry),
                                           named(lamps::prop_key(4, 1), "BOX", props[1].geometry),
                                           named(lamps::terrain_key(4, 0), "LAMP", (*stage.scenery)[0].geometry)};
    return lights::Emitters::create(*stage.vram, sources, lights::defaults());
}

void expect_positions(const std::vector<morvek_pc::lighting::Source>& lit,
                      const std::vector<std::array<float, 3>>& expected) {
    ASSERT_EQ(lit.size(), expected.size());
    for (size_t i = 0; i < lit.size(); ++i) {
        SCOPED_TRACE(i);
        expect_near(lit[i].light.position, expected[i]);
    }
}

TEST(Morvek2Lamps, PiecesStaticsAndTheLevelsSceneryObjectsLight) {
    const auto stage = lit_stage();
    const auto lit = lamps::sources(lanterns(stage), stage, morvek_test::synthetic_math(), nullptr);
    ASSERT_TRUE(lit.ok()) << lit.error();
    // The lamp 50 above each placement; the object turned about y.
    expect_positions(*lit, {{100, -70, 300}, {100, -50, 200}, {-500, -50, 0}, {1000, -50, 2000}});
}

TEST(Morvek2Lamps, ATextureRuleLightsTheModelSetsProps) {
    const auto stage = lit_stage();
    const auto props = morvek_pc::morvek2::native::render::sources("map4/props", *stage.object_models, 1);
    const auto regions = morvek_pc::visuals::catalog::model_regions(*stage.vram, props);
    ASSERT_EQ(regions.size(), 1u);
    // Both props show the picture; the rule picks the first by identity.
    const std::vector<lights::Rule> rules{{.texture = regions.begin()->second},
                                          {.model = lamps::prop_key(4, 1), .enabled = false}};
    const auto lit = lamps::sources(lights::Emitters::create(*stage.vram, props, rules), stage,
                                    morvek_test::synthetic_math(), nullptr);
    ASSERT_TRUE(lit.ok()) << lit.error();
    expect_positions(*lit, {{100, -50, 200}, {-500, -50, 0}, {1000, -50, 2000}});
    EXPECT_EQ((*lit)[0].label, "map4/props");
}

// With the world, the statics stand by its rotation table (the
// environment's phase words) and only its live scenery objects light; a
// removed or inactive one gives none.
TEST(Morvek2Lamps, TheWorldTurnsTheStaticsByItsTableAndLightsOnlyItsLiveObjects) {
    auto stage = lit_stage();
    level::grid::Grid grid;
    grid.size = {2, 1, 1};
    grid.cells = {0u, std::nullopt};
    stage.grid = grid;
    environment::Environment live;
    live.objects.resize(3);
    for (auto& o : live.objects) {
        o.bounds = 0;
        o.kind = 1;
        o.position = {7, 8, 9};
    }
    live.objects[1].kind = int16_t(0x8001);  // removed
    live.objects[2].cell = 1;                 // an empty cell: not active
    // The first lantern a quarter turn about x: its light, 50 above it
    // unturned, swings into the z axis.
    live.phases = {1024, 0, 0};
    const auto quarter = morvek_test::synthetic_math().rotate_yxz({1024, 0, 0});
    const float swung_y = float(quarter[1][1]) * -50 / 4096, swung_z = float(quarter[2][1]) * -50 / 4096;
    ASSERT_NEAR(std::abs(swung_z), 50, 0.05);
    const lamps::Live world{live};
    const auto lit = lamps::sources(lanterns(stage), stage, morvek_test::synthetic_math(), &world);
    ASSERT_TRUE(lit.ok()) << lit.error();
    expect_positions(*lit, {{100, -70, 300}, {100, swung_y, 200 + swung_z}, {-500, -50, 0}, {7, -42, 9}});
}

TEST(Morvek2Lamps, TheBuiltInRulesAloneFindNoLampInUnnamedProps) {
    // The level's parts carry no names: only texture rules could light them,
    // and the built-in ones name the retail lanterns' pictures.
    const auto lit = lamps::defaults(lit_stage(), morvek_test::synthetic_math());
    ASSERT_TRUE(lit.ok()) << lit.error();
    EXPECT_TRUE(lit->empty());
}

}  // namespace morvek2_lamps_test
