// The user's gameplay settings in the native campaign: the playback's own
// copies always, the running world's and session's rules in gameplay, the
// escalation reset on switching it on or off, and the profiles' start by
// mission and difficulty.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/randomizer/generate.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/settings/settings.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::campaign {
namespace {

using morvek_core::ai::escalation::Encounters;
using morvek_test::randomizer_playback;

// The reference points into the playback's content, so it is live but lasts only until
// `content.value` is replaced. `std::get` throws if the playback holds anything but gameplay.
morvek_core::morvek2::world::World& world_of(Playback& p) {
    return std::get<content::Gameplay>(p.content.value).session.world;
}

// Every actor's encounters away from a new actor's.
void count_encounters(morvek_core::morvek2::world::World& world) {
    // Each agent gets the same marker, so an agent that a reset skips can be told from one it
    // reached.
    for (auto& agent : world.agents) agent.actor.encounters = Encounters{.detections = 5, .ready = false};
}

// True only if each agent still holds the exact marker. A world reset in part fails both this
// check and `reset`, so neither outcome can hide a half-done reset.
bool counted(const morvek_core::morvek2::world::World& world) {
    for (const auto& agent : world.agents)
        if (agent.actor.encounters != Encounters{.detections = 5, .ready = false}) return false;
    return true;
}

// The counterpart of `counted`: each agent must equal a default-built `Encounters`. Both loops
// return true for a world with no agents.
bool reset(const morvek_core::morvek2::world::World& world) {
    for (const auto& agent : world.agents)
        if (agent.actor.encounters != Encounters{}) return false;
    return true;
}

// One playback goes through all the rows, so each row starts from the settings the row before it
// stored. Whether a reset is expected depends on that order; moving or inserting a row changes the
// answer for the next one.
TEST(Morvek2CampaignSettings, EscalationResetsOnlyWhenItSwitchesOnOrOffAndIsClamped) {
    Playback p = randomizer_playback();
    settings::Settings s;
    // Escalation starts switched on, which makes the first row, 20/100, a change between two on
    // values.
    s.damage_escalation = {.increment = 50, .maximum = 200};
    ASSERT_TRUE(p.configure(s).ok());
    // With no agents, `counted` and `reset` would both hold and the rows would prove nothing.
    ASSERT_FALSE(world_of(p).agents.empty());
    struct Case {
        uint16_t increment, maximum;
        bool resets;
        uint16_t stored_increment, stored_maximum;
    };
    // Escalation counts as off when either number is zero, so 0/200 and 30/0 are both off. 0/200
    // to 0/300 changes a value but not the state, hence no reset. 150/1000 is stored as 100/400,
    // the upper limits, and stays on.
    const std::vector<Case> cases = {
        {20, 100, false, 20, 100},   // on to on
        {0, 200, true, 0, 200},      // off
        {0, 300, false, 0, 300},     // off to off
        {50, 200, true, 50, 200},    // back on
        {150, 1000, false, 100, 400},
        {30, 0, true, 30, 0},        // a zero maximum is off too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.increment) + "/" + std::to_string(c.maximum));
        // Marked again for each row, so that a reset made by an earlier row can't pass for one
        // made by this row.
        count_encounters(world_of(p));
        s.damage_escalation = {.increment = c.increment, .maximum = c.maximum};
        ASSERT_TRUE(p.configure(s).ok());
        EXPECT_EQ(c.resets ? reset(world_of(p)) : counted(world_of(p)), true);
        EXPECT_EQ(world_of(p).ai.damage_escalation.increment, c.stored_increment);
        EXPECT_EQ(world_of(p).ai.damage_escalation.maximum, c.stored_maximum);
    }
}

// Profiles are allowed from mission 2 x difficulty onwards: 2, 4 and 6 for difficulties 1, 2 and
// 3. The first six rows take the mission just below and the mission exactly at each limit.
TEST(Morvek2CampaignSettings, ProgressionStartsProfilesFromMissionTwoFourOrSixByDifficulty) {
    struct Case {
        uint8_t difficulty;
        size_t mission;
        bool enabled, progression, allowed;
    };
    // The last two rows leave the mission rule aside. With progression off, mission 0 at
    // difficulty 3 is allowed; with profiles disabled, mission 9 at difficulty 1 is not, though it
    // lies past the limit of 2.
    const std::vector<Case> cases = {
        {1, 1, true, true, false}, {1, 2, true, true, true},  {2, 3, true, true, false},
        {2, 4, true, true, true},  {3, 5, true, true, false}, {3, 6, true, true, true},
        {3, 0, true, false, true}, {1, 9, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.difficulty) + " mission " + std::to_string(c.mission));
        Playback p = randomizer_playback();
        Session& session = std::get<content::Gameplay>(p.content.value).session;
        // The area's sequence is the start of mission `c.mission` of its hero.
        auto& starts = session.assets.campaign.starts[session.assets.hero];
        // Cleared first so that the area's sequence appears under one mission only; a second match
        // would make the mission ambiguous.
        starts.fill(std::nullopt);
        starts[c.mission] = session.assets.sequence;
        // The difficulty and the starts must be in place before `configure`, which works out
        // `profiles_allowed` from them.
        session.world.difficulty = c.difficulty;
        settings::Settings s;
        s.behavior_profiles.enabled = c.enabled;
        s.behavior_profiles.progression = c.progression;
        s.behavior_profiles.seed = 41;
        ASSERT_TRUE(p.configure(s).ok());
        EXPECT_EQ(session.world.ai.profiles_allowed, c.allowed);
        // The settings are stored whole even in the rows where the profiles are not allowed; only
        // the separate flag differs.
        EXPECT_EQ(session.world.ai.profiles, s.behavior_profiles);
    }
}

