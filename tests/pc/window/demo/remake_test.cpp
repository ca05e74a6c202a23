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
#include "pc/demo/catalog.h"
#include "pc/visuals/models/models.h"
#include "tests/support/demo_clip.h"
#include "tests/support/math_tables.h"
#include "tests/support/mission_kit.h"
#include "tests/support/model_set_fake.h"
#include "tests/support/status_checks.h"
#include "tests/support/sword_guard_game.h"
#include "tests/support/vertex_builder.h"

namespace morvek_pc::window::demo::remake {
namespace {

namespace codec = morvek_assets::codec;
using morvek_core::game::Game;
using morvek_pc::demo::presentation::Scene;
using morvek_pc::demo::remake::Feature;
using morvek_pc::render_mesh::Vertex;
using Name = morvek_pc::demo::catalog::Feature::Name;

// Checks how remake clips are staged, first the pure searches and then the staging that writes a
// game and a scene. The searches sort boxes and canopies by distance, frame plants, and pick a
// water triangle, a patch of ground or a guard. The staging tests feed those choices into a copied
// or fresh game and read back the camera's focus, distance and pitch, with the scene's origin
// taken from the hero's position once staging is done. Where a staging is refused or has nothing
// to do, the encoded game is compared before and after, so a stray write anywhere in the encoded
// state fails the test.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// This bit is tested in a vertex's flags and in a cast hit's flags alike. Other bits may be set
// beside it, as in the last triangle of the water search.
constexpr uint32_t kWater = 0x10000;

// The half size is taken off and added on every axis, so the box's centre is exactly (x, y, z) and
// its diagonal is 2 * half * sqrt(3). The framing distances below are worked out from that
// diagonal.
Box cube(float x, float y, float z, float half) { return {{x - half, y - half, z - half}, {x + half, y + half, z + half}}; }


// A flat triangle around (x, y, z) with the given first-vertex flags and normal Y.
void triangle(std::vector<Vertex>& out, float x, float y, float z, uint32_t flags, float normal_y) {
    // The offsets sum to zero on both axes (-300 + 600 - 300 and -300 + 0 + 300), so the
    // triangle's centroid is exactly (x, y, z) and tests can compare a found point without a
    // tolerance.
    for (const auto& [dx, dz] : {std::pair{-300.0f, -300.0f}, std::pair{600.0f, 0.0f}, std::pair{-300.0f, 300.0f}}) {
        Vertex v;
        v.position = {x + dx, y, z + dz};
        v.flags = flags;
        v.normal = {0, normal_y, 0};
        out.push_back(v);
    }
}

// Five boxes go in and three come out. The two boxes at z 1000 and z -1000 are equally far, so
// their order can only come from the input, which makes the sort a stable one.
TEST(RemakeSearch, BoxesSortByDistanceKeepingTiesAndDroppingNonFinite) {
    const Point p{0, 0, 0};
    std::vector<Box> boxes = {cube(3000, 0, 0, 10), cube(0, 0, 1000, 10), cube(0, 0, -1000, 10), cube(5, 0, 0, 10),
                              cube(500, 0, 0, 10)};
    boxes[3].upper[1] = kNaN;  // the nearest, but not finite
    // One infinite bound on one axis is enough to drop a box, even though its other five bounds
    // are ordinary numbers.
    boxes[4].lower[2] = -std::numeric_limits<float>::infinity();
    const auto sorted = nearest(boxes, p);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].centre(), (Point{0, 0, 1000}));  // visited before its equal
    EXPECT_EQ(sorted[1].centre(), (Point{0, 0, -1000}));
    EXPECT_EQ(sorted[2].centre(), (Point{3000, 0, 0}));
}

