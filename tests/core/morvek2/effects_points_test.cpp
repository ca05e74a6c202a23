/*
 * Checks the point sprays: how a burst is laid out from four corners and a rule table, how an
 * update ages, moves, colours and culls the points, and how a spray on a scene node is turned into
 * world space. Most tests take a resting spray, change the fields in question and step it through
 * Updates, which holds the drawings. An update moves a point by its old velocity first and adds
 * gravity afterwards.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/visibility.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::effects::points {
namespace {

using math::Vector3;
using morvek_assets::morvek2::effects::Rules;
using morvek_test::effects_scene;
using morvek_test::effects_view;

struct Updates {
    scene::Scene scene = effects_scene();
    visibility::View view = effects_view();
    // Not emptied between updates here, so a test that counts one update's drawings has to start
    // from an empty list.
    std::vector<Drawing> drawings;

    morvek_assets::Result<bool> update(Points& p) { return p.update(scene, view, drawings); }
};

// Twelve points resting at `at` from an origin 1000 ahead.
Points resting(const Vector3<int16_t>& at = {}) {
    Points p;
    p.origin = {0, 0, 1000};
    p.lifetime = 24;
    p.colour = {200, 100, 50};
    for (Particle& q : p.particles) q.position = at;
    return p;
}

TEST(Morvek2Points, BurstFollowsThePattern) {
    Rules rules;
    // A row weights the four corners in sixteenths, so 16 on the first gives that corner itself,
    // (10, -20, 30). The floored sum is the position; shifted left by the row's shift, here 2, it
    // is the velocity (40, -80, 120).
    rules.spread[0] = {16, 0, 0, 0};
    rules.spread_shift[0] = 2;
    rules.spread[1] = {16, 0, 0, 0};
    rules.spread_shift[1] = 0x120;  // low five bits: 0
    rules.spread[2] = {1, 1, 0, 0};  // (-1 + 0) / 16 floors to -1
    rules.spread_shift[2] = 1;
    // Weights may exceed 16 or be negative: 2 * (3, 5, 7) - (1, 1, 1) is (5, 9, 13). Shifted by
    // 15, 5 becomes 0x28000, whose low 16 bits are 0x8000; the other odd components end the same
    // way.
    rules.spread[3] = {0, 0, 32, -16};
    rules.spread_shift[3] = 15;  // wraps out of 16 bits
    const std::array<Vector3<int16_t>, 4> corners{{{10, -20, 30}, {0, 0, 0}, {3, 5, 7}, {1, 1, 1}}};
    const Points p = Points::burst({5, 6, 7}, corners, 2, rules);
    EXPECT_EQ(p.particles[0], (Particle{{40, -80, 120}, {10, -20, 30}}));
    EXPECT_EQ(p.particles[1], (Particle{{10, -20, 30}, {10, -20, 30}}));
    const std::array<Vector3<int16_t>, 4> low{{{-1, 15, 16}, {0, 1, 0}, {}, {}}};
    EXPECT_EQ(Points::burst({}, low, 0, rules).particles[2], (Particle{{-2, 2, 2}, {-1, 1, 1}}));
    EXPECT_EQ(p.particles[3], (Particle{{int16_t(0x8000), int16_t(0x8000), int16_t(0x8000)}, {5, 9, 13}}));
    EXPECT_EQ(p.particles[4], Particle{});  // a zero row
    EXPECT_EQ(p.lifetime, 24);
    EXPECT_EQ(p.age, 0);
    EXPECT_EQ(p.gravity, 2);
    EXPECT_EQ(p.colour, (std::array<uint8_t, 3>{128, 128, 128}));
    EXPECT_EQ(p.origin, (Vector3<int32_t>{5, 6, 7}));
    EXPECT_FALSE(p.blood || p.contact || p.node || p.size);
}

TEST(Morvek2Points, DelayedSprayOnlyCountsUp) {
    Updates run;
    Points p = resting();
    // Ages -3, -2 and -1 use up one update each; the fourth update starts at age 0 and is the
    // first to move and draw.
    p.age = -3;
    p.gravity = 5;
    for (Particle& q : p.particles) q.velocity = {1, 0, 0};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(run.update(p).value());
    EXPECT_TRUE(run.drawings.empty());
    EXPECT_EQ(p.particles[0], (Particle{{0, 0, 0}, {1, 0, 0}}));
    ASSERT_TRUE(run.update(p).value());
    EXPECT_EQ(p.particles[0], (Particle{{1, 0, 0}, {1, 5, 0}}));
    EXPECT_EQ(run.drawings.size(), kPoints);
}

TEST(Morvek2Points, AliveWhileTheAgeBeforeTheStepIsBelowTheLifetime) {
    Updates run;
    Points p = resting();
    // 23 is below 24, so the first update keeps the spray. The next one sees 24 and ends it, yet
    // still counts up to 25.
    p.age = 23;
    EXPECT_TRUE(run.update(p).value());
    EXPECT_FALSE(run.update(p).value());
    EXPECT_EQ(p.age, 25);
}

TEST(Morvek2Points, ColourFadesAndDrawingsCarryTheSpray) {
    Updates run;
    Points p = resting({0, -40, 0});
    p.age = 3;
    // Colour is the base plus fade times the age before the step: 200 + 3 * 20 is held at 255, 100
    // - 3 * 40 at 0, and 50 + 3 * 1 is 53.
    p.fade = {20, -40, 1};
    p.contact = ContactKind::Spark;
    p.transparency = 5;
    p.particles[4].velocity = {2, 0, 0};
    ASSERT_TRUE(run.update(p).ok());
    ASSERT_EQ(run.drawings.size(), kPoints);
    EXPECT_EQ(run.drawings[4], (Drawing{std::nullopt, ContactKind::Spark, {2, -40, 1000}, {255, 0, 53}, {1, 1}, 5}));
}

TEST(Morvek2Points, ScreenEdgeFromTheProjection) {
    bool saw_edge = false, saw_past = false;
    for (int16_t x = 0; x < 1000; ++x) {
        Updates run;
        Points p = resting({x, 0, 0});
        ASSERT_TRUE(run.update(p).ok());
        math::Matrix m;
        m.translation = {0, 0, 1000};
        const int32_t sx = std::abs(int32_t(::morvek_core::visibility::project(m, {x, 0, 0}).screen_x()));
        saw_edge |= sx == 160;
        saw_past |= sx == 161;
        ASSERT_EQ(run.drawings.size(), sx <= 160 ? kPoints : 0u) << x;
    }
    // Unless the sweep meets both 160 and 161, a limit that is off by one pixel could pass
    // unnoticed.
    EXPECT_TRUE(saw_edge && saw_past);
}

TEST(Morvek2Points, FixedSizeIsNeverCulled) {
    Updates run;
    Points p = resting();
    p.origin = {0, 0, -500};
    ASSERT_TRUE(run.update(p).ok());
    EXPECT_TRUE(run.drawings.empty());
    p.size = std::array<int16_t, 2>{6, 7};
    ASSERT_TRUE(run.update(p).ok());
    ASSERT_EQ(run.drawings.size(), kPoints);
    EXPECT_EQ(run.drawings[0].size, (std::array<int16_t, 2>{6, 7}));
}

TEST(Morvek2Points, TheThirdPointHidesItsGroup) {
    Updates run;
    run.view = effects_view(4000);
    Points p = resting();
    p.gravity = 3;
    // Points 3 to 5 form a group whose third point decides for all of them. At 1000 + 5000 it lies
    // past 4000, so 12 - 3 = 9 drawings remain.
    p.particles[5].position = {0, 0, 5000};  // beyond the far distance
    ASSERT_TRUE(run.update(p).ok());
    EXPECT_EQ(run.drawings.size(), kPoints - 3);
    for (const Drawing& d : run.drawings) EXPECT_EQ(d.position.z, 1000);
    // Gravity acts on the hidden points too.
    for (const Particle& q : p.particles) EXPECT_EQ(q.velocity.y, 3);
    // A far first point hides nothing, itself included: only the screen
    // tests it.
    Points q = resting();
    q.particles[0].position = {0, 0, 5000};
    run.drawings.clear();
    ASSERT_TRUE(run.update(q).ok());
    EXPECT_EQ(run.drawings.size(), kPoints);
}

TEST(Morvek2Points, BloodSprayOnATurnedNodeReportsTurnedVelocities) {
    Updates run;
    Points p = resting({10, 0, 0});
    p.origin = {};
    p.node = 1;
    p.blood = true;
    for (size_t n = 0; n < kPoints; ++n) p.particles[n].velocity = {int16_t(n + 1), -4, 0};
    ASSERT_TRUE(run.update(p).ok());
    ASSERT_EQ(run.drawings.size(), kPoints);
    for (size_t n = 0; n < kPoints; ++n) {
        SCOPED_TRACE(n);
        const Drawing& d = run.drawings[n];
        ASSERT_TRUE(d.blood.has_value());
        EXPECT_EQ(d.blood->index, n);
        EXPECT_FALSE(d.blood->size.has_value());
        // Local x turns to world -z; the velocity before this frame's gravity.
        EXPECT_EQ(d.blood->velocity, (Vector3<int32_t>{0, -4, -int32_t(n + 1)}));
        // The point moves before it is drawn: the first one is at local x 10 + 1 = 11, which the
        // turn subtracts from the node's z.
        const int32_t x = 10 + int32_t(n + 1);
        EXPECT_EQ(d.position, (Vector3<int32_t>{0, -4, morvek_test::kEffectsNodeAt.z - x}));
    }
    // The expected error comes from the scene itself, so the update has to pass the failed lookup
    // on unchanged.
    p.node = 7;
    EXPECT_EQ(run.update(p).error(), run.scene.world(7).error());
}

}  // namespace
}  // namespace morvek_core::morvek2::effects::points
