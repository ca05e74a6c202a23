// The second game's native campaign playback for the campaign tests, built
// in code over the shared session disc (tests/support/morvek2_world.h).
#pragma once

#include <cstdint>
#include <filesystem>

#include "pc/morvek2/native/campaign/playback.h"
#include "pc/randomizer/generate.h"

// ---- Randomizer runs: a playback in gameplay with its native catalog -------
//
//     Playback p = randomizer_playback();
//     ASSERT_TRUE(p.start_planned(seed_run(), mission_plan(kPlanMission)).ok());

namespace morvek_test {

// Catalog keys of the session disc: the first hero's mission 0 (sequence
// 100), the third hero's mission 0, a key past the last mission, and the
// main-game stage 5 of the catalog's stage records.
inline constexpr uint32_t kPlanMission = 0;
inline constexpr uint32_t kPlanThirdHero = 22;
inline constexpr uint32_t kPlanNoHero = 33;
inline constexpr uint32_t kPlanStage = 105;
// The playback's own position: the first hero on sequence 100, difficulty 2.
inline constexpr uint8_t kCampaignDifficulty = 2;
inline constexpr uint32_t kCampaignSeed = 7;

// The path of a main-game disc image written once per test program
// (tests/support/dravel_disc.h).
const std::filesystem::path& dravel_disc_path();
// The native catalog of the session disc: its campaign table, three
// entries (the area's guard, and its captain twice, with their bodies in
// the library), two main-game stage records (0 "Dojo", 5 "Castle") and
// dravel_disc_path().
morvek_pc::morvek2::native::randomizer::Resources campaign_catalog();
// A playback loaded in gameplay on the first hero's sequence 100
// (difficulty 2, seed 7, a loadout of one hook), then given origin Menu,
// no loadout and campaign_catalog(); no randomizer run.
morvek_pc::morvek2::native::campaign::Playback randomizer_playback();
// A seed document of the second game with rules that replace nothing.
morvek_pc::randomizer::generate::Run seed_run(uint32_t round = 3);
// A round of the mission: hero 0, difficulty index 1, seed 9, a loadout of
// 21 entries (the hook, 255 shuriken, 3 grenades), no health.
morvek_pc::randomizer::generate::Plan mission_plan(uint32_t mission);

}  // namespace morvek_test
