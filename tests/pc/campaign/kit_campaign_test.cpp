// The kit disc's mission 3 played through the campaign's updates, as the
// window plays it, to the screen its end leads to.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "pc/campaign/campaign.h"
#include "tests/support/mission_kit.h"
#include "tests/support/status_checks.h"

namespace morvek_pc::campaign {
namespace {

using morvek_assets::game::GameAssets;
using morvek_core::ai::Difficulty;
using morvek_test::MissionKit;
using morvek_test::ran;

// The kit's disc, as `kit_disc` writes it (`full_cast`) or with one guard
// a layout; opened once each.
const GameAssets& disc(bool full_cast) {
    static std::map<bool, GameAssets> opened;
    if (auto found = opened.find(full_cast); found != opened.end()) return found->second;
    const auto written = MissionKit(full_cast).dravel();
    auto made = written.open(written.files());
    EXPECT_TRUE(made.ok()) << made.error();
    return opened.emplace(full_cast, std::move(made).value()).first->second;
}

// Mission 3 started from the launcher's start row, nothing bought.
std::optional<Campaign> playing(bool full_cast, Difficulty difficulty) {
    session::Options options;
    options.mission = MissionKit::kMission;
    options.difficulty = difficulty;
    const GameAssets& assets = disc(full_cast);
    auto made = Campaign::create(options, assets, std::nullopt);
    EXPECT_TRUE(made.ok()) << made.error();
    if (!made.ok()) return std::nullopt;
    for (int i = 0; i < 2; ++i) {
        const auto acted = made->action(Command::Confirm, assets);
        EXPECT_TRUE(acted.ok()) << acted.error();
    }
    EXPECT_TRUE(on<screen::Playing>(*made));
    return std::move(made).value();
}

// The hero stands still at the start of the full cast's mission: the guards
// come and cut it down, the game-over screen follows within 3,000 updates,
// and no blow carries the hero off the drawn floor: a blow that throws it
// at a wall may carry it past the wall's face for one update, no farther.
TEST(KitCampaign, AnIdleHeroMeetsTheGameOverScreen) {
    for (const Difficulty difficulty : {Difficulty::Normal, Difficulty::Hard}) {
        SCOPED_TRACE(int(difficulty));
        auto campaign = playing(true, difficulty);
        ASSERT_TRUE(campaign);
        std::optional<uint64_t> over;
        int16_t lowest = campaign->game.player_actor().health;
        int past_wall = 0;  // updates in a row
        for (uint64_t update = 1; update <= 3000 && !over; ++update) {
            ASSERT_TRUE(ran(campaign->tick(0))) << update;
            if (on<screen::GameOver>(*campaign)) over = update;
            if (!on<screen::Playing>(*campaign) && !on<screen::DeathHold>(*campaign)) continue;
            const auto& hero = campaign->game.player_actor();
            lowest = std::min(lowest, hero.health);
            past_wall = morvek_test::on_drawn_floor(hero.position) ? 0 : past_wall + 1;
            ASSERT_LE(past_wall, 1) << "update " << update << " at " << hero.position.x << ", " << hero.position.z;
            ASSERT_TRUE(morvek_test::on_drawn_floor(hero.position, morvek_test::kThrownPastWall))
                << "update " << update << " at " << hero.position.x << ", " << hero.position.z;
        }
        EXPECT_TRUE(over) << "lowest health " << lowest << ", screen " << report_name(campaign->screen);
    }
}

// The hero runs from the start to the end area past the guard, and on the
// disc a player plays past all of them: the mission is won and the results
// screen shows its report, entered into the campaign's progress.
TEST(KitCampaign, ARunToTheEndAreaShowsTheResults) {
    for (const bool full_cast : {false, true}) {
        SCOPED_TRACE(full_cast);
        auto campaign = playing(full_cast, Difficulty::Normal);
        ASSERT_TRUE(campaign);
        std::optional<uint64_t> won;
        for (uint64_t update = 1; update <= 1500 && !won; ++update) {
            ASSERT_TRUE(on<screen::Playing>(*campaign)) << update << ": " << report_name(campaign->screen);
            ASSERT_TRUE(ran(campaign->tick(morvek_test::steer(campaign->game.player_actor(), morvek_test::kInEndArea))));
            if (on<screen::Results>(*campaign)) won = update;
        }
        ASSERT_TRUE(won) << "the hero stopped at " << campaign->game.player_actor().position.x << ", "
                         << campaign->game.player_actor().position.z;
        const auto& results = std::get<screen::Results>(campaign->screen);
        EXPECT_EQ(results.report.result.clock, campaign->game.clock);
        EXPECT_EQ(results.report.stored, results.report.result);
        EXPECT_EQ(campaign->progress.mission_progress[0], int16_t(MissionKit::kMission));
    }
}

}  // namespace
}  // namespace morvek_pc::campaign