// The focus is the centre of what is framed and the distance grows with its diagonal, within
// limits. Botanical and BranchWind frame the first box alone at 1.7 times the diagonal. SnowDrift
// and TreeVariation frame the union of the first two boxes at 1.4 times, from a steeper pitch.
TEST(RemakeSearch, PlantFramingByFeature) {
    struct Case {
        const char* name;
        Feature feature;
        std::vector<Box> boxes;
        Point focus;
        float distance;
        float pitch;
    };
    // A cube of half size 3000 has sides of 6000 and a diagonal of about 10392, so 1.7 times that
    // is about 17667. This lies between the floor of 4250 and the ceiling of 19000 seen in the
    // other cases, so the scaling itself is what shows.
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
    // The near pair joins into a box of 4020 by 20 by 20, and 1.4 times its diagonal is about
    // 5628. The far pair would need about 56000 and is held at 19000. A lone box of half size 10
    // has a diagonal of about 35 and is raised to 4250.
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
    // With no box the scene must stay untouched, so a caller that gets the error still holds the
    // camera it passed in.
    EXPECT_EQ(scene, Scene{});
}

// A model set holding one mesh for every geometry it is offered: a
// triangle 50 units around the matrix's translation.
struct OneTriangleSet final : morvek_test::DeformedOnlyModelSet {
    // Mutable because the visit is a const override but still has to record the caster flag it was
    // called with, one entry for each visit.
    mutable std::vector<bool> casters;
    bool visit_deformed(morvek_pc::render_mesh::Geometries, const morvek_core::math::Matrix& matrix, bool, uint32_t,
                        bool caster, std::vector<Vertex>& out) const override {
        casters.push_back(caster);
        const auto& t = matrix.translation;
        // The corners run from -50 to 50 on each axis, with Y going the other way, so the bounding
        // box is the translation plus and minus 50 whatever the geometry. A box of any other size
        // would mean the mesh's own faces were used.
        for (const float d : {-50.0f, 0.0f, 50.0f}) {
            Vertex v;
            v.position = {float(t.x) + d, float(t.y) - d, float(t.z) + d};
            out.push_back(v);
        }
        return true;
    }
};

TEST(RemakeSearch, PlantBoxesComeFromTheStageInstancesOfTheKeyedModels) {
    Game game = morvek_test::sword_guard_game(1);
    // The placements below refer to parts 0 and 1, so the kit has to supply at least two object
    // parts.
    ASSERT_GE(game.assets.object_parts().size(), 2u);
    // Part 0 stands between the two instances of part 1, so a search that ignored the key would
    // return an extra box, and one that stopped at the first match would miss the last.
    game.assets.placements = {{.part = 1, .position = {5000, 0, -5000}},
                              {.part = 0, .position = {100, 0, -100}},
                              {.part = 1, .position = {9000, -300, -9000}}};
    const std::string folder = game.assets.stage.folder;
    // The keys are handed over as string views, so these strings need names that outlive every
    // call using them.
    const std::string object = "stages/" + folder + "/objects/1", map = "stages/" + folder + "/map/0";

    // The disc faces of both instances of object 1, in placement order.
    const std::string_view objects[] = {object};
    const auto boxes = plant_boxes(game, nullptr, objects);
    ASSERT_EQ(boxes.size(), 2u);
    const Point a = boxes[0].centre(), b = boxes[1].centre();
    // Only the difference of the centres is compared, because the model's own centre need not lie
    // at its origin. That offset is the same for both instances and cancels out, leaving 9000 -
    // 5000, -300 - 0 and -9000 + 5000.
    EXPECT_EQ((Point{b[0] - a[0], b[1] - a[1], b[2] - a[2]}), (Point{4000, -300, -4000}));
    EXPECT_EQ(boxes[0].upper[0] - boxes[0].lower[0], boxes[1].upper[0] - boxes[1].lower[0]);

    // Two keys: the map part comes first, as the stage visits it.
    ASSERT_GE(game.assets.map_parts().size(), 1u);
    // The keys are given in the opposite order to the expected result, so the order of the keys
    // plainly does not decide the order of the boxes.
    const std::string_view both[] = {object, map};
    const auto all = plant_boxes(game, nullptr, both);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].centre(), a);
    EXPECT_EQ(all[2].centre(), b);

    // No key, or a key of no stage model, finds nothing.
    EXPECT_TRUE(plant_boxes(game, nullptr, {}).empty());
    const std::string_view actor[] = {"actors/0000/0"};
    EXPECT_TRUE(plant_boxes(game, nullptr, actor).empty());

    // The model set's deformed mesh, leaves included, takes the faces' place.
    const OneTriangleSet set;
    const auto deformed = plant_boxes(game, &set, objects);
    ASSERT_EQ(deformed.size(), 2u);
    EXPECT_EQ(deformed[0].lower, (Point{4950, -50, -5050}));
    EXPECT_EQ(deformed[0].upper, (Point{5050, 50, -4950}));
    // One visit for each instance of the keyed object, both with the caster flag set. A visit for
    // the unkeyed part 0 would add a third entry.
    EXPECT_EQ(set.casters, (std::vector<bool>{true, true}));
}

