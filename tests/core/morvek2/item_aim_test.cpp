#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/items/aim.h"
#include "core/morvek2/items/grapple.h"
#include "tests/support/acm_writer.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::items {
namespace {

using aim::Aim;
using aim::AimView;
using aim::Ledge;
using aim::Reticle;
using morvek_assets::morvek2::collision::Collision;
using morvek_test::kAimLedgeTop;
using morvek_test::kAimOpenLane;
using morvek_test::kAimSteepLane;
using morvek_test::kAimWallLane;
using morvek_test::kAimWallX;

const math::Math& aim_math() { return morvek_test::synthetic_math(); }

std::string point_text(const Vector3<int32_t>& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}

// A walk's answer: the message, "none" or the point.
std::string walk_shown(const morvek_assets::Result<std::optional<Vector3<int32_t>>>& r) {
    if (!r.ok()) return r.error();
    return r->has_value() ? point_text(**r) : "none";
}
std::string walk_shown(const morvek_assets::Result<std::optional<Ledge>>& r) {
    if (!r.ok()) return r.error();
    if (!r->has_value()) return "none";
    return std::string((*r)->plain ? "plain " : "other ") + point_text((*r)->point);
}

// The imported stage (one main-game surface over x and z 0..1,000) whose
// grid surface has no occupancy, so that a walk skips across it.
Collision open_imported() {
    Collision grid = morvek_test::terrain_stage(morvek_test::TerrainStage::Imported);
    for (auto& cell : grid.cells.edit())
        for (auto& s : cell.surfaces) s.division = 0;
    return grid;
}
// The imported stage whose grid names no surface at all.
Collision bare_imported() {
    Collision grid = morvek_test::terrain_stage(morvek_test::TerrainStage::Imported);
    for (auto& cell : grid.cells.edit()) cell.surfaces.clear();
    return grid;
}

// A walk from `start`: its answer, and for the wall walk where the point
// ends and whether the cursor still names a surface.
struct WalkCase {
    std::string name;
    Collision grid;
    Vector3<int32_t> start;
    Vector3<int16_t> step;
    int16_t count;
    std::string answer;
    Vector3<int32_t> end{};
    bool cursor_valid = false;
};

TEST(Morvek2Aim, WallWalks) {
    using Case = WalkCase;
    const Collision stage = morvek_test::aim_stage();
    const std::vector<Case> cases = {
        // The last sample with ground under it, one step short of the block.
        {"into the wall", stage, {2304, -500, kAimWallLane}, {256, 0, 0}, 40, "9984,-500,5000",
         {10240, -500, kAimWallLane}, true},
        // Count 0: as many 256-unit steps as the offset is long (10).
        {"derived count", stage, {1000, -500, kAimOpenLane}, {2560, 0, 0}, 0, "none",
         {1000 + 2560, -500, kAimOpenLane}, true},
        // Negative: 62 steps of 256, clear over the open lane.
        {"62 steps", stage, {1000, -500, kAimOpenLane}, {4000, 0, 0}, -1, "none",
         {1000 + 62 * 256, -500, kAimOpenLane}, true},
        {"no horizontal part", stage, {1000, -500, kAimOpenLane}, {0, -256, 0}, 3, "none",
         {1000, -500, kAimOpenLane}, false},
        {"shorter than a unit", stage, {1000, -500, kAimOpenLane}, {0, 0, 0}, 0, "none", {1000, -500, kAimOpenLane},
         false},
        // Past the grid's last cell the probe gives up without a search: the
        // cursor still names the floor behind.
        {"off the grid", stage, {39000, -500, kAimSteepLane}, {256, 0, 0}, 10, "39768,-500,25000",
         {40024, -500, kAimSteepLane}, true},
        // An unoccupied surface is crossed to its edge (x 1,000) in one move:
        // 9 steps and one more; the count runs out.
        {"skip to the edge", open_imported(), {100, 0, 100}, {100, 0, 0}, 3, "none", {1100, 0, 100}, true},
        // Then, beyond the map, the cursor names nothing: the point itself.
        {"skip then off the map", open_imported(), {100, 0, 100}, {100, 0, 0}, 30, "1100,0,100", {1100, 0, 100},
         false},
        // 600 above its floor after the move: the cursor is dropped.
        {"skip far above the floor", open_imported(), {100, -600, 100}, {100, 0, 0}, 3, "none", {1100, -600, 100},
         false},
        {"a floor without a surface", bare_imported(), {100, 0, 100}, {100, 0, 0}, 3,
         "Missing Morvek 2 aim surface", {100, 0, 100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        terrain::Cursor cursor;
        Vector3<int32_t> point = c.start;
        EXPECT_EQ(walk_shown(aim::wall(c.grid, cursor, point, c.step, c.count, aim_math())), c.answer);
        EXPECT_EQ(point, c.end);
        EXPECT_EQ(cursor.current.has_value(), c.cursor_valid);
    }
}

// A lane of one cell (x and z 0..10,000) holding `surfaces`, in tenths.
Collision one_lane(std::vector<morvek_assets::terrain::Node> surfaces) {
    return morvek_test::stage_grid({.cell_size = 1000, .cells = {std::move(surfaces)}});
}

TEST(Morvek2Aim, LedgeWalks) {
    using morvek_test::flat_node;
    using Case = WalkCase;
    const Collision stage = morvek_test::aim_stage();
    const int16_t top = int16_t(kAimLedgeTop / 10);
    // A rising ray that passes 400 above the block's edge.
    const Vector3<int16_t> rising{252, -44, 0};
    const Vector3<int32_t> over{2000, -2000, kAimWallLane};
    const std::vector<Case> cases = {
        // Found at x 10,064: half a step back, 30 below the top.
        {"plain ledge", stage, over, rising, 40, "plain 9938,-2970,5000"},
        {"derived 46 steps", stage, over, {4035, -706, 0}, -1, "plain 9938,-2970,5000"},
        {"too few steps", stage, over, rising, 30, "none"},
        {"no horizontal part", stage, over, {0, -256, 0}, 40, "none"},
        {"steep slope walked past", stage, {2000, -2000, kAimSteepLane}, rising, 40, "none"},
        // A ledge of another class: the point itself on the surface.
        {"water ledge", one_lane({flat_node(0, 0, 500, 1000, 0, morvek_test::kPlainFloor),
                              flat_node(500, 0, 1000, 1000, -300, morvek_test::kWater)}),
         {2000, -2000, 5000}, rising, 40, "other 5024,-3000,5000"},
        // A miss on a ceiling stops; any other miss looks 1,000 higher.
        {"under a ceiling", one_lane({flat_node(0, 0, 500, 1000, 0, morvek_test::kPlainFloor),
                                  flat_node(500, 0, 1000, 1000, -300, morvek_test::kCeiling)}),
         {2000, -2000, 5000}, rising, 40, "none"},
        {"into the block's face", stage, {2000, -2000, kAimWallLane}, {252, -15, 0}, 40, "plain 9938,-2970,5000"},
        {"deep into the face", stage, {2000, -500, kAimWallLane}, {252, 0, 0}, 40, "none"},
        // From a surface of transition 1 into one of transition 3.
        {"transition 1 to 3", one_lane({flat_node(0, 0, 500, 1000, 0, morvek_test::kPlainFloor | 0x1000),
                                    flat_node(500, 0, 1000, 1000, top, morvek_test::kPlainFloor | 0x3000)}),
         {2000, -2000, 5000}, rising, 40, "none"},
        {"transition 1 to 2", one_lane({flat_node(0, 0, 500, 1000, 0, morvek_test::kPlainFloor | 0x1000),
                                    flat_node(500, 0, 1000, 1000, top, morvek_test::kPlainFloor | 0x2000)}),
         {2000, -2000, 5000}, rising, 40, "plain 4898,-2970,5000"},
        {"transition 2 to 1", one_lane({flat_node(0, 0, 500, 1000, 0, morvek_test::kPlainFloor | 0x2000),
                                    flat_node(500, 0, 1000, 1000, top, morvek_test::kPlainFloor | 0x1000)}),
         {2000, -2000, 5000}, rising, 40, "none"},
        {"transition 3 to 2", one_lane({flat_node(0, 0, 500, 1000, 0, morvek_test::kPlainFloor | 0x3000),
                                    flat_node(500, 0, 1000, 1000, top, morvek_test::kPlainFloor | 0x2000)}),
         {2000, -2000, 5000}, rising, 40, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        terrain::Cursor cursor;
        Vector3<int32_t> point = c.start;
        EXPECT_EQ(walk_shown(aim::ledge(c.grid, cursor, point, {2200, -1000, 5000}, c.step, c.count, aim_math())), c.answer);
    }
}

AimView aiming_view(const Vector3<int32_t>& eye, const Vector3<int32_t>& focus, const Vector3<int32_t>& hand,
               bool ledges = false) {
    return {eye, focus, hand, aim::kAimingMode, ledges};
}

TEST(Morvek2Aim, OpenSkyAimsFarAhead) {
    const Collision stage = morvek_test::aim_stage();
    terrain::Cursor cursor;
    Aim a;
    a.phase = 7;
    const auto r = a.update(aiming_view({1000, -1500, kAimOpenLane}, {5000, -1500, kAimOpenLane},
                                   {1200, -1000, kAimOpenLane}),
                            stage, cursor, aim_math());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, (Reticle{2048, true}));
    EXPECT_EQ(a.phase, 8);
    // The hit lies 4 view units (16,384) along the view; the target 512 beyond.
    const Vector3<int32_t> u = aim_math().normalized_components({4000, 0, 0});
    const Vector3<int32_t> hit{1000 + 4 * u.x, -1500, kAimOpenLane};
    EXPECT_EQ(a.target, (Vector3<int32_t>{hit.x + (u.x >> 3), -1500, kAimOpenLane}));
    EXPECT_EQ(a.direction, (Vector3<int32_t>{hit.x - 1200, -500, 0}));
    // Lengths are the table's: 16,188 measures 16,158, with the drop 16,190.
    EXPECT_EQ(a.reach, 16158);
    EXPECT_EQ(a.distance, 16190);
}

TEST(Morvek2Aim, ReticleScaleFollowsTheDistance) {
    const Collision stage = morvek_test::aim_stage();
    struct Case {
        int32_t hand_x;    // the wall point is x 9,984
        int32_t distance;  // the table's length of 9,984 - hand_x
        int16_t scale;
    };
    for (const Case& c : {Case{9984 - 3000, 2996, 4096}, Case{9984 - 4096, 4096, 4096},
                          Case{9984 - 8000, 7998, 5120 - 7998 / 4}, Case{9984 - 12000, 11986, 5120 - 11986 / 4},
                          Case{9984 - 13000, 12994, 2048}}) {
        SCOPED_TRACE(c.hand_x);
        terrain::Cursor cursor;
        Aim a;
        const auto r = a.update(aiming_view({2304, -500, kAimWallLane}, {6304, -500, kAimWallLane},
                                            {c.hand_x, -500, kAimWallLane}),
                                stage, cursor, aim_math());
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, (Reticle{c.scale, true}));
        EXPECT_EQ(a.reach, c.distance);
        EXPECT_EQ(a.distance, c.distance);
        EXPECT_EQ(a.target, (Vector3<int32_t>{9984 + 512, -500, kAimWallLane}));
    }
    // A hand at the wall point: nothing lies ahead of it.
    terrain::Cursor cursor;
    Aim a;
    const auto r = a.update(aiming_view({2304, -500, kAimWallLane}, {6304, -500, kAimWallLane},
                                        {9984, -500, kAimWallLane}),
                            stage, cursor, aim_math());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, (Reticle{2048, true}));
    EXPECT_EQ(a.reach, std::nullopt);
    EXPECT_EQ(a.direction, (Vector3<int32_t>{4097, 0, 0}));
    EXPECT_EQ(a.distance, 4096);
    EXPECT_EQ(a.target, (Vector3<int32_t>{9984 + 4 * 4097, -500, kAimWallLane}));
}

TEST(Morvek2Aim, OtherCameraModes) {
    const Collision stage = morvek_test::aim_stage();
    for (const uint16_t mode : {uint16_t(0), uint16_t(6), uint16_t(19), uint16_t(21)}) {
        SCOPED_TRACE(mode);
        terrain::Cursor cursor;
        Aim a{{1, 2, 3}, 500, {4, 5, 6}, 700, 9};
        Aim expected = a;
        if (mode == aim::kViewMode) {
            expected.direction = {4000, -100, 0};
            expected.reach.reset();
        } else {
            expected.phase = 0;
        }
        const auto r =
            a.update({{1000, -1500, kAimOpenLane}, {5000, -1600, kAimOpenLane}, {1200, -1000, kAimOpenLane}, mode, true},
                     stage, cursor, aim_math());
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, std::nullopt);
        EXPECT_EQ(a, expected);
        EXPECT_EQ(cursor, terrain::Cursor{});
    }
}

