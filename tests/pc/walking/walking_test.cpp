/*
 * Checks that turning walking on finds the ninja's walk clip in the disc's character rows and
 * installs it in a game, and that turning it off removes it. A counter of asset reads shows when
 * the disc is touched. Kits with rows or clips taken out show which registration each hero needs
 * and that a failure leaves the game without walking.
 */
#include "pc/walking/walking.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/game/game.h"
#include "tests/support/mission_kit.h"

namespace {

namespace walking = morvek_pc::walking;
using morvek_core::game::Game;
using morvek_test::CountedKit;
using morvek_test::MissionKit;

// Both directions can be repeated without harm. Only the first switch on reads assets; a second
// finds the clip installed, and switching off needs no read.
TEST(WalkingConfigure, OnInstallsTheNinjasClipOnceAndOffRemovesIt) {
    const CountedKit& kit = CountedKit::shared();
    Game game = MissionKit::shared();
    ASSERT_FALSE(game.walking);
    uint64_t reads = kit.reads();
    ASSERT_TRUE(walking::configure(game, kit.assets(), true).ok());
    EXPECT_GT(kit.reads(), reads);
    ASSERT_TRUE(game.walking);
    EXPECT_EQ(game.assets.motions->at(game.walking->clip).id, morvek_test::kNinjaWalkClip);
    reads = kit.reads();
    ASSERT_TRUE(walking::configure(game, kit.assets(), true).ok());
    EXPECT_EQ(kit.reads(), reads);
    ASSERT_TRUE(walking::configure(game, kit.assets(), false).ok());
    EXPECT_FALSE(game.walking);
    EXPECT_EQ(kit.reads(), reads);
    ASSERT_TRUE(walking::configure(game, kit.assets(), false).ok());
}

TEST(WalkingConfigure, TheSecondHeroWalksWithModel34) {
    auto made = MissionKit().game(1, 1);
    ASSERT_TRUE(made.ok()) << made.error();
    Game game = std::move(made).value();
    MissionKit kit;
    // Row 32 gone: only model 34 can give the second hero its clip.
    std::erase_if(kit.disc.characters, [](const auto& c) { return c.kind == morvek_test::kWalkingNinjaKind; });
    const auto assets = kit.game_assets();
    ASSERT_TRUE(assets.ok()) << assets.error();
    ASSERT_TRUE(walking::configure(game, *assets, true).ok());
    EXPECT_EQ(game.assets.motions->at(game.walking->clip).id, morvek_test::kNinjaWalkClip);
    // The first hero depends on the erased row, so the same assets that serve the second hero must
    // fail here.
    Game first = MissionKit::shared();
    EXPECT_EQ(walking::configure(first, *assets, true).error(), "Missing ninja walking registration");
    EXPECT_FALSE(first.walking);
}

// The two messages tell the failing step apart: a row without motions, or a row whose clip is in
// no motion list. The clip is therefore erased from every list.
TEST(WalkingConfigure, AMissingRegistrationOrClipInstallsNothing) {
    MissionKit no_registration;
    for (auto& row : no_registration.disc.characters)
        if (row.kind == morvek_test::kWalkingNinjaKind) row.motions.clear();
    MissionKit no_clip;
    for (auto& [name, clips] : no_clip.disc.motions)
        std::erase_if(clips, [](const auto& c) { return c.id == morvek_test::kNinjaWalkClip; });
    for (const auto& [kit, message] : {std::pair{&no_registration, "Missing ninja walking registration"},
                                       std::pair{&no_clip, "Missing ninja walking animation"}}) {
        const auto assets = kit->game_assets();
        ASSERT_TRUE(assets.ok()) << assets.error();
        Game game = MissionKit::shared();
        EXPECT_EQ(walking::configure(game, *assets, true).error(), message);
        EXPECT_FALSE(game.walking);
    }
}

}  // namespace
