/*
 * Steps two animated actors through a fixed schedule of clip selections and overlays, then
 * compares whole stages as encoded bytes. One test sets two equal runs side by side; the other
 * stores a run part way, decodes it and lets it go on to the length of an unbroken one. Both rely
 * on the schedule following from the update counter held in the stage, with no clock or random
 * source in the loop.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/rig.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::actor {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::Bytes;

// Two actors playing, blending and overlaying clips in one scene: the part
// of a world update that this module owns.
struct Stage {
    // rigs[i] belongs to actors[i]: create fills both lists in step and run indexes them together.
    std::vector<Actor> actors;
    std::vector<rig::Rig> rigs;
    scene::Scene scene;
    // Part of the stored state, since a restored stage that began again at 0 would replay the
    // schedule from its start.
    uint32_t update = 0;

    MORVEK_FIELDS(actors, rigs, scene, update)

    static Stage create(const Resources& resources) {
        Stage s;
        const std::array<int16_t, 2> kinds = {morvek_test::kHumanoid, 0};
        for (const int16_t kind : kinds) {
            Actor a =
                Actor::with_definition(kind, morvek_test::kHumanoid, morvek_test::humanoid_parts(), resources).value();
            a.position = {int32_t(kind) * 100, -50, 2000};
            a.rotation = {0, int16_t(kind * 300 + 100), 0};
            // Bound before the move below, after which a no longer holds the actor.
            s.rigs.push_back(rig::Rig::bind(a, s.scene, resources.math));
            s.actors.push_back(std::move(a));
        }
        return s;
    }

    // A failed ASSERT leaves this function but not the calling test. Runs of 100 and then 200
    // updates pass through the same phases as one of 300.
    void run(const Resources& resources, uint32_t updates) {
        constexpr std::array<int16_t, 4> kActions = {morvek_test::kWalk, morvek_test::kBlend, morvek_test::kStill,
                                                     morvek_test::kIdle};
        for (uint32_t end = update + updates; update < end; ++update) {
            for (size_t i = 0; i < actors.size(); ++i) {
                Actor& a = actors[i];
                // The offset keeps the actors out of step. Actor 0 selects kWalk and overlays at
                // update 0; actor 1 first selects at update 20, where phase 37 gives index 1,
                // kBlend, and first overlays at update 36.
                const uint32_t phase = update + uint32_t(i) * 17;
                if (phase % 37 == 0) {
                    ASSERT_TRUE(a.motion.select(kActions[(phase / 37) % 4], a.definition_kind(), resources.registry,
                                                *resources.clips)
                                    .ok());
                }
                if (phase % 53 == 0) {
                    ASSERT_TRUE(a.motion.overlay(morvek_test::kStill, 0x00F0, a.definition_kind(), resources.registry,
                                                 *resources.clips)
                                    .ok());
                }
                ASSERT_TRUE(a.motion.advance(*resources.clips, resources.math.tables().motion_basis, true).ok());
                ASSERT_TRUE(a.motion.publish(scene, rigs[i].joints, rigs[i].joints.size(), resources.math).ok());
                auto root = rigs[i].root_position(a, scene);
                ASSERT_TRUE(root.ok()) << root.error();
                // Feeds 0 to 3 units of the pose back into the state, so that a passing difference
                // in the root can leave a lasting one in the position.
                a.position.x += root->x & 3;
            }
            scene.finish_tick();
        }
    }
};

TEST(Morvek2Determinism, SameUpdatesGiveTheSameBytes) {
    const Resources resources = morvek_test::morvek2_resources();
    Stage first = Stage::create(resources), second = Stage::create(resources);
    first.run(resources, 300);
    second.run(resources, 300);
    EXPECT_EQ(codec::encode(first), codec::encode(second));
    EXPECT_NE(codec::encode(first), codec::encode(Stage::create(resources)));
}

TEST(Morvek2Determinism, RestoredStateContinuesAsTheUnbrokenRun) {
    const Resources resources = morvek_test::morvek2_resources();
    Stage unbroken = Stage::create(resources);
    unbroken.run(resources, 300);

    Stage saved = Stage::create(resources);
    // Stops between changes: actor 0 is at phase 100, having selected at 74 and due again at 111,
    // so clips must resume from their stored progress.
    saved.run(resources, 100);
    // The resources travel once, apart from the state that refers to them.
    const Bytes shared = codec::encode(resources);
    const Bytes state = codec::encode(saved);
    const Resources restored_resources = codec::decode<Resources>(shared).value();
    Stage restored = codec::decode<Stage>(state).value();
    for (size_t i = 0; i < restored.actors.size(); ++i) {
        ASSERT_TRUE(restored.actors[i].check(restored_resources).ok());
        ASSERT_TRUE(restored.rigs[i].check(restored.scene).ok());
    }
    restored.run(restored_resources, 200);
    EXPECT_EQ(codec::encode(restored), codec::encode(unbroken));
}

}  // namespace
}  // namespace morvek_core::morvek2::actor
