/*
 * Binds an actor's rig into a scene and checks the tree it makes, the position found for the root
 * joint and the refusal of indices that lead nowhere. Bind adds a root model for the actor and
 * joint models beneath it; a motion then publishes its pose into those joints, and root_position
 * combines the two. The rig refers to models by index, so it has meaning only together with the
 * scene it was bound in.
 */
#include "core/morvek2/rig.h"

#include <gtest/gtest.h>

#include "core/morvek2/actor.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::rig {
namespace {

using Translation = math::Vector3<int32_t>;

TEST(Morvek2Rig, BindsUnderTheSceneRootAndFindsTheRootJoint) {
    const auto resources = morvek_test::morvek2_resources();
    const auto& m = resources.math;
    actor::Actor a = actor::Actor::with_definition(morvek_test::kHumanoid, morvek_test::kHumanoid,
                                                   morvek_test::humanoid_parts(), resources)
                         .value();
    a.position = {1000, -200, 3000};
    a.rotation = {0, 1024, 0};  // a quarter turn: x' = z, z' = -x
    scene::Scene scene;
    scene.add(0, math::Matrix{});  // something bound before the actor

    const Rig rig = Rig::bind(a, scene, m);
    // A scene starts with its own root as model 0 and the extra model takes 1, so the actor's root
    // is 2 and its joints follow from 3.
    EXPECT_EQ(rig.root, 2u);
    ASSERT_EQ(rig.joints.size(), morvek_test::kHumanoidJoints);
    EXPECT_EQ(rig.joints.front(), 3u);
    EXPECT_EQ(scene.models[rig.root].parent, std::optional<size_t>(0));
    EXPECT_EQ(scene.models[rig.joints[0]].parent, std::optional<size_t>(rig.root));
    EXPECT_EQ(scene.models[rig.joints[1]].parent, std::optional<size_t>(rig.joints[0]));
    EXPECT_EQ(scene.models[rig.root].local.translation, (Translation{1000, -200, 3000}));
    EXPECT_EQ(scene.models[rig.root].world, math::Matrix{});
    for (const auto& slot : rig.attachments) EXPECT_EQ(slot, std::nullopt);

    // The order matters: select chooses the clip, advance makes the pose from it, and publish
    // writes that pose into the joint models which root_position depends on.
    ASSERT_TRUE(a.motion.select(morvek_test::kStill, a.definition_kind(), resources.registry, *resources.clips).ok());
    ASSERT_TRUE(a.motion.advance(*resources.clips, m.tables().motion_basis, true).ok());
    ASSERT_TRUE(a.motion.publish(scene, rig.joints, rig.joints.size(), m).ok());
    // The still clip puts the root joint at (10, -60, 20) in the body; turned
    // a quarter, that is (20, -60, -10) from the actor's position.
    auto at = rig.root_position(a, scene);
    ASSERT_TRUE(at.ok()) << at.error();
    EXPECT_EQ(*at, (Translation{1020, -260, 2990}));

    // The call writes the position it is given into the root node.
    a.position = {0, 0, 0};
    // Only the position is now zero. The quarter turn remains, so the result is the joint's turned
    // offset alone.
    EXPECT_EQ(*rig.root_position(a, scene), (Translation{20, -60, -10}));
}

TEST(Morvek2Rig, RefusesWhatItCannotReach) {
    const auto resources = morvek_test::morvek2_resources();
    const actor::Actor a = actor::Actor::with_definition(morvek_test::kHumanoid, morvek_test::kHumanoid,
                                                         morvek_test::humanoid_parts(), resources)
                               .value();
    scene::Scene scene;
    const Rig bound = Rig::bind(a, scene, resources.math);
    EXPECT_TRUE(bound.check(scene).ok());

    Rig empty = bound;
    empty.joints.clear();
    EXPECT_EQ(empty.root_position(a, scene).error(), "Missing Morvek 2 root joint");

    // The size is the smallest index out of range. Each copy gets one bad index, so root, joints
    // and attachments are shown to be checked separately.
    const size_t outside = scene.models.size();
    Rig root = bound, joint = bound, slot = bound;
    root.root = outside;
    joint.joints[7] = outside;
    slot.attachments[3] = outside;
    for (const Rig* broken : {&root, &joint, &slot}) EXPECT_EQ(broken->check(scene).error(), "Invalid Morvek 2 rig");
    EXPECT_EQ(root.root_position(a, scene).error(), "Missing coordinate");
}

}  // namespace
}  // namespace morvek_core::morvek2::rig
