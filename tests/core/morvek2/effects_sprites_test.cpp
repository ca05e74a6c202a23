/*
 * Checks one update of a sprite group: how its particles age, move, change colour and size, step
 * through their frames and turn into drawings and emitters. Most tests build a group with
 * Sprites::create, change a few fields and pass it to the Updates helper, which holds the scene,
 * the camera view, the rotation list and the output frame. Those last two persist between calls,
 * so drawings pile up over several updates and one group can see a rotation another has written.
 * The update's result says whether the group is still alive, or carries an error.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/visibility.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::effects::sprites {
namespace {

using math::Vector3;
using morvek_test::effects_scene;
using morvek_test::effects_view;
using morvek_test::FrameProbe;

// One update of `group` into `frame`, with the test camera.
struct Updates {
    scene::Scene scene = effects_scene();
    visibility::View view = effects_view();
    // Indexed by sprite image, not by group or particle, and grown by the update as higher images
    // are used.
    std::vector<int32_t> rotations;
    effects::Frame frame;

    // True means the group lives on, false that it has ended. Output is appended, so a test that
    // updates twice counts the drawings of both calls.
    morvek_assets::Result<bool> update(Sprites& group) {
        return group.update(scene, view, rotations, frame.sprites, frame.emitters);
    }
};

// The sort depth the camera gives a world position, plus an offset.
int16_t depth_at(const Vector3<int32_t>& p, int32_t offset) {
    // The matrix has no rotation, so the position is taken as camera space. Depth is z divided by
    // 16 and rounded down: z 2000 gives 125.
    math::Matrix m;
    m.translation = p;
    return int16_t(int32_t(::morvek_core::visibility::project_origin(m).sz >> 4) + offset);
}

std::vector<int16_t> ages(const Sprites& s) {
    std::vector<int16_t> out;
    for (const Particle& p : s.particles) out.push_back(p.age);
    return out;
}

TEST(Morvek2Sprites, CreateGivesTheDefaults) {
    const Sprites s = Sprites::create(7, {1, -2, 3}, 3, 20);
    // Comparing with a whole group built by hand also catches a field that create sets without
    // being expected to.
    Sprites expected;
    expected.origin = {1, -2, 3};
    expected.colour = {128, 128, 128};
    expected.frames = {Frame{7, 0}};
    expected.particles.resize(3);
    expected.lifetime = 20;
    EXPECT_EQ(s, expected);
    EXPECT_TRUE(std::holds_alternative<motion::Plain>(s.motion));
}

TEST(Morvek2Sprites, FrameLists) {
    // Both ends are included, and a last image below the first gives an empty list rather than an
    // error.
    EXPECT_EQ(frame_range(12, 15), (std::vector<Frame>{{12, 0}, {13, 0}, {14, 0}, {15, 0}}));
    EXPECT_EQ(frame_range(9, 9), (std::vector<Frame>{{9, 0}}));
    EXPECT_TRUE(frame_range(10, 9).empty());
    EXPECT_EQ(frame_range(254, 255).size(), 2u);  // the top image ends the range
    // The arguments are durations alone. The images count up from 6, one for each duration.
    EXPECT_EQ(explosion_frames({2, 2, 2, 3, 4}), (std::vector<Frame>{{6, 2}, {7, 2}, {8, 2}, {9, 3}, {10, 4}}));
}

TEST(Morvek2Sprites, NewGroupDrawsEveryParticleAtItsOrigin) {
    Updates run;
    Sprites s = Sprites::create(3, {0, 0, 2000}, 2, 8);
    ASSERT_TRUE(run.update(s).value());
    EXPECT_EQ(ages(s), (std::vector<int16_t>{1, 1}));
    ASSERT_EQ(FrameProbe::of(run.frame), (FrameProbe{.sprites = 2}));
    for (const Drawing& d : run.frame.sprites) {
        EXPECT_EQ(d, (Drawing{std::nullopt, std::nullopt, 3, {0, 0, 2000}, {0, 0}, {0, 0}, {128, 128, 128}, 0,
                              depth_at({0, 0, 2000}, 0), surface::Blend::Sprite}));
    }
    // Image 3 needs slot 3, so the list has grown to four entries.
    EXPECT_EQ(run.rotations.size(), 4u);
}

TEST(Morvek2Sprites, StillGroupWithZeroLifetimeIsDrawnOnce) {
    Updates run;
    Sprites s = Sprites::create(3, {0, 0, 2000}, 1, 0);
    s.size = {{{64, 32}, {640, 320}}};
    s.fade = {-10, 0, 0};
    // A Plain group with lifetime 0 is drawn with its start size and unfaded colour, so no
    // division by the lifetime is involved, and it reports its end in the same update.
    EXPECT_FALSE(run.update(s).value());
    ASSERT_EQ(run.frame.sprites.size(), 1u);
    EXPECT_EQ(run.frame.sprites[0].size, (std::array<int16_t, 2>{64, 32}));
    EXPECT_EQ(run.frame.sprites[0].colour, (std::array<uint8_t, 3>{128, 128, 128}));
    EXPECT_EQ(ages(s), (std::vector<int16_t>{0}));  // a still group never ages
}

TEST(Morvek2Sprites, StartDelays) {
    // Plain shows a particle on the frame its age reaches 0; the others a frame later.
    for (const bool smoke : {false, true}) {
        SCOPED_TRACE(smoke ? "Smoke" : "Plain");
        Updates run;
        Sprites s = Sprites::create(3, {0, 0, 2000}, 1, 8);
        if (smoke) s.motion = motion::Smoke{};
        // One update takes the age from -1 to 0. Plain already draws at 0, while Smoke waits until
        // the age is 1.
        s.particles[0].age = -1;
        ASSERT_TRUE(run.update(s).ok());
        EXPECT_EQ(run.frame.sprites.size(), smoke ? 0u : 1u);
        EXPECT_EQ(ages(s), (std::vector<int16_t>{0}));
    }
}

TEST(Morvek2Sprites, DustFailsWhenAParticleWithoutASizeGoesLive) {
    Updates run;
    Sprites s = Sprites::create(3, {0, 0, 2000}, 3, 16);
    // Two sizes for three particles: the group is accepted as long as the third has not started.
    s.motion = motion::Dust{{40, 50}};
    s.particles[2].age = -2;
    s.particles[2].offset = {9000, 0, 0};  // off screen: still live
    ASSERT_TRUE(run.update(s).ok());
    ASSERT_TRUE(run.update(s).ok());
    // The third particle goes through -1 and 0 and becomes live at age 1 in the third update. Its
    // size is looked up then, even though it lies off screen.
    EXPECT_EQ(run.update(s).error(), "Missing Morvek 2 dust size");
    // The particles before it keep this frame's ages.
    EXPECT_EQ(ages(s), (std::vector<int16_t>{3, 3, 1}));
}

TEST(Morvek2Sprites, OffScreenParticleEmitsButNeitherDrawsNorAnimates) {
    Updates run;
    Sprites s = Sprites::create(3, {0, 0, 2000}, 2, 10);
    s.frames = {Frame{3, 0}, Frame{4, 0}};
    s.emission = Emission::Fireball;
    s.colour = {200, 100, 50};
    s.size = {{{100, 200}, {100, 200}}};
    // Visibility is decided for each particle: both emit, but this one is not drawn and its frame
    // and tick stand still.
    s.particles[1].offset = {4000, 0, 0};  // far to the right
    ASSERT_TRUE(run.update(s).value());
    ASSERT_EQ(FrameProbe::of(run.frame), (FrameProbe{.emitters = 2, .sprites = 1}));
    // The 9 is the lifetime of 10 less the age of 1 just reached.
    EXPECT_EQ(run.frame.emitters[1],
              (Emitter{{4000, 0, 2000}, {100, 200}, 9, {200, 100, 50}, Emission::Fireball}));
    EXPECT_EQ(s.particles[0].frame, 1u);
    EXPECT_EQ(s.particles[1].frame, 0u);
    EXPECT_EQ(s.particles[1].tick, 0);
}

TEST(Morvek2Sprites, DepthBiasDecidesTheDrawingAndItsScale) {
    // Depth 10 at z 160.
    struct Case {
        int32_t bias;
        bool drawn;
    };
    // The biased depth has to be above 0: 10 - 16 = -6 and 10 - 10 = 0 are dropped, 10 - 9 = 1 is
    // drawn.
    for (const Case c : {Case{-16, false}, Case{-10, false}, Case{-9, true}}) {
        SCOPED_TRACE(c.bias);
        Updates run;
        Sprites s = Sprites::create(3, {0, 0, 160}, 1, 8);
        s.depth_bias = c.bias;
        s.size = {{{2, 3}, {2, 3}}};
        ASSERT_TRUE(run.update(s).ok());
        ASSERT_EQ(run.frame.sprites.size(), c.drawn ? 1u : 0u);
        EXPECT_EQ(s.particles[0].frame, 0u);
        if (!c.drawn) continue;
        EXPECT_EQ(run.frame.sprites[0].depth, 1);
        // The scale comes from the biased depth, 1, and not from the real depth of 10. That gives
        // a factor of 1200, so sizes 2 and 3 become 2400 and 3600.
        EXPECT_EQ(run.frame.sprites[0].screen, (std::array<int16_t, 2>{2400, 3600}));  // 4800 / 4
    }
}

TEST(Morvek2Sprites, FarDistanceAndScreenEdges) {
    struct Case {
        const char* name;
        Vector3<int32_t> origin;
        int32_t far;
        bool drawn;
    };
    // The limits work on depth, not on z: the far distance 2000 is depth 125, z 2016 is 126 and so
    // past it, and z 15 rounds down to depth 0. Being out of range is not an error.
    const Case cases[] = {
        {"at the far distance", {0, 0, 2000}, 2000, true},
        {"past it", {0, 0, 2016}, 2000, false},
        {"depth 0", {0, 0, 15}, 2000, false},
        {"behind", {0, 0, -500}, 2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Updates run;
        run.view = effects_view(c.far);
        Sprites s = Sprites::create(3, c.origin, 1, 8);
        ASSERT_TRUE(run.update(s).ok());
        EXPECT_EQ(run.frame.sprites.size(), c.drawn ? 1u : 0u);
    }
    // The screen edge, found through the projection itself.
    for (int32_t x = 0; x < 4000; x += 7) {
        // A fresh helper for each position keeps the drawing count at 0 or 1.
        Updates run;
        Sprites s = Sprites::create(3, {x, 0, 2000}, 1, 8);
        ASSERT_TRUE(run.update(s).ok());
        math::Matrix m;
        m.translation = {x, 0, 2000};
        // The edge itself, 320, still counts as inside.
        const bool inside = std::abs(::morvek_core::visibility::project_origin(m).screen_x()) <= 320;
        ASSERT_EQ(run.frame.sprites.size(), inside ? 1u : 0u) << x;
    }
}

TEST(Morvek2Sprites, GasShowsTheRotationLastWrittenForItsImage) {
    Updates run;
    Sprites plain = Sprites::create(12, {0, 0, 2000}, 1, 8);
    plain.spin = 5;
    plain.particles[0].age = 2;
    Sprites gas = Sprites::create(12, {0, 0, 2400}, 1, 8);
    gas.motion = motion::Gas{};
    // The plain group must go first, since the gas only reads the slot of image 12. The plain
    // particle reaches age 3, and 3 times a spin of 5 is 15 degrees, stored with 12 fraction bits.
    ASSERT_TRUE(run.update(plain).ok());
    ASSERT_TRUE(run.update(gas).ok());
    ASSERT_EQ(run.frame.sprites.size(), 2u);
    EXPECT_EQ(run.rotations.size(), 13u);
    EXPECT_EQ(run.rotations[12], 15 * 4096);
    EXPECT_EQ(run.frame.sprites[0].rotation, 15 * 4096);
    EXPECT_EQ(run.frame.sprites[1].rotation, 15 * 4096);
}

TEST(Morvek2Sprites, SpinWrapsByRemainderWithTheDividendsSign) {
    Updates run;
    Sprites s = Sprites::create(1, {0, 0, 2000}, 1, 200);
    s.spin = -7;
    s.particles[0].age = 99;  // g = 100: -700 rem 360 = -340
    ASSERT_TRUE(run.update(s).ok());
    // The remainder keeps the minus sign; wrapping into 0 to 359 would give 20 instead.
    EXPECT_EQ(run.frame.sprites.at(0).rotation, -340 * 4096);
}

TEST(Morvek2Sprites, PulseRisesAndFalls) {
    struct Case {
        int16_t fade;
        int16_t g;
        uint8_t red;
    };
    // With a lifetime of 16 the value rises as fade times g up to g 7. From the half, g 8, it is
    // 32 less fade for each further frame, so with fade 8 it jumps from 56 down to 32 and then to
    // 24.
    const Case cases[] = {{4, 7, 28}, {4, 8, 32}, {4, 9, 28}, {8, 7, 56}, {8, 8, 32}, {8, 9, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fade " << c.fade << " g " << c.g);
        Updates run;
        Sprites s = Sprites::create(1, {0, 0, 2000}, 1, 16);
        s.motion = motion::Pulse{};
        s.fade = {c.fade, 0, 0};
        s.particles[0].age = int16_t(c.g - 1);
        ASSERT_TRUE(run.update(s).ok());
        ASSERT_EQ(run.frame.sprites.size(), 1u);
        EXPECT_EQ(run.frame.sprites[0].colour[0], c.red);
    }
}

TEST(Morvek2Sprites, FrameDurationCountsExtraDrawnFrames) {
    Updates run;
    Sprites s = Sprites::create(5, {0, 0, 2000}, 1, -1);  // still, alive until evicted
    s.frames = {Frame{5, 2}, Frame{6, 0}};
    std::vector<int> shown;
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(run.update(s).value());
    for (const Drawing& d : run.frame.sprites) shown.push_back(d.sprite);
    // A duration counts the extra showings, so image 5 with 2 is shown three times and image 6
    // with 0 once. After the last frame the list starts over.
    EXPECT_EQ(shown, (std::vector<int>{5, 5, 5, 6, 5, 5}));
}

TEST(Morvek2Sprites, ZeroLifetimeOnlyAgesAndFailsAtTheLastAge) {
    Updates run;
    Sprites s = Sprites::create(1, {0, 0, 2000}, 2, 0);
    s.motion = motion::Smoke{};
    // One update brings this age to 32767, the largest an int16_t holds. The next update cannot
    // age it further and fails instead of wrapping.
    s.particles[1].age = 32766;
    EXPECT_FALSE(run.update(s).value());
    EXPECT_EQ(run.frame.sprites.size(), 0u);
    EXPECT_EQ(run.update(s).error(), "Zero Morvek 2 particle lifetime");
    // The first particle was aged before the second one failed, so a failed update leaves the
    // group partly advanced.
    EXPECT_EQ(ages(s), (std::vector<int16_t>{2, 32767}));
}

TEST(Morvek2Sprites, FramePastTheListFails) {
    Updates run;
    Sprites s = Sprites::create(1, {0, 0, 2000}, 1, 8);
    s.particles[0].frame = 1;
    // The frame index is checked when a particle is about to be drawn, so the same bad index
    // passes once the group is behind the camera.
    EXPECT_EQ(run.update(s).error(), "Missing Morvek 2 particle frame");
    // Not drawn, not checked.
    s.origin = {0, 0, -2000};
    EXPECT_TRUE(run.update(s).ok());
}

TEST(Morvek2Sprites, GroupMotionAndTheAliveRule) {
    Updates run;
    Sprites plain = Sprites::create(1, {0, 0, 2000}, 2, 4);
    plain.velocity = {1, 2, 3};
    plain.drift = 4;
    plain.particles[1].age = -2;
    // The copies are made before the first update, so all three motions start from the same state.
    Sprites disperse = plain;
    disperse.motion = motion::Disperse{};
    Sprites smoke = plain;
    smoke.motion = motion::Smoke{};
    ASSERT_TRUE(run.update(plain).value());
    ASSERT_TRUE(run.update(disperse).value());
    ASSERT_TRUE(run.update(smoke).value());
    // Plain adds the old velocity to the origin and then the drift to the y velocity, 2 + 4 = 6.
    // Disperse moves without drift, and Smoke leaves the origin alone.
    EXPECT_EQ(plain.origin, (Vector3<int32_t>{1, 2, 2003}));
    EXPECT_EQ(plain.velocity, (Vector3<int16_t>{1, 6, 3}));
    EXPECT_EQ(disperse.origin, (Vector3<int32_t>{1, 2, 2003}));
    EXPECT_EQ(disperse.velocity, (Vector3<int16_t>{1, 2, 3}));
    EXPECT_EQ(smoke.origin, (Vector3<int32_t>{0, 0, 2000}));
    // Alive while the last particle's age is below the lifetime.
    std::vector<bool> alive;
    // The last particle stands at -1 after the update above, so these five take it from 0 to 4.
    // The first one passes the lifetime of 4 earlier without ending the group.
    for (int i = 0; i < 5; ++i) alive.push_back(run.update(plain).value());
    EXPECT_EQ(alive, (std::vector<bool>{true, true, true, true, false}));  // ages 0 to 4
    Sprites empty = Sprites::create(1, {}, 0, 5);
    // With no last particle to ask, the lifetime alone decides: 5 ends the group, -1 keeps it.
    EXPECT_FALSE(run.update(empty).value());
    empty.lifetime = -1;
    EXPECT_TRUE(run.update(empty).value());
}

// Every motion at one age: offset (40, -9, 24) at g = 6 of 32, colour
// (100, 90, 80), fade (6, -2, 3), size (64, 32) to (192, 96), spin 7,
// drift 11, bias 5, velocity y -3; t = 768, base colour (136, 78, 98), base
// size (88, 44), H = 36.
TEST(Morvek2Sprites, MotionTable) {
    // The expected values follow from t = 6 * 4096 / 32 = 768: the width is 64 + 128 * 768 / 4096
    // = 88 and Plain's red is 100 + 6 * 6 = 136. Rotation is spin times g for Plain, 42, but drift
    // times g for Smoke, Disperse and Burst, 66. Pulse takes H for red and adds the green and blue
    // fades to it, giving 34 and 39.
    struct Case {
        const char* name;
        Motion motion;
        int16_t g;
        Vector3<int16_t> offset;
        std::array<uint8_t, 3> colour;
        std::array<int16_t, 2> size;
        int32_t depth_offset;
        int32_t rotation;
        // The stored y can differ from the drawn one, because Smoke and Burst change it after the
        // drawing is made: Smoke draws at -9 and keeps -6.
        int16_t stored_y;
        size_t frame;  // after the update, of two
    };
    const Case cases[] = {
        {"Plain", motion::Plain{}, 6, {40, -9, 24}, {136, 78, 98}, {88, 44}, 5, 42 * 4096, -9, 1},
        {"Dust", motion::Dust{{50}}, 6, {70, -9, 42}, {136, 136, 136}, {59, 59}, 0, 0, -9, 0},
        {"Smoke", motion::Smoke{}, 6, {60, -9, 36}, {118, 118, 118}, {88, 44}, 5, 66 * 4096, -6, 1},
        {"Disperse", motion::Disperse{}, 6, {60, -14, 36}, {118, 108, 98}, {88, 44}, 5, 66 * 4096, -9, 1},
        {"Burst", motion::Burst{}, 6, {220, -9, 132}, {136, 136, 136}, {88, 44}, 5, 66 * 4096, -6, 1},
        // In the first eighth the size pops from the end size: t = 256.
        {"Burst early", motion::Burst{}, 2, {180, -9, 108}, {112, 112, 112}, {128, 64}, 5, 22 * 4096, -10, 1},
        {"Pulse", motion::Pulse{}, 6, {40, -9, 24}, {36, 34, 39}, {88, 44}, -16, 0, -9, 1},
        {"Gas", motion::Gas{}, 6, {60, -9, 36}, {136, 128, 128}, {88, 44}, 5, 777, -9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Updates run;
        // The marker 777 shows which motions write the slot. Gas leaves it and draws with it,
        // while Dust and Pulse overwrite it with 0.
        run.rotations.assign(10, 777);
        Sprites s = Sprites::create(9, {0, 0, 4000}, 1, 32);
        // Two frames with the same image let the frame index advance without changing the image or
        // the rotation slot.
        s.frames = {Frame{9, 0}, Frame{9, 0}};
        s.motion = c.motion;
        s.colour = {100, 90, 80};
        s.fade = {6, -2, 3};
        s.size = {{{64, 32}, {192, 96}}};
        s.spin = 7;
        s.drift = 11;
        s.depth_bias = 5;
        s.velocity = {0, -3, 0};
        s.particles[0].offset = {40, -9, 24};
        // The update ages the particle before using the age, so it starts one below g.
        s.particles[0].age = int16_t(c.g - 1);
        ASSERT_TRUE(run.update(s).ok());
        ASSERT_EQ(run.frame.sprites.size(), 1u);
        const Drawing& d = run.frame.sprites[0];
        // The group velocity of -3 does not appear here: a drawing uses the origin as it was
        // before the group moved.
        const Vector3<int32_t> at{c.offset.x, c.offset.y, 4000 + c.offset.z};
        EXPECT_EQ(d.position, at);
        EXPECT_EQ(d.colour, c.colour);
        EXPECT_EQ(d.size, c.size);
        EXPECT_EQ(d.depth, depth_at(at, c.depth_offset));
        EXPECT_EQ(d.rotation, c.rotation);
        EXPECT_EQ(run.rotations[9], c.rotation);
        EXPECT_EQ(s.particles[0].offset.y, c.stored_y);
        EXPECT_EQ(s.particles[0].frame, c.frame);
    }
}

TEST(Morvek2Sprites, GroupFollowsItsNode) {
    Updates run;
    Sprites s = Sprites::create(3, {100, 0, 0}, 1, 8);
    // With a node set, the origin is local to that node and goes through its rotation as well as
    // its position.
    s.node = 1;
    ASSERT_TRUE(run.update(s).value());
    ASSERT_EQ(run.frame.sprites.size(), 1u);
    // Local x turns to world -z.
    const Vector3<int32_t> at{morvek_test::kEffectsNodeAt.x, 0, morvek_test::kEffectsNodeAt.z - 100};
    EXPECT_EQ(run.frame.sprites[0].position, at);
    EXPECT_EQ(run.frame.sprites[0].depth, depth_at(at, 0));
}

TEST(Morvek2Sprites, MissingNodeGivesTheScenesMessage) {
    Updates run;
    Sprites s = Sprites::create(3, {0, 0, 2000}, 2, 8);
    s.node = 5;
    const auto r = run.update(s);
    // The scene's own error is passed on unchanged, and it comes before any particle is aged or
    // drawn.
    EXPECT_EQ(r.error(), run.scene.world(5).error());
    EXPECT_FALSE(r.error().empty());
    EXPECT_EQ(ages(s), (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(run.frame.sprites.size(), 0u);
}

}  // namespace
}  // namespace morvek_core::morvek2::effects::sprites