TEST(Morvek2CampaignSettings, GameplayReceivesEveryRule) {
    Playback p = randomizer_playback();
    settings::Settings s;
    s.wait_after_death = true;
    s.live_death_scene = true;
    s.keep_enemies_active = true;
    s.circle_action = morvek_core::input::CircleAction::Crouch;
    // 200 seconds is above the world's limit and 60 percent is within it, so one set of values
    // shows both a clamped and an untouched field.
    s.bleeding = {.enabled = true, .chance = 60, .seconds = 200, .damage = 2, .bandages = 5, .medicine = false};
    // A count of 40 is above the limit too and reaches the world as 32.
    s.reinforcement_call = {.count = 40, .random = true, .witnessed_kills = false};
    s.reinforcement_limit = 12;
    s.quick_shuriken_dodge = true;
    s.strict_corpse_sight = true;
    s.multi_target_attacks = true;
    s.attack_assist = true;
    s.dismemberment.enabled = true;
    s.dismemberment.arms = 70;
    s.sheathing.enabled = true;
    ASSERT_TRUE(p.configure(s).ok());

    EXPECT_TRUE(p.hold.wait_after_death);
    EXPECT_TRUE(p.hold.live_death_scene);
    EXPECT_TRUE(p.keep_enemies_active);
    EXPECT_EQ(p.circle_action, morvek_core::input::CircleAction::Crouch);
    EXPECT_EQ(p.bleeding, s.bleeding);  // the playback's copy is not clamped
    const auto& w = world_of(p);
    EXPECT_EQ(w.ai.reinforcements.settings.count, 32);
    EXPECT_TRUE(w.ai.reinforcements.settings.random);
    EXPECT_EQ(w.ai.reinforcements.limit, std::optional<uint64_t>(12));
    EXPECT_TRUE(w.ai.quick_shuriken_dodge);
    EXPECT_TRUE(w.ai.strict_corpse_sight);
    EXPECT_TRUE(w.controls.multi_target_attacks);
    EXPECT_TRUE(w.controls.attack_assist);
    EXPECT_EQ(w.controls.dismemberment, s.dismemberment);
    // The world's wound rules, clamped.
    ASSERT_TRUE(w.agents[w.player_id].actor.bleeding);
    // The 200 seconds asked for become 120 on the player's actor, while `p.bleeding` above still
    // holds 200.
    EXPECT_EQ(w.agents[w.player_id].actor.bleeding->settings.seconds, 120);
    EXPECT_EQ(w.agents[w.player_id].actor.bleeding->settings.chance, 60);
    EXPECT_TRUE(w.agents[w.player_id].actor.sheathing);
}

