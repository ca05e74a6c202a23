/*
 * Throws a status cloud from one of the hero's joints and checks what the world gains: a scene
 * model, an item entry naming it and a collision slot under the model's index. The joint's frame
 * is fixed first, so the cloud's position can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <variant>

#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world::controls {
namespace {

using math::Vector3;
using morvek_test::ControlRecord;
using morvek_test::ControlWorld;
using morvek_test::kControlHeroSlot;

TEST(Morvek2StatusCloud, ThrowReleasesACloudAtTheJointsTransformedCentre) {
    ControlWorld w = ControlWorld::create();
    const rig::Rig& rig = w.world.instances[kControlHeroSlot].rig;
    ASSERT_GT(rig.joints.size(), 3u);
    // The joint turned a quarter about y and moved: local x goes to -z.
    scene::Model& joint = w.world.scene.models[rig.joints[3]];
    // Without a parent the local frame is the world frame, so no other joint's motion enters the
    // sum.
    joint.parent.reset();
    math::Matrix frame;
    frame.rotation = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
    frame.translation = {1000, -800, 2000};
    joint.set_local(frame);

    ControlRecord sink;
    auto driver = Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
    const size_t models = w.world.scene.models.size();
    // x 65636 is 100 once cut to 16 bits.
    const event::Throw thrown{3, {65636, -50, 0}, {0, 0, 4096}};
    const auto status = driver.context.emit(w.actor(kControlHeroSlot), thrown, w.world.random);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_TRUE(sink.calls.empty());

    ASSERT_EQ(w.world.items.entries.size(), 1u);
    const morvek2::items::Entry& entry = w.world.items.entries[0];
    EXPECT_EQ(entry.model, models);
    // With 4096 as 1, local x 100 becomes z -100: 2000 - 100 = 1900, and y is -800 - 50 = -850.
    // The thrown direction is stored unturned.
    const Vector3<int32_t> at{1000, -850, 1900};
    EXPECT_EQ(entry.state, morvek2::items::State{(morvek2::items::cloud::Cloud{kControlHeroSlot, at, {0, 0, 4096}, 0})});
    EXPECT_EQ(w.world.scene.models[models].local.translation, at);
    const collision::Slot* slot = w.world.collision.get(models);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->flags, 0x5012);
    EXPECT_EQ(slot->owner, kControlHeroSlot);

    // A bone past the rig's joints.
    const event::Throw past{rig.joints.size(), {}, {}};
    // `joints.size()` is one past the last joint, and the refusal leaves the item list as it was.
    EXPECT_EQ(driver.context.emit(w.actor(kControlHeroSlot), past, w.world.random).error(),
              "Missing Morvek 2 status-cloud joint");
    EXPECT_EQ(w.world.items.entries.size(), 1u);
}

}  // namespace
}  // namespace morvek_core::morvek2::world::controls
