// The second game's lamps: which models the rules light, and which
// placements of them give a light.
#include "pc/morvek2/native/render/lamps.h"

#include <gtest/gtest.h>

#include "assets/morvek2/level.h"
#include "core/morvek2/environment/environment.h"
#include "pc/settings/graphics.h"
#include "tests/support/math_tables.h"

// Named: the unity build joins test files.
namespace morvek2_lamps_test {

namespace lamps = morvek_pc::morvek2::native::render::lamps;
namespace lights = morvek_pc::visuals::lights;
namespace level = morvek_assets::morvek2::level;
namespace environment = morvek_core::morvek2::environment;
using morvek_pc::visuals::catalog::ModelSource;

ModelSource named(std::string key, std::string label) {
    return {.player_part = std::nullopt, .key = std::move(key), .label = std::move(label), .geometry = {}, .kind = 1};
}

TEST(Morvek2Lamps, ALaterDisabledRuleKeepsAMineCartDark) {
    const std::vector<ModelSource> sources{named("a", "OLD_TOROKKO_CART"), named("b", "STONE_TORO"),
                                           named("c", "ROCK")};
    const auto emitters = lights::Emitters::create({}, sources, lights::defaults());
    // "TOROKKO" contains "TORO" too; rule 13 comes later and decides.
    EXPECT_FALSE(emitters.source("a", {}));
    EXPECT_FALSE(emitters.source("c", {}));
    const auto lamp = emitters.source("b", morvek_core::math::Matrix{morvek_core::math::kIdentityRotation, {5, -6, 7}});
    ASSERT_TRUE(lamp);
    EXPECT_EQ(lamp->light.position, (std::array<float, 3>{5, -6, 7}));
    EXPECT_EQ(lamp->label, "b");
    EXPECT_TRUE(lamp->light.flame);
}

TEST(Morvek2Lamps, WithPacksOffTheBuiltInRulesDecide) {
    morvek_pc::settings::Graphics graphics;
    graphics.asset_pack = false;
    const std::vector<ModelSource> sources{named("lamp", "PAPER_CHOCHIN")};
    const auto pack = lamps::pack({}, sources, graphics);
    ASSERT_TRUE(pack.ok()) << pack.error();
    EXPECT_FALSE(pack->lights);
    EXPECT_TRUE(pack->textures.empty());
    EXPECT_TRUE(pack->models.empty());
    EXPECT_EQ(lights::rules(pack->lights, graphics.asset_pack), lights::defaults());
    const auto prepared = lamps::prepare({}, sources, graphics);
    ASSERT_TRUE(prepared.ok()) << prepared.error();
    EXPECT_TRUE(prepared->emitters.source("lamp", {}));
}

// Map 4: one map piece that lights, object model 0 a lantern and model 1
// not, a static of each, and the level's objects.
level::Level lit_stage() {
    level::Level stage;
    stage.index = 4;
    morvek_assets::model::Part piece;
    piece.offset = {10, -2, 30};
    stage.scenery = level::Parts{piece};
    stage.object_models = level::Parts{{}, {}};
    stage.objects.statics = {level::objects::Static{{100, 0, 200}, {0, 0, 0}, level::objects::Model{0}},
                             level::objects::Static{{0, 0, 0}, {0, 0, 0}, level::objects::Model{1}}};
    stage.objects.dynamics = {
        level::objects::Dynamic{{1000, 0, 2000}, 1024, 1, 0, std::nullopt},
        level::objects::Dynamic{{3000, 0, 0}, 0, 2, 0, std::nullopt},  // not scenery
        level::objects::Dynamic{{4000, 0, 0}, 0, 1, 9, std::nullopt},  // a model past the list
    };
    return stage;
}

lights::Emitters lanterns() {
    const std::vector<ModelSource> sources{named(lamps::prop_key(4, 0), "LANTERN"), named(lamps::prop_key(4, 1), "BOX"),
                                           named(lamps::terrain_key(4, 0), "LAMP")};
    return lights::Emitters::create({}, sources, lights::defaults());
}

std::vector<std::array<float, 3>> positions(const std::vector<morvek_pc::lighting::Source>& lit) {
    std::vector<std::array<float, 3>> out;
    for (const auto& s : lit) out.push_back(s.light.position);
    return out;
}

TEST(Morvek2Lamps, PiecesStaticsAndTheLevelsSceneryObjectsLight) {
    const auto stage = lit_stage();
    const auto lit = lamps::sources(lanterns(), stage, morvek_test::synthetic_math(), nullptr);
    ASSERT_TRUE(lit.ok()) << lit.error();
    EXPECT_EQ(positions(*lit), (std::vector<std::array<float, 3>>{{100, -20, 300}, {100, 0, 200}, {1000, 0, 2000}}));
}

TEST(Morvek2Lamps, ARemovedOrInactiveSceneryObjectGivesNoLight) {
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
    const std::vector<int16_t> table{0, 0};
    const lamps::Live world{live, std::span<const int16_t>(table)};
    const auto lit = lamps::sources(lanterns(), stage, morvek_test::synthetic_math(), &world);
    ASSERT_TRUE(lit.ok()) << lit.error();
    EXPECT_EQ(positions(*lit), (std::vector<std::array<float, 3>>{{100, -20, 300}, {100, 0, 200}, {7, 8, 9}}));
}

TEST(Morvek2Lamps, TheBuiltInRulesAloneFindNoLampInUnnamedProps) {
    // The level's parts carry no names: only texture rules could light them.
    const auto lit = lamps::defaults(lit_stage(), morvek_test::synthetic_math());
    ASSERT_TRUE(lit.ok()) << lit.error();
    EXPECT_TRUE(lit->empty());
}

}  // namespace morvek2_lamps_test
