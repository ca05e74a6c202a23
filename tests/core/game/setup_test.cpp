#include "core/game/setup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ai/programs.h"
#include "tests/support/acm_writer.h"
#include "tests/support/actor_world.h"
#include "tests/support/mission_kit.h"

namespace morvek_core::game::setup {
namespace {

namespace stage = morvek_assets::stage;
namespace misc_kind = morvek_assets::misc::kind;
using morvek_test::ActorWorld;
using morvek_test::MissionKit;
using morvek_test::kBossKind;
using morvek_test::kCitizenKind;
using morvek_test::kGuardKind;
using morvek_test::kHeroKind;

constexpr uint32_t kSeed = 0x5EED;

// The kit's mission for a hero in an actor world.
struct Stage {
    ActorWorld world{kSeed};

    explicit Stage(const MissionKit& kit = MissionKit(), uint16_t hero = 0) {
        auto assets = kit.mission_assets(hero);
        EXPECT_TRUE(assets.ok()) << assets.error();
        if (assets.ok()) MissionKit::install(world, std::move(assets).value());
    }
    explicit Stage(stage::MissionAssets assets) { MissionKit::install(world, std::move(assets)); }

    stage::MissionAssets& assets() { return world.assets; }
    morvek_assets::Result<Cast> construct(uint16_t player_kind = uint16_t(kHeroKind)) {
        auto ctx = world.context();
        return setup::construct(world.roster, world.items, world.props, player_kind, ctx);
    }
    const actor::Actor& actor(size_t slot) { return world.actor(slot); }
    std::vector<int16_t> kinds() {
        std::vector<int16_t> out;
        for (size_t slot : world.roster.live) out.push_back(actor(slot).kind);
        return out;
    }
    // The live actor of a kind; the test fails when there is none.
    const actor::Actor& of_kind(int16_t kind) {
        for (size_t slot : world.roster.live)
            if (actor(slot).kind == kind) return actor(slot);
        ADD_FAILURE() << "no actor of kind " << kind;
        return actor(world.roster.live.front());
    }
    // Adds a definition with the humanoid body.
    void define(int16_t kind, int16_t health) {
        assets().characters.edit().push_back(
            morvek_test::character_definition(kind, 0, 240, health, morvek_test::human_motions()));
        auto models = assets().character_models();
        models[kind] = morvek_test::humanoid_body();
        assets().models = std::make_shared<const stage::CharacterModels>(std::move(models));
    }
};

// The layout index a seed draws.
size_t drawn_layout(uint32_t seed) {
    random::Random r(seed);
    return size_t(r.next() % 3);
}

std::array<int32_t, 3> guard_position(const MissionKit& kit, size_t layout) {
    return kit.disc.layouts.at(layout).enemies.front().position;
}

math::Vector3<int32_t> vec(const std::array<int32_t, 3>& p) { return {p[0], p[1], p[2]}; }

TEST(StageSetup, KitMissionCastsPlayerLayoutAndStoryActors) {
    const MissionKit kit;
    Stage s(kit);
    const auto cast = s.construct();
    ASSERT_TRUE(cast.ok()) << cast.error();

    // One draw, the layout choice.
    EXPECT_EQ(s.world.random.calls, 1u);
    EXPECT_FALSE(s.assets().layouts.has_value());
    const size_t chosen = drawn_layout(kSeed);
    EXPECT_EQ(s.assets().layout, chosen);

    // The player first, then the boss (class 1), then the guard and the
    // citizen in the order they came.
    EXPECT_EQ(s.world.roster.live.front(), cast->player);
    EXPECT_EQ(s.kinds(), (std::vector<int16_t>{kHeroKind, kBossKind, kGuardKind, kCitizenKind}));

    const actor::Actor& player = s.actor(cast->player);
    EXPECT_EQ(player.position, (math::Vector3<int32_t>{10000, 0, -10000}));
    EXPECT_EQ(player.rotation, (std::array<int16_t, 3>{0, 1024, 0}));
    EXPECT_EQ(s.world.scene.models[player.root_model].local.translation, player.position);
    EXPECT_EQ(player.think, ai::programs::Programs::decode(0x1111).value());
    EXPECT_EQ(player.attribute & actor::kSightOn, 0);

    // The layout's guard: asleep, watching the player, hidden from the
    // collision pass, with its program and patrol.
    const stage::Enemy& layout_guard = kit.disc.layouts[chosen].enemies.front();
    const actor::Actor& guard = s.of_kind(kGuardKind);
    EXPECT_EQ(guard.position, vec(layout_guard.position));
    EXPECT_EQ(guard.rotation[1], layout_guard.facing);
    EXPECT_EQ(guard.attribute & (actor::kDormant | 0x0008), actor::kDormant | 0x0008);
    EXPECT_NE(guard.attribute & actor::kSightOn, 0);  // an AI program
    EXPECT_EQ(guard.target_model, player.root_model);
    EXPECT_EQ(s.world.scene.models[guard.models.front()].flags & scene::kHasSlot, 0);
    EXPECT_EQ(guard.think, ai::programs::Programs::decode(uint16_t(layout_guard.think)).value());
    ASSERT_TRUE(guard.patrol.has_value());
    EXPECT_EQ(guard.patrol->points.size(), layout_guard.patrol.size() + 1);  // and the closing point

    // The story citizen: placed, out of play.
    const actor::Actor& citizen = s.of_kind(kCitizenKind);
    EXPECT_EQ(citizen.position, (math::Vector3<int32_t>{12000, 0, -12000}));
    EXPECT_EQ(citizen.home, (std::array<int32_t, 2>{12000, -12000}));
    EXPECT_EQ(citizen.rotation[1], 1024);
    EXPECT_EQ(citizen.health, -1);
    EXPECT_EQ(citizen.attribute & 0x0086, 0x0082);
    EXPECT_EQ(citizen.target_model, player.root_model);
    const scene::Model& root = s.world.scene.models[citizen.root_model];
    EXPECT_EQ(root.local, citizen.root(s.world.math));
    EXPECT_EQ(root.tick, 0u);

    // The disguise's hidden actor took the slot after the player's; it is
    // gone, its slot kept in the item table.
    EXPECT_EQ(s.world.items.summoned_dog, cast->player + 1);

    // Guard and boss are enemies, the boss a boss; stage 3 takes one off each.
    EXPECT_EQ(cast->statistics, (Statistics{1, 1, 0, 0, 0, 0}));
}

TEST(StageSetup, LayoutDrawnFromTheSeedWithOneDraw) {
    const MissionKit kit;
    // Seeds whose first draw gives each layout.
    std::array<std::optional<uint32_t>, 3> seeds;
    for (uint32_t seed = 1; seed < 100 && !(seeds[0] && seeds[1] && seeds[2]); ++seed)
        if (!seeds[drawn_layout(seed)]) seeds[drawn_layout(seed)] = seed;
    for (size_t layout = 0; layout < 3; ++layout) {
        SCOPED_TRACE(layout);
        ASSERT_TRUE(seeds[layout].has_value());
        Stage s(kit);
        s.world.random = random::Random(*seeds[layout]);
        const auto cast = s.construct();
        ASSERT_TRUE(cast.ok()) << cast.error();
        EXPECT_EQ(s.world.random.calls, 1u);
        EXPECT_EQ(s.of_kind(kGuardKind).position, vec(guard_position(kit, layout)));
    }
}

TEST(StageSetup, SecondSetupOverTheSameAssetsKeepsTheLayoutWithoutDrawing) {
    const MissionKit kit;
    Stage first(kit);
    ASSERT_TRUE(first.construct().ok());
    const auto chosen = first.of_kind(kGuardKind).position;

    Stage second(first.assets());
    second.world.random = random::Random(kSeed + 1);  // would draw another layout
    ASSERT_TRUE(second.construct().ok());
    EXPECT_EQ(second.world.random.calls, 0u);
    EXPECT_EQ(second.of_kind(kGuardKind).position, chosen);
}

TEST(StageSetup, ObjectTableReplayedInRecordOrder) {
    Stage s;
    // Props at records 7 and 3 and a pickup at 5: record order is 3, 5, 7.
    s.assets().misc.edit().spawns = {{7, {700, 0, -700}, misc_kind::Value{7}},
                                     {3, {300, 0, -300}, misc_kind::Value{3}}};
    s.assets().stage_pickups = {{5, stage::Pickup{24, {500, 0, -500}}}};
    ASSERT_TRUE(s.construct().ok());
    ASSERT_EQ(s.world.props.objects.size(), 2u);
    EXPECT_EQ(s.world.props.objects[0].position.x, 300);
    EXPECT_EQ(s.world.props.objects[1].position.x, 700);

    // With a refused pickup at 5 the prop of record 3 is laid, record 7's is not.
    Stage refused;
    refused.assets().misc.edit().spawns = s.assets().misc.edit().spawns;
    refused.assets().stage_pickups = {{5, stage::Pickup{25, {500, 0, -500}}}};
    const auto cast = refused.construct();
    ASSERT_FALSE(cast.ok());
    EXPECT_EQ(cast.error(), "Invalid item kind 25");
    ASSERT_EQ(refused.world.props.objects.size(), 1u);
    EXPECT_EQ(refused.world.props.objects[0].position.x, 300);
    EXPECT_EQ(refused.world.random.calls, 0u);
}

TEST(StageSetup, StoryActorAlreadyInTheRosterIsMovedNotSpawned) {
    Stage s;
    // A story row for the layout guard's kind takes the guard.
    s.assets().story_actors.edit().push_back({kGuardKind, {30000, 0, -30000}, 512, 0});
    const auto cast = s.construct();
    ASSERT_TRUE(cast.ok()) << cast.error();
    EXPECT_EQ(s.kinds(), (std::vector<int16_t>{kHeroKind, kBossKind, kGuardKind, kCitizenKind}));
    const actor::Actor& guard = s.of_kind(kGuardKind);
    EXPECT_EQ(guard.position, (math::Vector3<int32_t>{30000, 0, -30000}));
    EXPECT_EQ(guard.rotation[1], 512);
    EXPECT_EQ(guard.health, -1);
    EXPECT_EQ(guard.attribute & 0x0086, 0x0082);
    EXPECT_EQ(guard.think, ai::programs::Programs::decode(0).value());
    // Out of play, the guard still counts.
    EXPECT_EQ(cast->statistics.enemies, 1);
}

TEST(StageSetup, StoryActorRaisedOntoHigherGroundOnly) {
    struct Case {
        const char* name;
        int32_t y;
        int32_t ground;
        int32_t expected;
    };
    const Case cases[] = {
        {"raised onto ground above", -500, -800, -800},
        {"kept over ground below", -500, -300, -500},
        {"kept where no ground is", -500, 0, -500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        // The citizen's row over a floor of its own; the rest of the stage at y 0.
        std::vector<morvek_assets::terrain::Node> nodes = {morvek_test::flat_node(0, -6400, 999, 0, 0),
                                                           morvek_test::flat_node(1400, -6400, 6399, 0, 0)};
        if (c.ground != 0) nodes.push_back(morvek_test::flat_node(1000, -6400, 1399, 0, int16_t(c.ground / 10)));
        s.world.use_terrain(morvek_test::terrain_map({{100, nodes}}));
        s.assets().story_actors = {{kCitizenKind, {12000, c.y, -12000}, 0, 0}};
        ASSERT_TRUE(s.construct().ok());
        EXPECT_EQ(s.of_kind(kCitizenKind).position.y, c.expected);
    }
}

TEST(StageSetup, StatisticsCountTheCastWithTheStageAdjustment) {
    struct Case {
        const char* name;
        uint64_t stage;
        uint16_t player;
        Statistics expected;
    };
    // Unadjusted: the guard and the boss are enemies, the boss a boss, the
    // citizen a citizen.
    const Case cases[] = {
        {"stage 10, first hero", 10, 0, {1, 0, -1, 0, 0, 0}},
        {"stage 10, second hero", 10, 1, {1, 1, 0, 0, 0, 0}},
        {"stage 2", 2, 0, {1, 1, 0, 0, 0, 0}},
        {"stage 4", 4, 0, {1, 2, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s(MissionKit(), c.player);
        s.assets().stage.index = c.stage;
        const auto cast = s.construct(c.player);
        ASSERT_TRUE(cast.ok()) << cast.error();
        EXPECT_EQ(cast->statistics, c.expected);
    }
}

TEST(StageSetup, CountedKinds) {
    Stage s;
    s.assets().stage.index = 4;  // no adjustment
    s.define(0x85, 50);
    s.define(0x93, 20);
    s.define(0x30, -5);  // a negative max_health
    for (int16_t kind : {0x85, 0x93, 169, 0x30})
        s.assets().story_actors.edit().push_back({kind, {20000, 0, -30000}, 0, 0});
    const auto cast = s.construct();
    ASSERT_TRUE(cast.ok()) << cast.error();
    // The kit's guard, boss and citizen, then 0x85 as an enemy and a boss,
    // 0x93 as a citizen; neither 169 nor the negative max_health count.
    EXPECT_EQ(cast->statistics, (Statistics{2, 3, 2, 0, 0, 0}));
    EXPECT_EQ(s.of_kind(169).kind, 169);
}

TEST(StageSetup, ClassSortIsStable) {
    const MissionKit kit(true);
    Stage s(kit);
    const auto cast = s.construct();
    ASSERT_TRUE(cast.ok()) << cast.error();
    const auto& live = s.world.roster.live;
    const auto& guards = kit.disc.layouts[drawn_layout(kSeed)].enemies;
    ASSERT_EQ(live.size(), 1 + 1 + guards.size() + 1);
    EXPECT_EQ(s.actor(live[0]).kind, kHeroKind);
    EXPECT_EQ(s.actor(live[1]).kind, kBossKind);
    // The 30 guards of class 2 in their layout order, then the citizen.
    for (size_t i = 0; i < guards.size(); ++i) EXPECT_EQ(s.actor(live[2 + i]).position, vec(guards[i].position)) << i;
    EXPECT_EQ(s.actor(live.back()).kind, kCitizenKind);
    EXPECT_EQ(cast->statistics, (Statistics{1, 30, 0, 0, 0, 0}));
}

TEST(StageSetup, RefusedStages) {
    struct Case {
        const char* name;
        MissionKit kit;
        std::string message;
    };
    MissionKit enemy_record;
    enemy_record.stage_enemy = true;
    MissionKit two_layouts;
    two_layouts.layouts = 2;
    MissionKit no_disguise;
    no_disguise.missing_definition = morvek_test::kDisguiseKind;
    const Case cases[] = {
        {"an enemy record in the object table", enemy_record, "Construction actors displaced the stage player"},
        {"two layouts", two_layouts, "Stage layout list holds fewer than three layouts"},
        {"no disguise definition", no_disguise, "Missing actor definition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s(c.kit);
        const auto cast = s.construct();
        ASSERT_FALSE(cast.ok());
        EXPECT_EQ(cast.error(), c.message);
        EXPECT_EQ(s.world.random.calls, 0u);  // refused before the layout draw
    }
}

TEST(StageSetup, TileMissionRunsNoRetailPass) {
    Stage s;
    s.assets().trial_setup.emplace();
    s.assets().trial_setup->mission.placements = {{0, {5, 5}, {}}, {kGuardKind, {6, 6}, {}}};
    const auto cast = s.construct();
    ASSERT_TRUE(cast.ok()) << cast.error();
    EXPECT_TRUE(s.assets().layouts.has_value());
    EXPECT_EQ(s.kinds(), (std::vector<int16_t>{kHeroKind, kGuardKind}));
    // Only the cast's draws: two facings and the guard's program.
    EXPECT_EQ(s.world.random.calls, 4u);
    EXPECT_TRUE(s.world.props.objects.empty());
}

}  // namespace
}  // namespace morvek_core::game::setup
