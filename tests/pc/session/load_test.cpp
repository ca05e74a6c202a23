/*
 * Builds games from the kit's assets through Options::load_equipped and Options::load, and checks
 * what the options, seed and equipment become in the finished game. load_equipped takes the
 * equipment by reference and changes it on success, so the tests look at the caller's record as
 * well as at the hero's inventory.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/game/game.h"
#include "pc/session/options.h"
#include "tests/support/mission_kit.h"

namespace morvek_pc::session {
namespace {

using morvek_test::MissionKit;

TEST(LoadEquipped, BuildsTheChosenMissionWithTheEquipment) {
    const MissionKit kit;
    const auto assets = kit.game_assets().value();
    Options options;
    options.mission = MissionKit::kMission;
    options.character = 1;
    options.layout = 2;
    options.difficulty = morvek_core::ai::Difficulty::Hard;
    Equipment equipment{};
    // Entry i holds i + 1, so no two entries are equal and a misplaced byte shows: index 18 must
    // come out as 19.
    for (size_t i = 0; i < kEquipmentBytes; ++i) equipment[i] = uint8_t(i + 1);
    equipment[kOutfitByte] = 0xFF;
    // The copy must be taken before the first load, which clears the outfit byte in equipment. The
    // second load then starts from the same 0xFF as the first.
    Equipment again = equipment;
    const auto game = options.load_equipped(assets, 77, equipment);
    ASSERT_TRUE(game.ok()) << game.error();
    EXPECT_EQ(game->assets.stage.index, morvek_test::kKitStage);
    EXPECT_EQ(game->player_actor().kind, 1);
    EXPECT_EQ(game->assets.layout, 1u);  // layouts are numbered from 1, stored from 0
    EXPECT_EQ(game->intelligence.difficulty, morvek_core::ai::Difficulty::Hard);
    // The outfit byte is cleared in the caller's record, and the hero gets
    // the record as it is then.
    EXPECT_EQ(equipment[kOutfitByte], 0);
    const auto& inventory = game->player_actor().inventory;
    EXPECT_TRUE(std::equal(equipment.begin(), equipment.end(), inventory.begin()));
    EXPECT_EQ(inventory[18], 19);
    EXPECT_EQ(inventory[19], 0);
    // Equal inputs give equal games.
    const auto same = options.load_equipped(assets, 77, again).value();
    EXPECT_TRUE(same == *game);
}

TEST(LoadEquipped, SelectsTheStageByItsMissionNumber) {
    const MissionKit kit;
    auto disc = kit.dravel();
    // The kit's stage carries mission 0, the training's another number.
    disc.stages.at(0).mission = 99;
    // With the numbers exchanged, a lookup by the stage's position would pick stage 0, and one by
    // its mission number picks the kit's stage.
    disc.stages.at(morvek_test::kKitStage).mission = 0;
    const auto assets = disc.open(disc.files()).value();
    Options options;
    options.mission = 0;
    Equipment equipment = kDefaultEquipment;
    const auto game = options.load_equipped(assets, 1, equipment);
    ASSERT_TRUE(game.ok()) << game.error();
    EXPECT_EQ(game->assets.stage.index, morvek_test::kKitStage);
}

// The outfit byte is set to a value other than zero first, so the last check can tell that a
// failed load leaves the caller's record as it was.
TEST(LoadEquipped, UnknownMissionBuildsNothing) {
    const auto assets = MissionKit().game_assets().value();
    Options options;
    options.mission = 11;
    Equipment equipment = kDefaultEquipment;
    equipment[kOutfitByte] = 0xFF;
    const auto game = options.load_equipped(assets, 1, equipment);
    ASSERT_FALSE(game.ok());
    EXPECT_EQ(game.error(), "Unknown campaign mission");
    EXPECT_EQ(equipment[kOutfitByte], 0xFF);
}

// The shorter load takes no seed or equipment, so both must come from the named defaults. The two
// literal bytes at the end also pin the contents of the default record.
TEST(LoadEquipped, LoadUsesSeedOneAndTheDefaultEquipment) {
    const MissionKit kit;
    const auto assets = kit.game_assets().value();
    Options options;
    options.mission = MissionKit::kMission;
    options.layout = 1;
    const auto game = options.load(assets);
    ASSERT_TRUE(game.ok()) << game.error();
    EXPECT_EQ(game->random.seed, kDefaultSeed);
    const auto& inventory = game->player_actor().inventory;
    EXPECT_TRUE(std::equal(kDefaultEquipment.begin(), kDefaultEquipment.end(), inventory.begin()));
    EXPECT_EQ(inventory[0], 0xFF);
    EXPECT_EQ(inventory[3], 0x02);
}

}  // namespace
}  // namespace morvek_pc::session