// A triangle counts when it carries the water bit and is close to level, judged by the size of its
// normal's Y and not its sign. Among those that count the nearest centre wins, and the two at z
// 5000 and z -5000 tie.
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
    // Six vertices are the first two triangles, the dry one and the steep one, so each is shown to
    // be refused by itself and not merely beaten by a nearer one.
    EXPECT_FALSE(nearest_water(std::span(triangles).first(6), p));
    // Fifteen vertices become fourteen. Four whole triangles remain, among them the two nearest
    // ones, so water is still found.
    triangles.pop_back();  // a partial triangle at the end is not read
    EXPECT_TRUE(nearest_water(triangles, p));
}

// Canopies are tried nearest first with blossoms passed over, and each is probed at fixed offsets
// from its centre until a hit is dry, level enough and accepted by the teleport. Y grows downward
// here, which is why the canopies have negative heights and the floor's normal is -1.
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
    // The probes and the teleports are recorded apart, so the test can tell a spot refused for its
    // surface from one refused by the teleport.
    std::vector<Probe> probes;
    std::vector<Point> teleports;
    // Every probe finds ground under it: at x 5600 water, at 4400 a wall,
    // at z 900 a floor the teleport refuses, at z −900 a floor.
    const Cast cast = [&](const Point& from, const Point& to, uint32_t mask) -> std::optional<Hit> {
        probes.push_back({from, to, mask});
        Hit g{.point = {from[0], 0, from[2]}, .normal = {0, -1, 0}, .fraction = 0.1f};
        if (from[0] == 5600) g.flags = kWater;
        // This normal has unit length (0.36 + 0.64 = 1) but is too steep to stand on at 0.6, so
        // the spot is dropped before any teleport is tried.
        if (from[0] == 4400) g.normal = {0, -0.6f, 0.8f};
        return g;
    };
    // A refused teleport is not passed on as the search's error. The search moves to its next
    // probe, which here goes from z 900 to z -900.
    const Teleport teleport = [&](const Point& to) -> morvek_assets::Status {
        teleports.push_back(to);
        if (to[2] == 900) return morvek_assets::fail("Teleport refused");
        return {};
    };
    const auto found = ground_under(sorted, cast, teleport);
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found.value(), (Point{5000, 0, -900}));
    ASSERT_EQ(probes.size(), 4u);  // the blossoms never probed
    // The canopy's centre is (5000, -2500, 0), halfway between its heights of -3000 and -2000. The
    // first probe starts 600 to the side of it and reaches 20000 down, to 17500.
    EXPECT_EQ(probes[0].from, (Point{5600, -2500, 0}));
    EXPECT_EQ(probes[0].to, (Point{5600, 17500, 0}));
    EXPECT_EQ(probes[0].mask, 0x40000u);
    EXPECT_EQ(probes[1].from[0], 4400);
    // Four probes but two teleports: the water at x 5600 and the wall at x 4400 never reached it.
    EXPECT_EQ(teleports, (std::vector<Point>{{5000, 0, 900}, {5000, 0, -900}}));

    // Cleared so that the count below covers the second search alone. The first one stopped at its
    // fourth probe and so never showed how many there are for each canopy.
    probes.clear();
    const Cast nothing = [&](const Point& from, const Point& to, uint32_t mask) -> std::optional<Hit> {
        probes.push_back({from, to, mask});
        return std::nullopt;
    };
    const auto none = ground_under(sorted, nothing, teleport);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "Seasonal demo could not find walkable ground under foliage");
    EXPECT_EQ(probes.size(), 10u);  // five probes under each autumn tree
}