TEST(Morvek2CampaignSettings, OutsideGameplayOnlyThePlaybacksCopiesChange) {
    Playback p = randomizer_playback();
    // This replaces the gameplay content, so there is no world left to receive rules and
    // `world_of` can't be used in this test.
    p.content.value = content::MissionFailed{};
    p.run.carry.bleeding.emplace();
    p.run.carry.bleeding->active = true;
    settings::Settings s;
    s.wait_after_death = true;
    s.keep_enemies_active = true;
    s.bleeding.enabled = false;
    s.bleeding.chance = 90;
    ASSERT_TRUE(p.configure(s).ok());
    EXPECT_TRUE(p.hold.wait_after_death);
    // Not set in the settings above, so it has to stay off while its neighbour in `hold` switches
    // on.
    EXPECT_FALSE(p.hold.live_death_scene);
    EXPECT_TRUE(p.keep_enemies_active);
    // The chance is copied even though bleeding itself is disabled.
    EXPECT_EQ(p.bleeding.chance, 90);
    // Bleeding off clears the wound the run carries between areas.
    EXPECT_FALSE(p.run.carry.bleeding);
    // A second wound, this time with bleeding enabled, must survive. That shows the clearing
    // depends on the setting and doesn't happen on each `configure`.
    p.run.carry.bleeding.emplace();
    p.run.carry.bleeding->active = true;
    s.bleeding.enabled = true;
    ASSERT_TRUE(p.configure(s).ok());
    EXPECT_TRUE(p.run.carry.bleeding);
}

// While a run is active its own `keep_active` rule decides and the user's setting is ignored. Both
// steps set the two to opposite values, so the result shows which one won.
TEST(Morvek2CampaignSettings, DuringARunKeepActiveFollowsTheRules) {
    Playback p = randomizer_playback();
    auto run = morvek_test::seed_run();
    run.document.rules.keep_active = true;
    ASSERT_TRUE(p.start_planned(run, morvek_test::mission_plan(morvek_test::kPlanMission)).ok());
    settings::Settings s;
    s.keep_enemies_active = false;
    ASSERT_TRUE(p.configure(s).ok());
    EXPECT_TRUE(p.keep_enemies_active);
    // Changes the active run's own copy in place. The next `configure` has to read the rule again
    // rather than keep the value from the start of the run.
    p.runtime.randomizer->run.document.rules.keep_active = false;
    s.keep_enemies_active = true;
    ASSERT_TRUE(p.configure(s).ok());
    EXPECT_FALSE(p.keep_enemies_active);
    // The settings stay the same as in the last step. Only the end of the run turns the result
    // from false to true.
    p.end_randomizer();
    ASSERT_TRUE(p.configure(s).ok());
    EXPECT_TRUE(p.keep_enemies_active);
}

TEST(Morvek2CampaignSettings, AHostedStagesDirectorReceivesTheDismemberment) {
    const morvek_test::HostStageDisc disc = morvek_test::HostStageDisc::create(0, morvek_test::kStageVoicedKinds);
    const dravel::Source& source = morvek_test::kit_stage_source();
    morvek_core::morvek2::world::Start start;
    start.seed = 11;
    start.difficulty = 2;
    auto session = source.session(disc.input(), start, false, 4000);
    ASSERT_TRUE(session.ok()) << session.error();
    ASSERT_TRUE(session->director);
    Playback p = randomizer_playback();
    // The playback gets the disc that the hosted session was opened from.
    p.disc = disc.input();
    // The session is moved into the playback, so from here on it must be reached through
    // `p.content`, not through the local `session`.
    p.content.value = content::Gameplay{std::move(session).value()};
    settings::Settings s;
    s.dismemberment.enabled = true;
    s.dismemberment.stealth_head = 90;
    ASSERT_TRUE(p.configure(s).ok());
    const Session& hosted = std::get<content::Gameplay>(p.content.value).session;
    // The director's combat and the world's controls each hold their own copy of these rules, and
    // both must match the settings.
    EXPECT_EQ(hosted.director->director.game.combat.dismemberment, s.dismemberment);
    EXPECT_EQ(hosted.world.controls.dismemberment, s.dismemberment);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::campaign
