// The remake clips' searches over boxes, canopies and water, and their
// staging on the kit mission.
#include "pc/window/demo/remake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "assets/codec.h"
#include "core/actor/actor.h"
#include "tests/support/math_tables.h"
#include "tests/support/mission_kit.h"
#include "tests/support/status_checks.h"
#include "tests/support/sword_guard_game.h"

namespace morvek_pc::window::demo::remake {
namespace {

namespace codec = morvek_assets::codec;
using morvek_core::game::Game;
using morvek_pc::demo::presentation::Scene;
using morvek_pc::demo::remake::Feature;
using morvek_pc::render_mesh::Vertex;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kWater = 0x10000;

Box cube(float x, float y, float z, float half) { return {{x - half, y - half, z - half}, {x + half, y + half, z + half}}; }


// A flat triangle around (x, y, z) with the given first-vertex flags and normal Y.
void triangle(std::vector<Vertex>& out, float x, float y, float z, uint32_t flags, float normal_y) {
    for (const auto& [dx, dz] : {std::pair{-300.0f, -300.0f}, std::pair{600.0f, 0.0f}, std::pair{-300.0f, 300.0f}}) {
        Vertex v;
        v.position = {x + dx, y, z + dz};
        v.flags = flags;
        v.normal = {0, normal_y, 0};
        out.push_back(v);
    }
}

TEST(RemakeSearch, BoxesSortByDistanceKeepingTiesAndDroppingNonFinite) {
    const Point p{0, 0, 0};
    std::vector<Box> boxes = {cube(3000, 0, 0, 10), cube(0, 0, 1000, 10), cube(0, 0, -1000, 10), cube(5, 0, 0, 10),
                              cube(500, 0, 0, 10)};
    boxes[3].upper[1] = kNaN;  // the nearest, but not finite
    boxes[4].lower[2] = -std::numeric_limits<float>::infinity();
    const auto sorted = nearest(boxes, p);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].centre(), (Point{0, 0, 1000}));  // visited before its equal
    EXPECT_EQ(sorted[1].centre(), (Point{0, 0, -1000}));
    EXPECT_EQ(sorted[2].centre(), (Point{3000, 0, 0}));
}

TEST(RemakeSearch, PlantFramingByFeature) {
    struct Case {
        const char* name;
        Feature feature;
        std::vector<Box> boxes;
        Point focus;
        float distance;
        float pitch;
    };
    const float big = 1.7f * std::sqrt(3.0f * 6000.0f * 6000.0f);
    const Case cases[] = {
        {"small plant", Feature::Botanical, {cube(100, -50, 200, 10)}, {100, -50, 200}, 4250, -0.12f},
        {"large plant", Feature::BranchWind, {cube(0, 0, 0, 3000)}, {0, 0, 0}, big, -0.12f},
        {"drift, one box", Feature::SnowDrift, {cube(0, 0, 0, 10)}, {0, 0, 0}, 4250, -0.65f},
        {"drift, near pair", Feature::SnowDrift, {cube(0, 0, 0, 10), cube(4000, 0, 0, 10)}, {2000, 0, 0},
         1.4f * std::sqrt(4020.0f * 4020.0f + 20.0f * 20.0f + 20.0f * 20.0f), -0.65f},
        {"variation, far apart", Feature::TreeVariation, {cube(0, 0, 0, 10), cube(40000, 0, 0, 10)}, {20000, 0, 0},
         19000, -0.65f},
        {"variation, huge plant", Feature::TreeVariation, {cube(0, 0, 0, 30000)}, {0, 0, 0}, 19000, -0.65f},
        {"botanical ignores the second", Feature::Botanical, {cube(0, 0, 0, 10), cube(40000, 0, 0, 10)}, {0, 0, 0},
         4250, -0.12f},
    };
    for (const Case& c : cases) {
        Scene scene;
        ASSERT_TRUE(morvek_test::ran(frame_plants(c.feature, c.boxes, scene))) << c.name;
        EXPECT_EQ(scene.focus, c.focus) << c.name;
        EXPECT_FLOAT_EQ(scene.distance, c.distance) << c.name;
        EXPECT_EQ(scene.pitch, c.pitch) << c.name;
    }
    Scene scene;
    const auto none = frame_plants(Feature::Botanical, {}, scene);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "Botanical demo needs a visible plant model");
    EXPECT_EQ(scene, Scene{});
}