// The point lies 2000 from the position along the heading and 300 above it, since -50 - 300 =
// -350. Both offsets are taken away, so heading 0 gives z -10000 - 2000 = -12000 and heading 1024
// gives x 10000 - 2000 = 8000.
TEST(RemakeSearch, CameraInFrontAtHeadings) {
    const auto& math = morvek_test::synthetic_math();
    const morvek_core::math::Vector3<int32_t> p{10000, -50, -10000};
    // s and c: 0 → (0, 4096), 1024 → (4096, 0), -2048 → (0, -4096), 4095 → (-6, 4096).
    EXPECT_EQ(in_front(math, p, 0), (Point{10000, -350, -12000}));
    EXPECT_EQ(in_front(math, p, 1024), (Point{8000, -350, -10000}));
    EXPECT_EQ(in_front(math, p, -2048), (Point{10000, -350, -8000}));
    // Shows where the rounding falls. The product is negated before the shift, so -6 * 2000
    // becomes 12000 and adds 2. Shifting -12000 first would round down to -3 and give x 10003.
    EXPECT_EQ(in_front(math, p, 4095), (Point{10002, -350, -12000}));  // 12000 >> 12 = 2
}

TEST(RemakeStaging, WaterContactMovesTheHeroOntoTheNearestWater) {
    Game game = morvek_test::sword_guard_game(1);
    Scene scene;
    std::vector<Vertex> dry;
    triangle(dry, 0, 0, 0, 0, -1);
    // The encoded game is the reference for the refusal: the search for water has to fail before
    // the hero is moved or any update is run.
    const auto before = codec::encode(game);
    const auto none = stage_water(game, scene, dry);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "Water-contact demo needs a water surface");
    EXPECT_EQ(codec::encode(game), before);

    // A copy, not a reference, because staging moves the hero and the expected place is measured
    // from where he stood before.
    const auto p = game.player_actor().position;
    std::vector<Vertex> water;
    // The farther surface comes first in the list, so taking the first water found would put the
    // hero about 9000 away and fail the checks below.
    triangle(water, float(p.x) + 9000, float(p.y), float(p.z), kWater, -1);
    triangle(water, float(p.x) + 1500, float(p.y), float(p.z) + 500, kWater, -1);
    const uint64_t tick = game.tick;
    ASSERT_TRUE(morvek_test::ran(stage_water(game, scene, water)));
    EXPECT_EQ(game.tick, tick + 60);
    const auto& q = game.player_actor().position;
    // The hero lives through 60 updates after being moved, so his place is checked to within 400
    // of the triangle's centre. The scene, by contrast, must match his final position exactly.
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
    EXPECT_EQ(game.player_actor().inventory[0], 255);
    // The focus is measured from where the hero stood before the 31 updates, 3000 along X and 2500
    // up, while the origin below is his position after them.
    EXPECT_EQ(scene.focus, (Point{float(p.x + 3000), float(p.y - 2500), float(p.z)}));
    EXPECT_EQ(scene.distance, 10000.0f);
    EXPECT_EQ(scene.pitch, -0.3f);
    EXPECT_EQ(scene.origin, game.player_actor().position);

    // The stocking comes first, and its refusal is passed on unchanged.
    Game watching = morvek_test::sword_guard_game(1);
    watching.cinematic.active = true;
    Scene unstaged;
    const auto refused = stage_grapple(watching, unstaged, {});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Inventory editing requires a living player outside a cutscene");
    // The tick was read from the other game before its staging. It serves here because both games
    // are built by the same call and so start at the same tick.
    EXPECT_EQ(watching.tick, tick);
    EXPECT_EQ(unstaged, Scene{});
}

// A guard qualifies when his sight is on and no canopy stands too close, and the nearest such
// guard is taken. The test removes the candidates one at a time, first with a canopy and then by
// switching sight off.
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
        // The guards stand 20000 and 30000 along X from the player, so the first in the list is
        // also the nearer and the expected choice is never a tie.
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
    // The canopy spans 5000 to 5990 from the guard on X and is some 80000 or more away in height.
    // It would be far out of range if height were counted.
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
    // Finding no guard still writes the origin. Everything else in the scene has to equal a
    // default one.
    Scene expected;
    expected.origin = game.player_actor().position;
    EXPECT_EQ(unframed, expected);
}

