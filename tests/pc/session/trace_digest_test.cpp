#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "assets/sha256.h"
#include "pc/session/replay.h"
#include "tests/support/test_paths.h"
#include "tests/support/kit_replay.h"
#include "tests/support/mission_kit.h"

namespace morvek_pc::session {
namespace {

// The SHA-256 of the full-cast kit mission's trace over kKitTraceInputs.
// Every compiler and build of the game must give it; a change to the game
// logic (or to the kit) that changes the trace updates it in the same
// commit, after replaying under both compilers. The failure message prints
// the digest this build gives; from a shell, with the kit's profile beside
// the program (see tests/tools/kit_disc.cpp):
//     morvek-pc replay KIT/dravel.cue KIT/trace.txt --mission 3 | sha256sum
constexpr std::string_view kKitTraceDigest =
    "d5c8a449bf3cc6383a5d30f45ed95d76c2e3c83552fdcaf38e378c2cd74d4811";

TEST(KitTraceDigest, ThousandsOfUpdatesGiveTheRecordedTrace) {
    const auto assets = morvek_test::MissionKit(true).game_assets();
    ASSERT_TRUE(assets.ok()) << assets.error();
    morvek_test::TempDir dir;
    const auto input = dir / "trace.txt";
    std::ofstream(input, std::ios::binary) << morvek_test::kKitTraceInputs;
    Options options;
    options.mission = morvek_test::MissionKit::kMission;

    std::ostringstream trace;
    const auto game = replay(*assets, options, input, false, trace);
    ASSERT_TRUE(game.ok()) << game.error();
    const auto runs = parse_inputs(morvek_test::kKitTraceInputs);
    ASSERT_TRUE(runs.ok()) << runs.error();
    uint64_t updates = 0;
    for (const InputRun& run : *runs) updates += run.ticks;
    EXPECT_EQ(updates, 3000u);
    // A row for every update after the header, up to the one that decided
    // the mission.
    const std::string text = trace.str();
    EXPECT_EQ(uint64_t(std::count(text.begin(), text.end(), '\n')), game->tick + 1);
    if (game->tick < updates)
        EXPECT_NE(game->events.outcome, morvek_core::game::events::Outcome::Running) << "stopped at " << game->tick;
    else
        EXPECT_EQ(game->tick, updates);
    EXPECT_EQ(morvek_assets::sha256::hex_digest(text), kKitTraceDigest);
}

}  // namespace
}  // namespace morvek_pc::session
