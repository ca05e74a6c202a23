#include <gtest/gtest.h>

#include "assets/codec.h"
#include "core/game/game.h"
#include "tests/support/actor_world.h"
#include "tests/support/mission_kit.h"

namespace morvek_core::game {
namespace {

namespace codec = morvek_assets::codec;
namespace button = actor::button;
using morvek_test::MissionKit;

// The layout's guard woken as the activation wakes an actor.
size_t woken_guard(Game& game) {
    for (size_t id : game.roster.live) {
        actor::Actor& a = *game.roster.get_mut(id);
        if (id == game.player || a.kind != morvek_test::kGuardKind) continue;
        a.attribute &= uint16_t(~actor::kDormant);
        game.scene.models.at(a.models.front()).flags |= scene::kHasSlot;
        return id;
    }
    ADD_FAILURE() << "no guard";
    return game.player;
}

TEST(EnemyControl, TheGameRunsTheControllerForEveryActor) {
    Game game = MissionKit::shared();
    const size_t guard = woken_guard(game);
    // The kit's guards watch: the first update turns left.
    ASSERT_TRUE(game.step(button::kUp).ok());
    EXPECT_EQ(game.roster.get(guard)->pad.held, button::kLeft);
    // The player's pad is the user's.
    EXPECT_EQ(game.roster.get(game.player)->pad.held, button::kUp);

    // The watch's turn lasts 12 updates; a copy plays the same.
    Game copy = MissionKit::shared();
    (void)woken_guard(copy);
    ASSERT_TRUE(copy.step(button::kUp).ok());
    for (int i = 1; i < 256; ++i) {
        ASSERT_TRUE(game.step(0).ok());
        ASSERT_TRUE(copy.step(0).ok());
        if (i < 12) {
            EXPECT_EQ(game.roster.get(guard)->pad.held & (button::kLeft | button::kRight), button::kLeft) << i;
        }
    }
    EXPECT_EQ(codec::encode(game.roster), codec::encode(copy.roster));
    EXPECT_EQ(codec::encode(game.intelligence), codec::encode(copy.intelligence));
}

}  // namespace
}  // namespace morvek_core::game