// Builds a clip that setup treats as a remake clip: the name selects the remake branch and the
// remake member then selects the feature within it.
morvek_pc::demo::catalog::Clip remake_clip(Feature feature) {
    auto clip = morvek_test::demo_clip("remake", "Remake", 10, {.name = Name::Remake, .remake = feature});
    clip.mission = 3;
    return clip;
}

// Water beside the kit's hero, for the water-contact clips.
std::vector<Vertex> water_beside(const Game& game) {
    const auto& p = game.player_actor().position;
    std::vector<Vertex> water;
    triangle(water, float(p.x) + 1500, float(p.y), float(p.z) + 500, kWater, -1);
    return water;
}

// Each feature is run through setup on its own copy of one starting game, and the traces it leaves
// show which branch it took: the updates run, the camera's distance and whether the encoded game
// changed.
TEST(RemakeSetup, EachRemakeFeatureTakesItsBranch) {
    enum class Staging { Plants, InFront, Sight, Grapple, Water, Nothing };
    struct Case {
        Feature feature;
        Staging staging;
    };
    const Case cases[] = {
        {Feature::ModernPresets, Staging::Nothing}, {Feature::Retro, Staging::Nothing},
        {Feature::GameplayProfiles, Staging::Nothing}, {Feature::SnowDrift, Staging::Plants},
        {Feature::SnowTracks, Staging::InFront},    {Feature::ClearWeather, Staging::InFront},
        {Feature::SightBounds, Staging::Sight},      {Feature::DaylightLamps, Staging::Nothing},
        {Feature::AreaLamps, Staging::Nothing},      {Feature::ShadowCoverage, Staging::Nothing},
        {Feature::Botanical, Staging::Plants},       {Feature::TreeVariation, Staging::Plants},
        {Feature::BranchWind, Staging::Plants},      {Feature::SeasonalFall, Staging::Plants},
        {Feature::Grapple, Staging::Grapple},        {Feature::WaterContact, Staging::Water},
        {Feature::SnowScatter, Staging::InFront},    {Feature::PuddleScatter, Staging::InFront},
    };
    const Game start = morvek_test::sword_guard_game(1);
    const morvek_pc::visuals::models::Models models;
    for (const Case& c : cases) {
        // The name is looked up by the feature's numeric value, which holds only while the
        // enumerators count up from zero without gaps.
        const auto name = enum_names(c.feature)[size_t(c.feature)];
        Game game = start;
        const auto p = game.player_actor().position;
        const auto before = codec::encode(game);
        Scene scene;
        // Water is offered to every feature, not just the water clip, so a feature that wrongly
        // took the water branch would run 60 updates and be caught by the tick check.
        const auto status = setup(remake_clip(c.feature), game, scene, models, water_beside(game));
        if (c.staging == Staging::Plants) {
            // The plant keys are the disc's own: this build knows none, and
            // says so.
            ASSERT_FALSE(status.ok()) << name;
            EXPECT_EQ(status.error(),
                      "Botanical demo needs the retail stage's plant model names, which this build does not have")
                << name;
            EXPECT_EQ(codec::encode(game), before) << name;
            EXPECT_EQ(scene, Scene{}) << name;
            // A refused setup leaves even the origin unset, so the checks below, which expect the
            // hero's position there, do not apply.
            continue;
        }
        ASSERT_TRUE(status.ok()) << name << ": " << status.error();
        const uint64_t updates = c.staging == Staging::Grapple ? 31 : c.staging == Staging::Water ? 60 : 0;
        EXPECT_EQ(game.tick, start.tick + updates) << name;
        EXPECT_EQ(scene.origin, game.player_actor().position) << name;
        // For a feature without staging the origin is the one thing setup writes, so a default
        // scene with that origin is the whole expected result.
        Scene expected;
        expected.origin = p;
        switch (c.staging) {
            case Staging::Nothing:
                EXPECT_EQ(codec::encode(game), before) << name;
                EXPECT_EQ(scene, expected) << name;
                break;
            case Staging::InFront:
                EXPECT_EQ(codec::encode(game), before) << name;
                EXPECT_EQ(scene.focus, in_front(game.math, p, game.player_actor().rotation[1])) << name;
                EXPECT_EQ(scene.distance, 10500.0f) << name;
                break;
            case Staging::Sight:
                EXPECT_EQ(codec::encode(game), before) << name;
                // Whether the kit's guard qualifies is left open. What must hold is that the
                // distance of 11000 and a partner come together or not at all.
                EXPECT_EQ(scene.distance == 11000.0f, scene.partner.has_value()) << name;
                break;
            case Staging::Grapple:
                EXPECT_EQ(scene.distance, 10000.0f) << name;
                break;
            case Staging::Water:
                EXPECT_EQ(scene.distance, 6000.0f) << name;
                break;
            case Staging::Plants:
                break;
        }
    }
}