TEST(Morvek2Aim, LedgeAimLocksOnThePlainLedgeOnly) {
    const Collision stage = morvek_test::aim_stage();
    const Vector3<int32_t> hand{2200, -1000, 0};
    {
        terrain::Cursor cursor;
        Aim a;
        const auto r = a.update(aiming_view({2000, -2000, kAimWallLane}, {10000, -3400, kAimWallLane},
                                       {hand.x, hand.y, kAimWallLane}, true),
                                stage, cursor, aim_math());
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_TRUE(r->has_value() && (*r)->locked);
        EXPECT_EQ(a.target, (Vector3<int32_t>{9938, -2970, kAimWallLane}));
        EXPECT_EQ(a.direction, (Vector3<int32_t>{9938 - 2200, -1970, 0}));
        EXPECT_EQ(a.reach, 7731);  // the table's length of 7,738
        EXPECT_EQ(a.distance, 7981);
    }
    {
        terrain::Cursor cursor;
        Aim a;
        const auto r = a.update(aiming_view({2000, -2000, kAimSteepLane}, {10000, -3400, kAimSteepLane},
                                       {hand.x, hand.y, kAimSteepLane}, true),
                                stage, cursor, aim_math());
        ASSERT_TRUE(r.ok()) << r.error();
        ASSERT_TRUE(r->has_value());
        EXPECT_FALSE((*r)->locked);
        EXPECT_EQ(a.reach, std::nullopt);
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::items

namespace morvek_core::morvek2::items {
namespace {

using grapple::Grapple;
using grapple::GrappleStep;
namespace hook = grapple;

Aim grapple_aim(int32_t phase) {
    Aim a;
    a.reach = 5000;
    a.distance = 6000;  // d = 10: lifted by 200
    a.phase = phase;
    return a;
}

TEST(Morvek2Grapple, LaunchesAlternateSidesFurtherEachTime) {
    Aim a = grapple_aim(0);
    const Vector3<int32_t> origin{100, -1000, 200};
    Vector3<int32_t> first{0, -2000, 4000};
    const std::optional<Grapple> one = Grapple::launch(3, origin, first, a, aim_math());
    ASSERT_TRUE(one.has_value());
    Vector3<int32_t> second{0, -2000, 4000};
    const std::optional<Grapple> two = Grapple::launch(3, origin, second, a, aim_math());
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(a.phase, 2);
    // Turned by -2, then by +4 units of angle: to the right, then twice as
    // far to the left; both raised by 200 before the turn.
    EXPECT_EQ(first, (Vector3<int32_t>{11, -1981, 3599}));
    EXPECT_EQ(second, (Vector3<int32_t>{-22, -1981, 3599}));
    EXPECT_EQ(one->direction, first);
    EXPECT_EQ(one->countdown, 10);  // 10 + (2 x 10 >> 10)
    EXPECT_EQ(one->speed, 600);
    EXPECT_EQ(one->state, hook::State::Flying);
    EXPECT_EQ(one->transform.translation, origin);
    EXPECT_EQ(one->origin, origin);
    EXPECT_TRUE(one->rope.empty());
    // The hook's model looks back along its flight: the negated basis.
    EXPECT_EQ(one->transform.rotation, [&] {
        math::Rotation r = basis(first, {0, -4096, 0}, aim_math());
        for (auto& row : r)
            for (int16_t& e : row) e = int16_t(-e);
        return r;
    }());

    // The jitter's growth wraps after 126.
    for (const auto& [phase, countdown] : {std::pair{62, 10 + (126 * 10 >> 10)}, std::pair{63, 10}}) {
        Aim late = grapple_aim(phase);
        Vector3<int32_t> d{0, -2000, 4000};
        const std::optional<Grapple> g = Grapple::launch(3, origin, d, late, aim_math());
        ASSERT_TRUE(g.has_value());
        EXPECT_EQ(g->countdown, countdown) << phase;
    }
}

TEST(Morvek2Grapple, NoHookWithoutAnUpwardAimedTarget) {
    struct Case {
        std::string name;
        Vector3<int32_t> direction;
        std::optional<int32_t> reach;
        int32_t distance;
    };
    for (const Case& c : {Case{"level", {0, 0, 4000}, 5000, 6000}, Case{"downward", {0, 100, 4000}, 5000, 6000},
                          Case{"no reach", {0, -2000, 4000}, std::nullopt, 6000},
                          Case{"no distance", {0, -2000, 4000}, 5000, 0}}) {
        SCOPED_TRACE(c.name);
        Aim a = grapple_aim(5);
        a.reach = c.reach;
        a.distance = c.distance;
        const Aim before = a;
        Vector3<int32_t> d = c.direction;
        EXPECT_EQ(Grapple::launch(3, {}, d, a, aim_math()), std::nullopt);
        EXPECT_EQ(a, before);
        EXPECT_EQ(d, c.direction);
    }
}

Grapple flying_hook(int32_t countdown) {
    Grapple g;
    g.owner = 0;
    g.state = hook::State::Flying;
    g.transform.translation = {0, -1000, 0};
    g.direction = {0, -2896, 2896};
    g.speed = 600;
    g.countdown = countdown;
    g.origin = {0, -1000, 0};
    return g;
}

TEST(Morvek2Grapple, AFlightNeedingA63rdRopePointIsReleased) {
    Grapple g = flying_hook(100);
    const Vector3<int32_t> target{0, -90000, 90000};
    for (int i = 0; i < 62; ++i) EXPECT_FALSE(g.advance(target, {}, aim_math()).arrived);
    EXPECT_EQ(g.state, hook::State::Flying);
    EXPECT_EQ(g.rope.size(), 62u);
    EXPECT_EQ(g.rope.back(), g.transform.translation);
    g.advance(target, {}, aim_math());
    EXPECT_EQ(g.state, hook::State::Released);
    EXPECT_EQ(g.rope.size(), 63u);
    EXPECT_EQ(g.countdown, 37);
}

TEST(Morvek2Grapple, ArrivalRelaxesTheRopeThenAttachesAndPulls) {
    Grapple g = flying_hook(1);
    const Vector3<int32_t> target{0, -3000, 1200};
    EXPECT_EQ(g.advance(target, {}, aim_math()), GrappleStep{});
    EXPECT_EQ(g.countdown, 0);
    // The hook flew one step along its direction, turned toward the target.
    const Vector3<int32_t> flown = g.transform.translation;
    EXPECT_EQ(g.rope, std::vector<Vector3<int32_t>>{flown});

    const GrappleStep arrival = g.advance(target, {}, aim_math());
    EXPECT_TRUE(arrival.arrived);
    EXPECT_EQ(arrival.direction, aim_math().normalized_components(as_short(math::vector::minus(target, flown))));
    EXPECT_EQ(g.transform.translation, target);
    EXPECT_EQ(g.speed, 0);
    EXPECT_EQ(g.countdown, 4);
    EXPECT_EQ(g.rope, (std::vector<Vector3<int32_t>>{flown, target}));

    // Waiting: each point but the last moves a quarter of the way to the
    // line from the hand; point i of n sits i/n along it.
    g.rope = {{400, 0, 800}, {1000, 400, 0}, target};
    const Vector3<int32_t> hand{0, 0, 0};
    g.advance(target, hand, aim_math());
    EXPECT_EQ(g.rope, (std::vector<Vector3<int32_t>>{
                          {300, 0, 600}, {(3000 + 0) >> 2, (1200 - 1000) >> 2, (0 + 400) >> 2}, target}));
    for (int i = 0; i < 3; ++i) {
        g.advance(target, hand, aim_math());
        EXPECT_EQ(g.state, hook::State::Flying);
    }
    EXPECT_EQ(g.countdown, 0);
    g.advance(target, hand, aim_math());  // the fifth update after arrival
    EXPECT_EQ(g.state, hook::State::Attached);
    EXPECT_EQ(g.origin, (Vector3<int32_t>{0, -1000, 0}));
    EXPECT_EQ(g.pull_direction, aim_math().normalized_components({0, -2000, 1200}));
    EXPECT_EQ(g.pull_distance, aim_math().length({0, -2000, 1200}));
    g.advance(target, hand, aim_math());
    EXPECT_EQ(g.origin.y, -1000 + (g.pull_direction.y * 400 >> 12));
}

TEST(Morvek2Grapple, AHookBelowItsOriginIsReleased) {
    Grapple g = flying_hook(0);
    g.speed = 0;
    g.transform.translation = {0, 500, 3000};  // below the origin at y -1000
    g.advance({}, {}, aim_math());
    EXPECT_EQ(g.state, hook::State::Released);
    EXPECT_GT(g.pull_direction.y, 0);
}

TEST(Morvek2Grapple, APullOf1000LastsThreeUpdates) {
    Grapple g = flying_hook(0);
    g.state = hook::State::Attached;
    g.pull_direction = {0, -4096, 0};
    g.pull_distance = 1000;
    std::vector<int32_t> remaining, heights;
    while (g.state == hook::State::Attached) {
        g.advance({}, {}, aim_math());
        remaining.push_back(g.pull_distance);
        heights.push_back(g.origin.y);
    }
    EXPECT_EQ(remaining, (std::vector<int32_t>{600, 200, -200}));
    EXPECT_EQ(heights, (std::vector<int32_t>{-1400, -1800, -2200}));
    EXPECT_EQ(g.state, hook::State::Released);
    const Grapple released = g;
    g.advance({1, 2, 3}, {4, 5, 6}, aim_math());
    EXPECT_EQ(g, released);
}

}  // namespace
}  // namespace morvek_core::morvek2::items
