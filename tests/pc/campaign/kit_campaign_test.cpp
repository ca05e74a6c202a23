// The kit disc's mission 3 played through the campaign's updates, as the
// window plays it, to the screen its end leads to.
#include <gtest/gtest.h>

#include <algorithm>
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

// The kit's missions 0 to 3 with the full cast or one guard a layout;
// opened once each.
const GameAssets& disc(bool full_cast) {
    static std::map<bool, GameAssets> opened;
    if (auto found = opened.find(full_cast); found != opened.end()) return found->second;
    const auto written = MissionKit(full_cast).dravel();
    auto made = written.open(written.files());
    EXPECT_TRUE(made.ok()) << made.error();
    return opened.emplace(full_cast, std::move(made).value()).first->second;
}

// A mission (the kit's mission 3 by default) started from the launcher's
// start row, nothing bought.
std::optional<Campaign> playing(const GameAssets& assets, Difficulty difficulty,
                                uint64_t mission = MissionKit::kMission, int16_t hero = 0) {
    session::Options options;
    options.mission = mission;
    options.character = hero;
    options.difficulty = difficulty;
    auto made = Campaign::create(options, assets, std::nullopt);
    EXPECT_TRUE(made.ok()) << made.error();
    if (!made.ok()) return std::nullopt;
    for (int i = 0; i < 2; ++i) {
        const auto acted = made->action(Command::Confirm, assets);
        EXPECT_TRUE(acted.ok()) << acted.error();
    }
    EXPECT_TRUE(on<screen::Playing>(*made)) << report_name(made->screen);
    return std::move(made).value();
}

// The hero stands still at the start of the full cast's mission: the guards
// come and cut it down, the game-over screen follows within 3,000 updates,
// and no blow carries the hero off the drawn floor: a blow that throws it
// at a wall may carry it past the wall's face for one update, no farther.
TEST(KitCampaign, AnIdleHeroMeetsTheGameOverScreen) {
    for (const Difficulty difficulty : {Difficulty::Normal, Difficulty::Hard}) {
        SCOPED_TRACE(int(difficulty));
        auto campaign = playing(disc(true), difficulty);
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
            EXPECT_LE(past_wall, 1) << "update " << update << " at " << hero.position.x << ", " << hero.position.z;
            ASSERT_TRUE(morvek_test::on_drawn_floor(hero.position, morvek_test::kThrownPastWall))
                << "update " << update << " at " << hero.position.x << ", " << hero.position.z;
        }
        EXPECT_TRUE(over) << "lowest health " << lowest << ", screen " << report_name(campaign->screen);
    }
}