TEST(RemakeSetup, AClipOfAnotherFeatureChangesNothing) {
    Game game = morvek_test::sword_guard_game(1);
    const auto before = codec::encode(game);
    const morvek_pc::visuals::models::Models models;
    // The remake member alone does not make a remake clip.
    morvek_pc::demo::catalog::Clip clip = remake_clip(Feature::Grapple);
    for (const Name name : {Name::Bleeding, Name::EnemyBehavior, Name::Randomizer, Name::Step}) {
        clip.feature.name = name;
        Scene scene;
        ASSERT_TRUE(morvek_test::ran(setup(clip, game, scene, models, water_beside(game))));
        EXPECT_EQ(codec::encode(game), before) << size_t(name);
        // Stricter than for a remake feature without staging: here not even the origin may be
        // written, since the clip is not a remake clip at all.
        EXPECT_EQ(scene, Scene{}) << size_t(name);
    }
}

TEST(RemakeSetup, PlantsFramedFromTheKeyedModels) {
    Game game = morvek_test::sword_guard_game(1);
    const auto p = game.player_actor().position;
    // The farther instance is placed first, so the focus below can match the nearer one only if
    // the boxes were sorted by distance from the hero.
    game.assets.placements = {{.part = 1, .position = {p.x + 30000, p.y, p.z}},
                              {.part = 1, .position = {p.x + 2000, p.y, p.z - 1000}}};
    const std::string key = "stages/" + game.assets.stage.folder + "/objects/1";
    const std::string_view keys[] = {key};
    const morvek_pc::visuals::models::Models models;
    const auto before = codec::encode(game);
    const auto sorted = nearest(plant_boxes(game, nullptr, keys), {float(p.x), float(p.y), float(p.z)});
    ASSERT_EQ(sorted.size(), 2u);

    Scene scene;
    // The keys are passed in directly, since setup refuses the plant features for want of them. An
    // empty model set and no triangles are enough as long as nothing has to be stood on.
    ASSERT_TRUE(morvek_test::ran(stage_plants(Feature::Botanical, keys, game, scene, models, {})));
    EXPECT_EQ(codec::encode(game), before);
    EXPECT_EQ(scene.focus, sorted[0].centre());  // the nearer instance
    EXPECT_EQ(scene.pitch, -0.12f);
    EXPECT_EQ(scene.origin, p);

    Scene drift;
    ASSERT_TRUE(morvek_test::ran(stage_plants(Feature::SnowDrift, keys, game, drift, models, {})));
    // The instances are 28000 apart on X and 1000 on Z, so 1.4 times their span is over 39000 and
    // the ceiling of 19000 applies.
    EXPECT_EQ(drift.distance, 19000.0f);  // the two instances 28000 apart
    EXPECT_EQ(drift.pitch, -0.65f);

    // The seasonal clip frames the plants, then finds no ground: without
    // triangles no probe meets anything.
    Scene seasonal;
    const auto ground = stage_plants(Feature::SeasonalFall, keys, game, seasonal, models, {});
    ASSERT_FALSE(ground.ok());
    EXPECT_EQ(ground.error(), "Seasonal demo could not find walkable ground under foliage");
    // Finding no ground means no teleport succeeded, so the hero must not have moved. The scene is
    // not compared, because the plants were framed before the search failed.
    EXPECT_EQ(codec::encode(game), before);
}