TEST(RemakeSearch, NearestWaterTriangle) {
    const Point p{0, 0, 0};
    std::vector<Vertex> triangles;
    triangle(triangles, 100, 0, 0, 0, -1);            // level but dry
    triangle(triangles, 200, 0, 0, kWater, -0.5f);     // wet but steep
    triangle(triangles, 0, 0, 5000, kWater, 1);        // facing down still counts
    triangle(triangles, 0, 0, -5000, kWater, -1);      // as near: the earlier stays
    triangle(triangles, 9000, 0, 0, kWater | 4, -0.9f);
    const auto found = nearest_water(triangles, p);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (Point{0, 0, 5000}));
    EXPECT_FALSE(nearest_water(std::span(triangles).first(6), p));
    triangles.pop_back();  // a partial triangle at the end is not read
    EXPECT_TRUE(nearest_water(triangles, p));
}

TEST(RemakeSearch, GroundUnderCanopies) {
    const auto canopy = [](float x, float z, bool blossom) {
        Canopy c;
        c.lower = {x - 100, -3000, z - 100};
        c.upper = {x + 100, -2000, z + 100};
        c.blossom = blossom;
        return c;
    };
    // Blossoms nearest, then autumn trees at x 5000 and 9000.
    const auto sorted = nearest({canopy(9000, 0, false), canopy(100, 0, true), canopy(5000, 0, false)}, Point{0, 0, 0});
    ASSERT_TRUE(sorted[0].blossom);
    struct Probe {
        Point from, to;
        uint32_t mask;
    };
    std::vector<Probe> probes;
    std::vector<Point> teleports;
    // Every probe finds ground under it: at x 5600 water, at 4400 a wall,
    // at z 900 a floor the teleport refuses, at z −900 a floor.
    const Cast cast = [&](const Point& from, const Point& to, uint32_t mask) -> std::optional<Ground> {
        probes.push_back({from, to, mask});
        Ground g{{from[0], 0, from[2]}, {0, -1, 0}, 0};
        if (from[0] == 5600) g.flags = kWater;
        if (from[0] == 4400) g.normal = {0, -0.6f, 0.8f};
        return g;
    };
    const Teleport teleport = [&](const Point& to) -> morvek_assets::Status {
        teleports.push_back(to);
        if (to[2] == 900) return morvek_assets::fail("Teleport refused");
        return {};
    };
    const auto found = ground_under(sorted, cast, teleport);
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found.value(), (Point{5000, 0, -900}));
    ASSERT_EQ(probes.size(), 4u);  // the blossoms never probed
    EXPECT_EQ(probes[0].from, (Point{5600, -2500, 0}));
    EXPECT_EQ(probes[0].to, (Point{5600, 17500, 0}));
    EXPECT_EQ(probes[0].mask, 0x40000u);
    EXPECT_EQ(probes[1].from[0], 4400);
    EXPECT_EQ(teleports, (std::vector<Point>{{5000, 0, 900}, {5000, 0, -900}}));

    probes.clear();
    const Cast nothing = [&](const Point& from, const Point& to, uint32_t mask) -> std::optional<Ground> {
        probes.push_back({from, to, mask});
        return std::nullopt;
    };
    const auto none = ground_under(sorted, nothing, teleport);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "Seasonal demo could not find walkable ground under foliage");
    EXPECT_EQ(probes.size(), 10u);  // five probes under each autumn tree
}

TEST(RemakeSearch, CameraInFrontAtHeadings) {
    const auto& math = morvek_test::synthetic_math();
    const morvek_core::math::Vector3<int32_t> p{10000, -50, -10000};
    // s and c: 0 → (0, 4096), 1024 → (4096, 0), -2048 → (0, -4096), 4095 → (-6, 4096).
    EXPECT_EQ(in_front(math, p, 0), (Point{10000, -350, -12000}));
    EXPECT_EQ(in_front(math, p, 1024), (Point{8000, -350, -10000}));
    EXPECT_EQ(in_front(math, p, -2048), (Point{10000, -350, -8000}));
    EXPECT_EQ(in_front(math, p, 4095), (Point{10002, -350, -12000}));  // 12000 >> 12 = 2
}