// The full cast crowds the hero against the +x wall and cuts it down: the
// wall holds (the hero's centre never stays past its face) and the
// game-over screen follows. Turned on the spot on Hard, the crowd once
// carried the hero into the wall, where it stayed alive for good.
TEST(KitCampaign, AHeroCrowdedAgainstTheWallIsNeverInsideIt) {
    // A blow's slide, probed where the body was an update before while it
    // is fast, may carry it past the face for a few updates.
    constexpr int kSlidePastWall = 4;
    const morvek_core::math::Vector3<int32_t> at_wall{morvek_test::kKitSceneryX - 400, 0, -10000};
    struct Case {
        const char* name;
        Difficulty difficulty;
        bool walk;          // up to the wall, else Left
        uint64_t pressing;  // updates
    } cases[] = {
        {"walked to the wall", Difficulty::Normal, true, 400},
        {"walked to the wall on Hard", Difficulty::Hard, true, 400},
        {"turned on the spot", Difficulty::Normal, false, 30},
        {"turned on the spot on Hard", Difficulty::Hard, false, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto campaign = playing(disc(true), c.difficulty);
        ASSERT_TRUE(campaign);
        std::optional<uint64_t> over;
        int past_wall = 0;  // updates in a row
        int32_t nearest = 0;
        for (uint64_t update = 1; update <= 3000 && !over; ++update) {
            uint16_t pad = 0;
            if (update <= c.pressing) {
                const auto& hero = campaign->game.player_actor();
                pad = !c.walk ? uint16_t(0x8000)
                              : hero.position.x < at_wall.x ? morvek_test::steer(hero, at_wall) : uint16_t(0);
            }
            ASSERT_TRUE(ran(campaign->tick(pad))) << update;
            if (on<screen::GameOver>(*campaign)) over = update;
            if (!on<screen::Playing>(*campaign) && !on<screen::DeathHold>(*campaign)) continue;
            const auto& hero = campaign->game.player_actor();
            nearest = std::max(nearest, hero.position.x);
            past_wall = hero.position.x < morvek_test::kKitSceneryX + morvek_test::kTerrainCell ? 0 : past_wall + 1;
            ASSERT_LE(past_wall, kSlidePastWall) << "update " << update << " at " << hero.position.x << ", " << hero.position.y
                                    << ", " << hero.position.z << ", health " << hero.health;
        }
        EXPECT_TRUE(over) << "screen " << report_name(campaign->screen);
        EXPECT_GT(nearest, at_wall.x) << "the hero never came to the wall";
    }
}

// The hero runs from the start to the end area past the guard, and on the
// disc a player plays past all of them: the mission is won and the results
// screen shows its report, entered into the campaign's progress.
TEST(KitCampaign, ARunToTheEndAreaShowsTheResults) {
    for (const bool full_cast : {false, true}) {
        SCOPED_TRACE(full_cast);
        auto campaign = playing(disc(full_cast), Difficulty::Normal);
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

// The disc `kit_disc` writes: the full cast on every stage, opened once.
const GameAssets& kit_disc() {
    static const GameAssets opened = [] {
        MissionKit kit(true);
        kit.library = true;
        const auto written = kit.dravel();
        auto made = written.open(written.files());
        EXPECT_TRUE(made.ok()) << made.error();
        return std::move(made).value();
    }();
    return opened;
}

// The guards a mission starts with: the enemies that are not bosses.
int16_t guards(const morvek_core::game::Game& game) {
    int16_t count = 0;
    for (const size_t slot : game.roster.live)
        if (const auto* a = game.roster.get(slot); a && a->kind == morvek_test::kGuardKind && a->max_health >= 0)
            ++count;
    return count;
}

// Stages 2, 3 and 10 take bosses off their counts: every stage of the kit
// holds at least the bosses taken, so that the Results sheet counts the
// guards the stage holds and never a wrapped boss count.
TEST(KitCampaign, EveryStageCountsItsGuardsAfterTheBossesTaken) {
    for (uint64_t mission = 0; mission <= 10; ++mission)
        for (const int16_t hero : {0, 1}) {
            SCOPED_TRACE("mission " + std::to_string(mission) + " hero " + std::to_string(hero));
            auto campaign = playing(kit_disc(), Difficulty::Normal, mission, hero);
            ASSERT_TRUE(campaign);
            const auto& counts = campaign->game.statistics;
            EXPECT_GE(counts.bosses, 0);
            EXPECT_EQ(counts.enemies - counts.bosses, guards(campaign->game));
        }
}

// The last mission won by the run to the end area, nobody felled: its
// Results sheet counts every guard the stage holds.
TEST(KitCampaign, TheLastMissionsResultsCountItsGuards) {
    for (const int16_t hero : {0, 1}) {
        SCOPED_TRACE(hero);
        auto campaign = playing(kit_disc(), Difficulty::Normal, 10, hero);
        ASSERT_TRUE(campaign);
        const int16_t held = guards(campaign->game);
        ASSERT_EQ(held, int16_t(morvek_assets::stage::kLayoutSlots));
        bool won = false;
        for (uint64_t update = 1; update <= 1500 && !won; ++update) {
            ASSERT_TRUE(on<screen::Playing>(*campaign)) << update << ": " << report_name(campaign->screen);
            ASSERT_TRUE(ran(campaign->tick(morvek_test::steer(campaign->game.player_actor(), morvek_test::kInEndArea))));
            won = on<screen::Results>(*campaign);
        }
        ASSERT_TRUE(won) << "the hero stopped at " << campaign->game.player_actor().position.x << ", "
                         << campaign->game.player_actor().position.z;
        const auto& run = std::get<screen::Results>(campaign->screen).report.result;
        EXPECT_EQ(int32_t(run.enemies) - run.bosses, held);
        EXPECT_EQ(run.bosses, hero == 0 ? 0 : 1);
    }
}

}  // namespace
}  // namespace morvek_pc::campaign