TEST(RemakeSetup, TheSeasonalClipStandsThePlayerOnTheFloorUnderACanopy) {
    Game game = morvek_test::sword_guard_game(1);
    const auto p = game.player_actor().position;
    // Replaces all the kit's placements with a single instance, so the plant search has exactly
    // one object to frame before the ground search begins.
    game.assets.placements = std::vector<morvek_assets::stage::Placement>{{.part = 1, .position = {p.x + 2000, p.y, p.z - 1000}}};
    const std::string key = "stages/" + game.assets.stage.folder + "/objects/1";
    const std::string_view keys[] = {key};
    ASSERT_FALSE(game.assets.map_parts().empty());
    const Point at{float(p.x), float(p.y), float(p.z)};
    // An autumn canopy of the map part, 2,000 to 3,000 over the player, and
    // a floor under it at the player's height.
    morvek_pc::visuals::models::Models models;
    const Canopy canopy{{at[0] - 100, at[1] - 3000, at[2] - 100}, {at[0] + 100, at[1] - 2000, at[2] + 100},
                        {1, 0.5f, 0}, false};
    // Canopies are looked up by the identity of the geometry they belong to, so the key has to
    // come from this game's own map part.
    models.actors.canopies[morvek_pc::visuals::models::identity(game.assets.map_parts().front().geometry)] = {canopy};
    const auto placed = models.canopies(game, game.math);
    ASSERT_EQ(placed.size(), 1u);
    // The centre is read from the placed canopy and not from the player's position, so the
    // expected focus stays right whatever transform the map part brings.
    const Point c{(placed[0].lower[0] + placed[0].upper[0]) * 0.5f, 0, (placed[0].lower[2] + placed[0].upper[2]) * 0.5f};
    // The floor reaches 5000 each way from the canopy's centre, well past the probes' offsets of
    // 600 and 900, so a probe cannot miss it at the edge.
    const std::vector<Vertex> floor = morvek_test::VertexBuilder()
                                          .quad({c[0] - 5000, at[1], c[2] - 5000}, {c[0] + 5000, at[1], c[2] - 5000},
                                                {c[0] + 5000, at[1], c[2] + 5000}, {c[0] - 5000, at[1], c[2] + 5000})
                                          .build();
    Scene seasonal;
    ASSERT_TRUE(morvek_test::ran(stage_plants(Feature::SeasonalFall, keys, game, seasonal, models, floor)));
    // The first probe, 600 beside the canopy's centre, meets the floor.
    EXPECT_NEAR(seasonal.focus[0], c[0] + 600, 1e-3f);
    // The camera looks at a point 1400 above the floor that the probe met, not at the plant framed
    // earlier in the same staging.
    EXPECT_NEAR(seasonal.focus[1], at[1] - 1400, 1e-2f);
    EXPECT_NEAR(seasonal.focus[2], c[2], 1e-3f);
    EXPECT_EQ(seasonal.distance, 7500.0f);
}

// Two copies of one game are staged in the same way and must agree in state, in random calls and
// in scene, so replaying a clip gives the same picture.
TEST(RemakeSetup, EqualGamesAreStagedEqually) {
    const Game start = morvek_test::sword_guard_game(2);
    const morvek_pc::visuals::models::Models models;
    const std::vector<Vertex> water = water_beside(start);
    // One feature for each branch that setup can complete: in front, sight, grapple, water and no
    // staging. The plant features are left out because setup refuses them without their keys.
    for (const Feature feature : {Feature::SnowTracks, Feature::SightBounds, Feature::Grapple, Feature::WaterContact,
                                  Feature::Retro}) {
        Game a = start, b = start;
        Scene sa, sb;
        ASSERT_TRUE(morvek_test::ran(setup(remake_clip(feature), a, sa, models, water))) << size_t(feature);
        ASSERT_TRUE(morvek_test::ran(setup(remake_clip(feature), b, sb, models, water))) << size_t(feature);
        EXPECT_EQ(codec::encode(a), codec::encode(b)) << size_t(feature);
        EXPECT_EQ(a.random.calls, b.random.calls) << size_t(feature);
        EXPECT_EQ(sa, sb) << size_t(feature);
    }
}

}  // namespace
}  // namespace morvek_pc::window::demo::remake
