// A first-game stage hosted by the native campaign: the playback plays the
// stage's own campaign from its first area.
#include "pc/morvek2/native/campaign/playback.h"

#include <gtest/gtest.h>

#include <variant>

#include "assets/codec.h"
#include "core/morvek2/items/inventory.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::campaign::dravel_host {
namespace {

constexpr uint8_t kDifficulty = 2;
constexpr uint32_t kSeed = 11;
constexpr uint16_t kWaterDepth = 3000;

const morvek_test::HostStageDisc& stage_disc() {
    static const morvek_test::HostStageDisc disc = morvek_test::HostStageDisc::create(0, morvek_test::kStageVoicedKinds);
    return disc;
}

Result<Playback> host(std::optional<Loadout> loadout, uint8_t difficulty = kDifficulty) {
    return Playback::dravel_stage(stage_disc().input(), morvek_test::kit_stage_source(), 0, difficulty, kSeed, loadout,
                            kWaterDepth);
}

TEST(Morvek2DravelHost, WithALoadoutTheStagesOwnSessionStartsAtOnce) {
    Loadout loadout{};
    loadout[0] = 3;
    loadout[4] = 2;
    loadout[19] = 1;  // the armour
    auto built = host(loadout);
    ASSERT_TRUE(built.ok()) << built.error();
    const Playback& p = built.value();
    const auto* gameplay = std::get_if<content::Gameplay>(&p.content.value);
    ASSERT_TRUE(gameplay);
    EXPECT_EQ(p.generation, 1u);
    EXPECT_TRUE(p.dravel);
    EXPECT_FALSE(p.save);
    EXPECT_EQ(p.loadout, loadout);
    EXPECT_EQ(p.water_depth, kWaterDepth);
    EXPECT_EQ(p.origin, Origin::Sequence);
    EXPECT_EQ(p.campaign, gameplay->session.assets.campaign);
    // The run stands at the stage's first sequence; count 0 stays chosen,
    // the armour is a flag.
    EXPECT_EQ(p.run.sequence, 0u);
    EXPECT_EQ(p.run.carry.inventory[0], 255);
    EXPECT_EQ(p.run.carry.inventory[4], 2);
    EXPECT_EQ(p.run.carry.inventory[19], 0);
    EXPECT_TRUE(p.run.carry.alternate);
    // The session is the one the source builds for that start, with the
    // run's carry restored into it.
    morvek_core::morvek2::world::Start start;
    Loadout counts = loadout;
    counts[0] = 255;
    counts[19] = 0;
    start.inventory = morvek_core::morvek2::inventory::Inventory::from_amounts(counts);
    start.seed = kSeed;
    start.difficulty = kDifficulty;
    Session expected = morvek_test::kit_stage_source().session(stage_disc().input(), start, true, kWaterDepth).value();
    ASSERT_TRUE(p.run.restore_area(expected.world, expected.assets, true).ok());
    EXPECT_EQ(morvek_assets::codec::encode(gameplay->session.world), morvek_assets::codec::encode(expected.world));
    ASSERT_TRUE(gameplay->session.director);
    // A hosted stage counts the director's updates.
    EXPECT_EQ(p.content.tick(), gameplay->session.director->director.game.tick);
}

TEST(Morvek2DravelHost, WithoutALoadoutTheFirstAreaIsLoadedThroughTheCampaign) {
    auto built = host(std::nullopt);
    ASSERT_TRUE(built.ok()) << built.error();
    const Playback& p = built.value();
    // The first area asks for a starting inventory: the equipment screen of
    // its sequence comes first.
    EXPECT_EQ(p.run.carry.inventory[0], 0);
    EXPECT_FALSE(p.loadout);
    EXPECT_GT(p.generation, 1u);
    const auto* screen = std::get_if<content::Equipment>(&p.content.value);
    ASSERT_TRUE(screen) << int(p.content.tag());
    EXPECT_EQ(screen->screen.area, 8);
}

TEST(Morvek2DravelHost, TheSessionsFailureIsReturned) {
    const auto built = host(Loadout{}, 9);
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error(), "Invalid Morvek 2 hero or difficulty");
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::campaign::dravel_host
