/*
 * Checks how the world drives its camera, places an actor's root model and picks the actor a head
 * turns to. The camera tests copy the world, advance the copy's camera by hand with the target and
 * context the update should build, and then compare it with the result of update_camera. The copy
 * has to be made before the update, because both sides must start from the same camera and random
 * state. The remaining tests set up one actor and check the published root or the chosen target
 * directly.
 */
#include <gtest/gtest.h>

#include "core/morvek2/camera.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

using morvek_test::activation_world;
using morvek_test::ControlWorld;
using V = math::Vector3<int32_t>;

constexpr int16_t kFramedByRoot = 2336 + 5;  // within 2,336 to 2,351

// Gathers the inputs the world's own update is expected to use, so a camera advanced by hand
// differs from it only if the update chose a different target or starting state.
camera::Context context_of(ControlWorld& w) {
    return {w.world.stage_collision, w.world.cursor,      w.tables().math,
            w.assets.camera_tables,  w.assets.hero,        w.world.sequence};
}

TEST(Morvek2WorldCamera, SubjectAndPartnerMustExist) {
    ControlWorld w = activation_world({});
    w.world.controls.camera_actor = 9;
    Status s = w.world.update_camera(w.assets, false);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "Missing Morvek 2 camera actor");

    w.world.controls.camera_actor = 0;
    actor::Actor& hero = w.world.agents[0].actor;
    hero.motion.action = kFramedByRoot;
    // This world has agents 0 to 2, so 3 is the first slot that names nobody. It matters only
    // while a framed motion plays: at action 2352, one past the range, the same bad target goes
    // unnoticed.
    hero.target = 3;
    s = w.world.update_camera(w.assets, false);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "Missing Morvek 2 camera target");

    // Outside the framed motions the partner is not looked at.
    hero.motion.action = 2352;
    EXPECT_TRUE(w.world.update_camera(w.assets, false).ok());
}

TEST(Morvek2WorldCamera, ResetCutsToTheSubjectBeforeItMoves) {
    ControlWorld w = activation_world({});
    w.world.agents[0].actor.position = {1500, -40, -700};
    w.world.camera.eye = {90000, -9000, 90000};
    w.world.camera.look = {1, 2, 3};
    w.world.camera.mode = camera::kModeHurt;
    w.world.camera.roll = 300;
    w.world.camera.snap = false;
    w.world.camera.underwater = true;

    // Copied after the camera has been disturbed and before the update, so both sides share the
    // same stale values and random state.
    ControlWorld expected = w;
    camera::Camera& c = expected.world.camera;
    c.mode = camera::kModeFollow;
    c.roll = 0;
    c.snap = true;
    c.underwater = false;
    c.eye = {1500, -40, -700};
    // The look starts at x 0 rather than at the subject's 1500, while y and z are the subject's.
    // The eye starts exactly on the subject.
    c.look = {0, -40, -700};
    ASSERT_TRUE(c.advance(camera::Target::of(expected.world.agents[0].actor), context_of(expected),
                          expected.world.random)
                    .ok());

    ASSERT_TRUE(w.world.update_camera(w.assets, true).ok());
    EXPECT_EQ(w.world.camera, c);
    // Equal random state shows that the reset update drew as many numbers as the single advance
    // made by hand.
    EXPECT_EQ(w.world.random, expected.world.random);

    // Without the reset the camera moves on from where it was.
    ControlWorld moved = activation_world({});
    moved.world.camera.eye = {90000, -9000, 90000};
    ASSERT_TRUE(moved.world.update_camera(moved.assets, false).ok());
    EXPECT_NE(moved.world.camera.eye, w.world.camera.eye);
}