TEST(RemakeStaging, WaterContactMovesTheHeroOntoTheNearestWater) {
    Game game = morvek_test::sword_guard_game(1);
    Scene scene;
    std::vector<Vertex> dry;
    triangle(dry, 0, 0, 0, 0, -1);
    const auto before = codec::encode(game);
    const auto none = stage_water(game, scene, dry);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "Water-contact demo needs a water surface");
    EXPECT_EQ(codec::encode(game), before);

    const auto p = game.player_actor().position;
    std::vector<Vertex> water;
    triangle(water, float(p.x) + 9000, float(p.y), float(p.z), kWater, -1);
    triangle(water, float(p.x) + 1500, float(p.y), float(p.z) + 500, kWater, -1);
    const uint64_t tick = game.tick;
    ASSERT_TRUE(morvek_test::ran(stage_water(game, scene, water)));
    EXPECT_EQ(game.tick, tick + 60);
    const auto& q = game.player_actor().position;
    EXPECT_NEAR(q.x, p.x + 1500, 400);
    EXPECT_NEAR(q.z, p.z + 500, 400);
    EXPECT_EQ(scene.origin, q);
    EXPECT_EQ(scene.focus, (Point{float(q.x), float(q.y - 300), float(q.z)}));
    EXPECT_EQ(scene.distance, 6000.0f);
    EXPECT_EQ(scene.pitch, -0.65f);
}

TEST(RemakeStaging, GrappleRunsThirtyOneUpdatesWithTheHookStocked) {
    Game game = morvek_test::sword_guard_game(1);
    const auto p = game.player_actor().position;
    const uint64_t tick = game.tick;
    Scene scene;
    ASSERT_TRUE(morvek_test::ran(stage_grapple(game, scene, {})));
    EXPECT_EQ(game.tick, tick + 31);
    EXPECT_EQ(scene.focus, (Point{float(p.x + 3000), float(p.y - 2500), float(p.z)}));
    EXPECT_EQ(scene.distance, 10000.0f);
    EXPECT_EQ(scene.pitch, -0.3f);
    EXPECT_EQ(scene.origin, game.player_actor().position);
}

TEST(RemakeStaging, SightBoundsTakesTheNearestGuardClearOfCanopies) {
    Game game = morvek_test::sword_guard_game(2);
    std::vector<size_t> guards;
    for (size_t index : game.roster.live)
        if (game.roster.get(index)->kind == 16) guards.push_back(index);
    ASSERT_EQ(guards.size(), 2u);
    // Only the two guards think; both armed and patrolling.
    for (size_t index : game.roster.live)
        game.roster.get_mut(index)->attribute &= uint16_t(~morvek_core::actor::kSightOn);
    const auto p = game.player_actor().position;
    for (size_t i = 0; i < 2; ++i) {
        auto& g = *game.roster.get_mut(guards[i]);
        g.position = {p.x + 20000 + 10000 * int32_t(i), p.y, p.z};
        g.attribute |= morvek_core::actor::kSightOn;
        if (!g.patrol) g.patrol.emplace();
        ASSERT_TRUE(std::any_of(g.weapons.begin(), g.weapons.end(), [](const auto& w) { return w.has_value(); }));
    }
    std::vector<Canopy> canopies;
    auto found = sight_guard(game, canopies);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, guards[0]);

    // A canopy within 6000 across (height ignored) hides the nearer guard.
    const auto& a = game.roster.get(guards[0])->position;
    canopies.push_back({{float(a.x) - 5990, -90000, float(a.z) - 10}, {float(a.x) - 5000, -80000, float(a.z) + 10}});
    EXPECT_EQ(sight_guard(game, canopies), guards[1]);

    Scene scene;
    ASSERT_TRUE(morvek_test::ran(stage_sight_bounds(game, scene, canopies, {})));
    const auto& b = game.roster.get(guards[1])->position;
    EXPECT_EQ(scene.partner, guards[1]);
    EXPECT_EQ(scene.focus, (Point{float(b.x), float(b.y - 900), float(b.z)}));
    EXPECT_EQ(scene.distance, 11000.0f);
    EXPECT_EQ(scene.pitch, -0.85f);

    // With the second's AI off none qualifies: not an error, the camera as it was.
    game.roster.get_mut(guards[1])->attribute &= uint16_t(~morvek_core::actor::kSightOn);
    EXPECT_FALSE(sight_guard(game, canopies));
    Scene unframed;
    unframed.partner.reset();
    ASSERT_TRUE(morvek_test::ran(stage_sight_bounds(game, unframed, canopies, {})));
    Scene expected;
    expected.origin = game.player_actor().position;
    EXPECT_EQ(unframed, expected);
}

}  // namespace
}  // namespace morvek_pc::window::demo::remake
