/*
 * Drives blood drops, pools and related effects over small prepared stages and checks the state
 * they reach and what they add to a frame. Most drop tests start from one live drop, call update
 * once to bring about a contact and again to see how the new state is drawn. Expected numbers
 * follow from integer steps, with y growing downwards and age counting up to the lifetime. The
 * last test runs many effects together from one seeded generator and compares the encoded frames
 * of two runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/effects.h"
#include "core/visibility.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::effects::blood {
namespace {

using math::Vector3;
using morvek_test::BloodStage;
using morvek_test::FrameProbe;
using surface::Blend;
using surface::Mark;

constexpr int16_t kLifetime = 200;

// Holds what a Blood update needs besides the effect itself. The cursor lives here and is handed
// to each update, so it carries over from one to the next.
struct Stage {
    scene::Scene scene = morvek_test::effects_scene();
    BloodStage stage;
    visibility::View view;
    Frame frame;

    explicit Stage(int32_t x) : view(BloodStage::view_over(x)) {}

    morvek_assets::Result<bool> update(Blood& b) {
        // Each update starts from an empty frame, so counts in the tests belong to the latest
        // update alone. References into run.frame must not be used after the next call.
        frame = {};
        return b.update(scene, view, stage.collision, stage.cursor, frame);
    }
};

// One falling drop at `at`, the other three over before they start.
Blood falling(const Vector3<int32_t>& at, int16_t vy = 10, int16_t gravity = 5) {
    Blood b;
    b.lifetime = kLifetime;
    b.gravity = gravity;
    // An age equal to the lifetime marks a drop as over, which leaves drop 0 as the sole source of
    // output and of a true result.
    for (Drop& d : b.drops) d.age = kLifetime;
    b.drops[0] = Drop{at, 0, {0, vy, 0}, State::Falling, 40, {}, 0, 0};
    return b;
}

TEST(Morvek2Blood, DelayedDropWaitsThenFalls) {
    Stage run(morvek_test::kBloodFloorX);
    Blood b = falling({0, -2000, morvek_test::kBloodZ});
    // The first update brings the age to -1 and leaves the drop unmoved and undrawn; the second
    // brings it to 0 and the fall begins.
    b.drops[0].age = -2;
    EXPECT_TRUE(run.update(b).value());
    EXPECT_EQ(b.drops[0].position.y, -2000);
    EXPECT_EQ(FrameProbe::of(run.frame), FrameProbe{});
    EXPECT_TRUE(run.update(b).value());
    // The step uses the speed from before gravity: -2000 + 10 gives -1990, and then the speed
    // becomes 10 + 5 = 15.
    EXPECT_EQ(b.drops[0].position.y, -1990);
    EXPECT_EQ(b.drops[0].velocity.y, 15);
    ASSERT_EQ(run.frame.sprites.size(), 1u);
    const sprites::Drawing& s = run.frame.sprites[0];
    ASSERT_TRUE(s.blood);
    EXPECT_EQ(s.blood->size, 40);
    EXPECT_EQ(s.sprite, 1);
    EXPECT_EQ(s.blend, Blend::Mode1);
    EXPECT_EQ(s.colour, (std::array<uint8_t, 3>{128, 128, 128}));
}

TEST(Morvek2Blood, DropSplatsOnTheFloorAndOnlyTheFirstReportsItsLanding) {
    Stage run(morvek_test::kBloodFloorX);
    Blood b = falling({0, -25, morvek_test::kBloodZ});
    // An exact copy, so both drops land in the same update and compete to report it.
    b.drops[1] = b.drops[0];
    EXPECT_TRUE(run.update(b).value());
    // The landing frame still shows the drops as sprites; their quads begin with the next update.
    // Fields not named in the probe stay at their defaults, so this also rules out other output.
    EXPECT_EQ(FrameProbe::of(run.frame), (FrameProbe{.sprites = 2, .landings = 1}));
    // The landing is reported where the step ended, -25 + 10 = -15, while the drop itself is set
    // onto the floor at 0.
    EXPECT_EQ(run.frame.landings[0], (Vector3<int32_t>{0, -15, morvek_test::kBloodZ}));
    for (const Drop& d : {b.drops[0], b.drops[1]}) {
        EXPECT_EQ(d.state, State::Splat);
        EXPECT_EQ(d.position.y, 0);
        EXPECT_EQ(d.plane, (surface::Plane{{1000, 1000}, {0, 0}}));
    }
    EXPECT_TRUE(run.update(b).value());
    ASSERT_EQ(FrameProbe::of(run.frame), (FrameProbe{.quads = 2}));
    const surface::Quad& q = run.frame.quads[0];
    EXPECT_EQ(q.mark, Mark::Splat);
    EXPECT_EQ(q.sprite, 2);
    EXPECT_EQ(q.blend, Blend::Mode1);
    EXPECT_EQ(q.corners[0], (Vector3<int16_t>{-40, 0, -40}));
    EXPECT_EQ(q.corners[3], (Vector3<int16_t>{40, 0, 40}));
}

TEST(Morvek2Blood, SplatOnTheSlopeTakesItsRise) {
    Stage run(morvek_test::kBloodSlopeX);
    // The floor is at 250 under x 30,000.
    Blood b = falling({morvek_test::kBloodSlopeX, 200, morvek_test::kBloodZ}, 10, 40);
    ASSERT_TRUE(run.update(b).value());
    // The step ends at 210, still above the floor at 250, but with gravity added the speed is 50,
    // enough to pass it in one more step. Contact is therefore found before the drop is below the
    // surface.
    EXPECT_EQ(b.drops[0].state, State::Splat);
    EXPECT_EQ(b.drops[0].position.y, 250);
    EXPECT_EQ(b.drops[0].plane, (surface::Plane{{1000, 1000}, {50, 0}}));
    ASSERT_TRUE(run.update(b).value());
    ASSERT_EQ(run.frame.quads.size(), 1u);
    // The plane rises 50 over a span of 1000 in x, so a corner 40 from the centre is off by 40 *
    // 50 / 1000 = 2, with its sign following the side.
    EXPECT_EQ(run.frame.quads[0].corners[0].y, -2);
    EXPECT_EQ(run.frame.quads[0].corners[1].y, 2);
}

TEST(Morvek2Blood, WaterSoaksFromItsFirstFrameAndGrows) {
    Stage run(morvek_test::kBloodWaterX);
    Blood b = falling({morvek_test::kBloodWaterX, -25, morvek_test::kBloodZ});
    ASSERT_TRUE(run.update(b).value());
    EXPECT_EQ(b.drops[0].state, State::Soak);
    // Soaking skips ahead to 63 frames before the end, whatever the age was, so the next update
    // has 62 left.
    EXPECT_EQ(b.drops[0].age, kLifetime - 63);
    EXPECT_EQ(run.frame.landings.size(), 0u);
    // The size is used for drawing first and grows by 10 afterwards: quads of 40 and 50 leave a
    // size of 60.
    for (const int16_t half : {40, 50}) {
        ASSERT_TRUE(run.update(b).value());
        ASSERT_EQ(run.frame.quads.size(), 2u);  // 62 and then 61 left: fading
        EXPECT_EQ(run.frame.quads[0].mark, Mark::Soak);
        EXPECT_EQ(run.frame.quads[0].corners[0].x, -half);
    }
    EXPECT_EQ(b.drops[0].size, 60);
}

TEST(Morvek2Blood, EnclosedFloorSpreadsAsFadingBillboards) {
    Stage run(morvek_test::kBloodEnclosedX);
    // The drop starts 2000 above the floor, yet one update is enough to turn it to Spread: here
    // the change does not wait for the fall to end.
    Blood b = falling({morvek_test::kBloodEnclosedX, -2000, morvek_test::kBloodZ});
    b.drops[0].velocity.x = 8;
    ASSERT_TRUE(run.update(b).value());
    EXPECT_EQ(b.drops[0].state, State::Spread);
    EXPECT_EQ(b.drops[0].age, kLifetime - 63);
    EXPECT_EQ(b.drops[0].floor, 0);
    // Taken after the first update, so that the check below measures one spreading step alone: 4,
    // half the sideways speed of 8.
    const int32_t x = b.drops[0].position.x;
    ASSERT_TRUE(run.update(b).value());
    EXPECT_EQ(b.drops[0].position.x, x + 4);
    ASSERT_EQ(run.frame.sprites.size(), 2u);
    EXPECT_EQ(run.frame.sprites[0].blend, Blend::Mode2);
    EXPECT_EQ(run.frame.sprites[1].blend, Blend::Mode3);
    // Twice the frames left: 2 * 62 = 124.
    EXPECT_EQ(run.frame.sprites[0].colour[0], 124);
    EXPECT_FALSE(run.frame.sprites[0].blood);
    EXPECT_EQ(b.drops[0].size, 70);
}

TEST(Morvek2Blood, DropOffTheEdgeRunsDownTheWall) {
    Stage run(morvek_test::kBloodWallEdgeX);
    // With no fall and no gravity the height stays at -200. The sideways speed of 20 carries the
    // drop from 5 before the edge to 15 past it, the point reported as the landing.
    Blood b = falling({morvek_test::kBloodWallEdgeX - 5, -200, morvek_test::kBloodZ}, 0, 0);
    b.drops[0].velocity.x = 20;
    ASSERT_TRUE(run.update(b).value());
    EXPECT_EQ(b.drops[0].state, State::Wall);
    // Past the surface's x end: the run lies across z.
    EXPECT_EQ(b.drops[0].plane.span, (std::array<int16_t, 2>{0, 1}));
    EXPECT_EQ(run.frame.landings, (std::vector<Vector3<int32_t>>{{morvek_test::kBloodWallEdgeX + 15, -200, 3000}}));
}

TEST(Morvek2Blood, WallRunStretchesFromItsTop) {
    Stage run(0);
    Blood b = falling({0, -200, morvek_test::kBloodZ});
    Drop& d = b.drops[0];
    d.state = State::Wall;
    d.size = 16;
    d.floor = 0;
    // Turns the width onto z: x is 0 in all four corners, while z reaches 16, the drop's size, to
    // either side.
    d.plane.span = {0, 1};
    ASSERT_TRUE(run.update(b).value());
    ASSERT_EQ(run.frame.quads.size(), 1u);
    const surface::Quad& q = run.frame.quads[0];
    EXPECT_EQ(q.sprite, 3);
    EXPECT_EQ(q.mark, Mark::Splat);
    EXPECT_EQ(q.corners, (std::array<Vector3<int16_t>, 4>{{{0, -12, -16}, {0, -12, 16}, {0, 32, -16}, {0, 32, 16}}}));
    EXPECT_EQ(d.run, 1);
}

TEST(Morvek2Blood, LeavingTheStageEndsTheDrop) {
    Stage run(morvek_test::kBloodOutsideX);
    Blood b = falling({morvek_test::kBloodOutsideX, -200, morvek_test::kBloodZ});
    // The update that ends the last drop still returns true; false comes from the next one, which
    // finds no drop left and adds nothing to the frame.
    EXPECT_TRUE(run.update(b).value());
    EXPECT_EQ(b.drops[0].age, kLifetime);
    EXPECT_FALSE(run.update(b).value());
    EXPECT_EQ(FrameProbe::of(run.frame), FrameProbe{});
}

// With 100 frames left the splat is one quad at full colour, 128. With 40 left it is two quads in
// different blends, and the colour is 2 * 40 = 80.
TEST(Morvek2Blood, SplatFadesByItsRemainingFrames) {
    struct Case {
        int16_t left;
        size_t quads;
        Blend blend;
        uint8_t colour;
    };
    for (const Case c : {Case{100, 1, Blend::Mode1, 128}, Case{40, 2, Blend::Mode2, 80}}) {
        Stage run(0);
        Blood b = falling({0, 0, morvek_test::kBloodZ});
        b.drops[0].state = State::Splat;
        // The extra 1 allows for update raising the age before drawing: for 40 left, 159 becomes
        // 160, and 200 - 160 = 40.
        b.drops[0].age = int16_t(kLifetime - c.left - 1);
        ASSERT_TRUE(run.update(b).value());
        ASSERT_EQ(run.frame.quads.size(), c.quads) << c.left;
        EXPECT_EQ(run.frame.quads[0].blend, c.blend);
        EXPECT_EQ(run.frame.quads[0].colour[0], c.colour);
        if (c.quads == 2) {
            EXPECT_EQ(run.frame.quads[1].blend, Blend::Mode3);
        }
    }
}

TEST(Morvek2Blood, ContactWithoutASurfaceIsAMessage) {
    // An imported floor the grid's cells do not reach: a height, no surface.
    Stage run(0);
    run.stage.collision = morvek_test::terrain_stage(morvek_test::TerrainStage::Imported);
    // Set after the assignment above, which replaces the whole collision object and would undo it.
    run.stage.collision.cell_size = 0;
    // Same height and speeds as in the floor test, since contact has to come within the single
    // update.
    Blood b = falling({50, -25, 50});
    const auto r = run.update(b);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Missing Morvek 2 blood contact surface");
}

TEST(Morvek2Blood, AttachedDropDrawsThroughItsNode) {
    scene::Scene scene = morvek_test::effects_scene();
    const math::Matrix node = scene.world(1).value();
    const visibility::View view = morvek_test::effects_view();
    const Drop d{{100, -50, 0}, 0, {10, 0, 0}, State::Falling, 40, {}, 0, 0};
    std::vector<sprites::Drawing> drawings;
    d.billboard(1, Blend::Mode1, 128, node, view, drawings);
    ASSERT_EQ(drawings.size(), 1u);
    // The expected values are built independently: the drop's offset is placed through the node,
    // then projected through the view. The screen size shrinks with depth, and the velocity goes
    // through the node as well.
    math::Matrix local;
    local.translation = d.position;
    const math::Matrix placed = math::Matrix::compose(node, local);
    const auto s = ::morvek_core::visibility::project_origin(math::Matrix::compose(view.matrix, placed));
    const int32_t depth = int32_t(s.sz >> 4);
    EXPECT_EQ(drawings[0].position, placed.translation);
    EXPECT_EQ(drawings[0].depth, depth);
    EXPECT_EQ(drawings[0].screen[0], 40 * 9600 / (4 * depth));
    ASSERT_TRUE(drawings[0].blood);
    EXPECT_EQ(drawings[0].blood->velocity, node.apply_large({10, 0, 0}));
    // Any other image is not a drop in flight; behind the eye nothing is drawn.
    d.billboard(2, Blend::Mode2, 60, node, view, drawings);
    EXPECT_FALSE(drawings.back().blood);
    d.billboard(1, Blend::Mode1, 128, std::nullopt, view, drawings);
    EXPECT_EQ(drawings.size(), 2u);
}

TEST(Morvek2BloodPool, GrowsThenHoldsItsSizeAndFades) {
    struct Case {
        int16_t age;  // before the update
        int16_t half;
        size_t quads;
    };
    // Half the width is 200 plus 10 for each frame of age after the update, held at 600: age 0
    // gives 210, 38 gives 590 and 39 gives 600. Age 270 becomes 271, and with 29 frames left a
    // second quad marks the fade.
    for (const Case c : {Case{0, 210, 1}, Case{38, 590, 1}, Case{39, 600, 1}, Case{270, 600, 2}}) {
        Pool pool;
        pool.lifetime = 300;
        pool.age = c.age;
        pool.plane = {{0, 1000}, {5, 0}};  // a zero span: drawn flat
        std::vector<surface::Quad> quads;
        ASSERT_TRUE(pool.update(quads).value());
        ASSERT_EQ(quads.size(), c.quads) << c.age;
        EXPECT_EQ(quads[0].corners[0], (Vector3<int16_t>{int16_t(-c.half), 0, int16_t(-c.half)}));
        EXPECT_EQ(quads[0].mark, Mark::Pool);
        EXPECT_EQ(quads[0].sprite, 4);
    }
    Pool over;
    over.lifetime = 300;
    // A pool already at its lifetime returns false and leaves the list untouched.
    over.age = 300;
    std::vector<surface::Quad> quads;
    EXPECT_FALSE(over.update(quads).value());
    EXPECT_TRUE(quads.empty());
}

// Every kind of this layer, drawn from one generator, 200 updates into one
// frame each; the frames as stored.
std::vector<morvek_assets::Bytes> mixed_run() {
    const math::Math& math = morvek_test::synthetic_math();
    // Each random draw below comes from this one sequence, so adding, removing or reordering a
    // draw changes the values that later effects receive.
    random::Random random(2024);
    Stage run(0);
    std::vector<Blood> bloods;
    for (const int32_t x : {morvek_test::kBloodFloorX, morvek_test::kBloodWaterX, morvek_test::kBloodEnclosedX,
                            morvek_test::kBloodSlopeX, morvek_test::kBloodWallEdgeX - 30}) {
        Blood b = falling({x, -600, morvek_test::kBloodZ}, int16_t(random.next() & 15), 3);
        for (size_t k = 1; k < kDrops; ++k) {
            b.drops[k] = b.drops[0];
            b.drops[k].velocity.x = int16_t((random.next() & 31) - 8);
            // Ages 0, -1, -2 and so on make the drops of one effect start an update apart.
            b.drops[k].age = int16_t(-int(k));
        }
        bloods.push_back(b);
    }
    Pool pool;
    pool.lifetime = 150;
    pool.position = {0, 0, morvek_test::kBloodZ};
    std::vector<paper::Paper> papers;
    for (const paper::Kind kind : {paper::Kind::Fall, paper::Kind::Hover, paper::Kind::Whirl, paper::Kind::Scatter})
        papers.push_back(paper::Paper::create({0, -1500, 4000}, kind, math, random));
    paper::Leaves leaves = paper::Leaves::create({0, -3000, 6000}, {40, 8, -24}, random);
    sprites::Sprites smoke = sprites::Sprites::create(12, {0, -500, 2500}, 6, 40);
    smoke.motion = sprites::motion::Smoke{};
    // The two draws per particle sit in a braced list, which C++ evaluates from left to right, so
    // x gets the earlier value. As arguments of a plain function call their order would not be
    // fixed.
    for (size_t k = 0; k < smoke.particles.size(); ++k)
        smoke.particles[k] = {{int16_t(random.next() & 63), 0, int16_t(random.next() & 63)}, int16_t(-int(k)), 0, 0};
    points::Points spray;
    spray.blood = true;
    spray.origin = {0, -400, 2000};
    spray.lifetime = 24;
    spray.gravity = 2;
    for (points::Particle& q : spray.particles) q.velocity = {int16_t(random.next() & 15), -6, 3};
    std::vector<int32_t> rotations;
    std::vector<morvek_assets::Bytes> frames;
    for (int update = 0; update < 200; ++update) {
        // Effects append to shared lists, so the order of the updates below is part of the encoded
        // bytes.
        Frame frame;
        for (Blood& b : bloods)
            if (!b.update(run.scene, run.view, run.stage.collision, run.stage.cursor, frame).ok()) ADD_FAILURE();
        // Checks for an error and not for a false result, because effects may end during the run:
        // the pool lives 150 updates of the 200. ADD_FAILURE is used since ASSERT macros need a
        // function returning void.
        if (!pool.update(frame.quads).ok()) ADD_FAILURE();
        for (paper::Paper& p : papers) p.update(math, frame.quads);
        leaves.update(math, frame.quads);
        if (!smoke.update(run.scene, run.view, rotations, frame.sprites, frame.emitters).ok()) ADD_FAILURE();
        if (!spray.update(run.scene, run.view, frame.points).ok()) ADD_FAILURE();
        frames.push_back(morvek_assets::codec::encode(frame));
    }
    // Stores the generator's final state too, so a difference in the draws shows even where the
    // frames agree.
    frames.push_back(morvek_assets::codec::encode(random));
    return frames;
}

TEST(Morvek2BloodPaper, MixedRunIsDeterministic) {
    const auto first = mixed_run();
    EXPECT_EQ(first, mixed_run());
    // Not a run of empty frames.
    size_t largest = 0;
    for (const auto& f : first) largest = std::max(largest, f.size());
    EXPECT_GT(largest, 200u);
}

}  // namespace
}  // namespace morvek_core::morvek2::effects::blood