TEST(Morvek2WorldCamera, FramedMotionsFollowTheRootJoints) {
    ControlWorld w = activation_world({{300, 0, -400}});
    actor::Actor& hero = w.world.agents[0].actor;
    hero.motion.action = kFramedByRoot;
    // The world was built with one extra actor, which takes slot 3, so here the partner exists.
    hero.target = 3;
    w.world.agents[3].actor.rotation = {0, 1024, 0};

    ControlWorld expected = w;
    camera::Target target = camera::Target::of(expected.world.agents[0].actor);
    target.focus = expected.world.instances[0].rig.root_position(expected.world.agents[0].actor,
                                                                  expected.world.scene).value();
    const V partner = expected.world.instances[3].rig.root_position(expected.world.agents[3].actor,
                                                                     expected.world.scene).value();
    // The partner's place comes from its root joint, but its rotation is the actor's own.
    target.partner = camera::Pose{partner, {0, 1024, 0}};
    ASSERT_TRUE(expected.world.camera.advance(target, context_of(expected), expected.world.random).ok());

    ASSERT_TRUE(w.world.update_camera(w.assets, false).ok());
    EXPECT_EQ(w.world.camera, expected.world.camera);
}

TEST(Morvek2WorldPublish, WritesTheRootAndKeepsTheMotionMask) {
    ControlWorld w = activation_world({});
    actor::Actor& hero = w.world.agents[0].actor;
    hero.position = {120, -30, 450};
    hero.rotation = {0, 700, 0};
    hero.death = dismemberment::Death{};
    hero.death->part = game::dismemberment::Part{};
    hero.death->part->index = 4;
    // Taken before publishing with a lost part on record. Publishing such an actor must not leave
    // its motion mask changed.
    const uint32_t mask = hero.motion.mask;
    ASSERT_TRUE(w.world.publish(0, w.assets).ok());
    const scene::Model& root = w.world.scene.models[w.world.instances[0].rig.root];
    EXPECT_EQ(root.local.translation, (V{120, -30, 450}));
    EXPECT_EQ(root.local.rotation, w.tables().math.rotate_yxz({0, 700, 0}));
    EXPECT_EQ(root.tick, 0u);
    EXPECT_EQ(hero.motion.mask, mask);

    EXPECT_EQ(w.world.publish(7, w.assets).error(), "Missing Morvek 2 actor");
}

TEST(Morvek2WorldHead, TargetOnlyWhileFighting) {
    struct Case {
        const char* name;
        uint32_t flags;
        actor::State state;
        std::optional<size_t> target;
        std::optional<size_t> expected;
    };
    // Bit 1 must be set with bits 0 and 0x800 clear, while 0x40 and 0x100000 do not matter. The
    // state must be Ready or Attack, and the target must be an existing slot.
    const Case cases[] = {
        {"ready, bit 1 alone", 0x2, actor::State::Ready, 1, 1},
        {"attacking, other bits ignored", 0x2 | 0x40 | 0x100000, actor::State::Attack, 2, 2},
        {"bit 1 with bit 0", 0x3, actor::State::Ready, 1, std::nullopt},
        {"bit 1 with a status bit", 0x2 | 0x800, actor::State::Ready, 1, std::nullopt},
        {"bit 1 clear", 0x0, actor::State::Ready, 1, std::nullopt},
        {"walking", 0x2, actor::State::Normal, 1, std::nullopt},
        {"hurt", 0x2, actor::State::Hurt, 1, std::nullopt},
        {"no target", 0x2, actor::State::Ready, std::nullopt, std::nullopt},
        {"target outside the actors", 0x2, actor::State::Ready, 3, std::nullopt},
    };
    ControlWorld w = activation_world({});
    for (const Case& c : cases) {
        actor::Actor& a = w.world.agents[0].actor;
        a.flags = c.flags;
        a.state = c.state;
        a.target = c.target;
        EXPECT_EQ(World::head_target(w.world.agents, 0), c.expected) << c.name;
    }
    // An actor slot outside the list has no target either, instead of being read out of range.
    EXPECT_EQ(World::head_target(w.world.agents, 3), std::nullopt);
}

}  // namespace
}  // namespace morvek_core::morvek2::world
