/*
 * Checks how game state is summarised for debugging, through two sources that answer the same
 * queries: a scene built over a running game, and a snapshot built by hand from stored values. The
 * first test edits the game's roster, then compares the scene's answers with the same fields read
 * directly. The second needs no game at all. The last sets a view in the game for one eye and
 * target pair at a time and reads position and angles back from it.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

#include "core/game/game.h"
#include "pc/debug/inspection.h"
#include "tests/support/mission_kit.h"

namespace morvek_pc::debug::inspection {
namespace {

using morvek_core::game::Game;
using morvek_test::MissionKit;

TEST(Inspection, ActorSummariesFollowTheRoster) {
    Game game = MissionKit::shared(true);
    game.roster.slots.emplace_back();  // an empty slot at the end
    auto& player = game.player_actor();
    player.position = {1200, -30, -4500};
    player.rotation[1] = 1024;
    player.health = 77;
    // The last live entry stands in for a second actor, so the suspended flag can be seen both
    // clear (the player) and set.
    const size_t guard = game.roster.live.back();
    game.roster.get_mut(guard)->attribute |= morvek_core::actor::kDormant;
    const GameScene scene(game);

    const auto summary = scene.actor(game.player);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->index, game.player);
    EXPECT_EQ(summary->serial, uint64_t(player.id));
    EXPECT_EQ(summary->position, (std::array<float, 3>{1200.0f, -30.0f, -4500.0f}));
    EXPECT_EQ(summary->height, game.assets.characters->at(player.definition).height());
    EXPECT_EQ(summary->facing, 1024);
    EXPECT_EQ(summary->kind, uint16_t(player.kind));
    EXPECT_EQ(summary->health, 77);
    EXPECT_FALSE(summary->suspended);
    EXPECT_TRUE(scene.actor(guard)->suspended);
    EXPECT_EQ(scene.player(), game.player);

    EXPECT_FALSE(scene.actor(game.roster.slots.size() - 1));  // empty
    EXPECT_FALSE(scene.actor(game.roster.slots.size()));      // past the roster
    // The largest size_t: a bounds check written as index + 1 <= size would wrap to 0 and let it
    // through.
    EXPECT_FALSE(scene.actor(size_t(-1)));

    // The list must keep the order of roster.live, not slot order, because entry k is compared
    // with live[k].
    const auto all = scene.actors();
    ASSERT_EQ(all.size(), game.roster.live.size());
    for (size_t k = 0; k < all.size(); ++k) EXPECT_EQ(all[k], *scene.actor(game.roster.live[k]));

    // A restored state's gameplay list may name an empty slot: left out.
    game.roster.live.insert(game.roster.live.begin() + 1, game.roster.slots.size() - 1);
    EXPECT_EQ(scene.actors(), all);
}

TEST(Inspection, SnapshotFindsTheFirstPresentEntry) {
    // a and b share index 4 and differ in serial and health, so the serial shows which one a
    // lookup returned.
    Actor a{.index = 4, .serial = 1, .health = 10};
    Actor b{.index = 4, .serial = 2, .health = 20};
    Actor p{.index = 0, .serial = 9};
    const Snapshot with{{p, a, b}, 0, std::nullopt};
    EXPECT_EQ(with.actor(4)->serial, 1u);
    EXPECT_FALSE(with.actor(5));
    EXPECT_FALSE(with.camera());
    EXPECT_EQ(with.player(), 0u);
    EXPECT_EQ(with.actors().size(), 3u);
}

TEST(Inspection, CameraSummaryFromTheView) {
    constexpr float kPi = std::numbers::pi_v<float>;
    // Yaw is measured from +z towards +x and pitch is positive upwards, both in radians. Third
    // case: the target is 6000 along x and 6000 along z from the eye, giving a yaw of pi/4.
    // Fourth: y grows by 4000 over 4000 of z, which is downward, giving -pi/4.
    const struct {
        morvek_core::math::Vector3<int32_t> eye, at;
        float yaw, pitch;
    } cases[] = {
        {{0, -1000, -5000}, {0, -1000, 0}, 0, 0},              // along +z
        {{8000, -500, 2000}, {0, -500, 2000}, -kPi / 2, 0},    // along -x
        {{-3000, 0, 0}, {3000, 0, 6000}, kPi / 4, 0},          // +x and +z
        {{0, -4000, 0}, {0, 0, 4000}, 0, -kPi / 4},            // down (y grows downward)
        {{100, 2000, 300}, {100, -1000, 3300}, 0, kPi / 4},   // up
    };
    Game game = MissionKit::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eye.x << " " << c.eye.y << " " << c.eye.z);
        auto cam = game.camera;
        ASSERT_TRUE(cam.set_view(c.eye, c.at, game.math).ok());
        // Only the view reaches the game; the camera changed here is a copy, so each case starts
        // from the same one.
        game.view = cam.view;
        const auto summary = GameScene(game).camera();
        ASSERT_TRUE(summary);
        EXPECT_NEAR(summary->position[0], float(c.eye.x), 8.0f);
        EXPECT_NEAR(summary->position[1], float(c.eye.y), 8.0f);
        EXPECT_NEAR(summary->position[2], float(c.eye.z), 8.0f);
        EXPECT_NEAR(summary->yaw, c.yaw, 0.01f);
        EXPECT_NEAR(summary->pitch, c.pitch, 0.01f);
        // Compared as bits, so the field of view must match exactly, with no rounding allowed, and
        // be the same for every view.
        EXPECT_EQ(std::bit_cast<uint32_t>(summary->fov), 0x422E694Au);
    }
}

}  // namespace
}  // namespace morvek_pc::debug::inspection
