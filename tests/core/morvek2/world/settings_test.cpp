/*
 * Exercises the world's settings entry points and the per-frame bleeding step against small
 * prepared worlds. Settings go in through a world method, which brings them into range and stores
 * the result on the world or its agents; the tests then read back what was stored and what it set
 * off, such as a fresh profile pick, a new velocity or a changed HUD count. Most tests are tables
 * of cases, and each case works on its own world, so a change made for one row cannot reach the
 * next. Order matters in the setup: values that a settings call may overwrite are planted after
 * the first call and checked after the second.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

namespace codec = morvek_assets::codec;
namespace profiles = morvek_core::ai::profiles;
using morvek_core::ai::Recruitment;
using morvek_test::kSettingsDummySlot;
using morvek_test::kSettingsGuardSlot;
using morvek_test::kSettingsOutsiderSlot;
using morvek_test::kSettingsSecondSlot;
using morvek_test::SettingsWorld;

// Enabled settings with a fixed idle profile, so a test that sees another idle value knows it came
// from an override. With the default Mixed the combat profile is picked per agent from the seed;
// any other value is handed out as it stands.
profiles::Settings profiles_on(profiles::Combat combat = profiles::Combat::Mixed, uint16_t seed = 1) {
    profiles::Settings s;
    s.enabled = true;
    s.combat = combat;
    s.idle = profiles::Idle::Lookout;
    s.seed = seed;
    return s;
}

// Checks what the later tests build on: the slot constants index into five agents, and the guards
// are eligible before anything is changed. If this fails, failures further down say little about
// profiles.
TEST(Morvek2WorldProfiles, TheSettingsWorldIsOnDuty) {
    const World w = SettingsWorld::create().world;
    ASSERT_EQ(w.agents.size(), 5u);
    EXPECT_EQ(w.agents[kSettingsGuardSlot].actor.kind, morvek_test::kSettingsGuard);
    EXPECT_EQ(w.agents[kSettingsDummySlot].actor.kind, morvek_test::kSettingsDummy);
    EXPECT_TRUE(w.mission_in_progress());
    for (const size_t slot : {kSettingsGuardSlot, kSettingsSecondSlot, kSettingsDummySlot})
        EXPECT_TRUE(w.profile_eligible(slot)) << slot;
}

// Starts from an eligible guard and breaks one condition per row, so a false answer can be put
// down to that condition alone. The slot 99 row lies beyond the five agents and must answer false
// rather than be used as an index.
TEST(Morvek2WorldProfiles, Eligibility) {
    struct Case {
        std::string name;
        size_t slot;
        std::function<void(World&)> change;
        bool eligible;
    };
    // Returns a reference, so the rows edit the agent inside the world they are given. The rows
    // capture this lambda by reference, which holds because it outlives the table.
    const auto agent = [](World& w) -> ai::runtime::Agent& { return w.agents[kSettingsGuardSlot]; };
    const std::vector<Case> cases = {
        {"on duty", kSettingsGuardSlot, [](World&) {}, true},
        {"the last guard kind", kSettingsDummySlot, [](World&) {}, true},
        {"the player", 0, [](World&) {}, false},
        {"past the guard kinds", kSettingsOutsiderSlot, [](World&) {}, false},
        {"past the agents", 99, [](World&) {}, false},
        {"dead", kSettingsGuardSlot, [&](World& w) { agent(w).actor.health = 0; }, false},
        {"no program flag", kSettingsGuardSlot, [&](World& w) { agent(w).actor.flags &= ~0x10u; }, false},
        {"protected", kSettingsGuardSlot, [&](World& w) { agent(w).behavior.profile.protected_ = true; }, false},
        {"idle program PlayerOne", kSettingsGuardSlot,
         [&](World& w) { agent(w).behavior.programs.idle = ai::Program::PlayerOne; }, false},
        {"idle program PlayerTwo", kSettingsGuardSlot,
         [&](World& w) { agent(w).behavior.programs.idle = ai::Program::PlayerTwo; }, false},
        {"combat program disabled", kSettingsGuardSlot,
         [&](World& w) { agent(w).behavior.programs.combat = ai::Program::Disabled; }, false},
        {"tracked by the mission", kSettingsGuardSlot, [](World& w) { w.mission.targets[2] = kSettingsGuardSlot; },
         false},
        {"hidden by the script", kSettingsGuardSlot, [](World& w) { w.script_hidden.insert(kSettingsGuardSlot); },
         false},
    };
    // Built once and copied for each row; the edits land in the copy and this one stays on duty
    // throughout.
    const World fresh = SettingsWorld::create().world;
    for (const Case& c : cases) {
        World w = fresh;
        c.change(w);
        EXPECT_EQ(w.profile_eligible(c.slot), c.eligible) << c.name;
        // The selection and the on-duty test agree with it.
        w.ai.profiles = profiles_on();
        // Sets the two fields directly instead of going through configure_profiles, so that
        // nothing but eligibility can decide whether a selection comes back.
        w.ai.profiles_allowed = true;
        EXPECT_EQ(w.profile_selection(c.slot).has_value(), c.eligible) << c.name;
    }
}

// Tells apart the two places a selection shows up: profile_selection works it out from the world
// as it is now, while the agent's stored copy changes only when profiles are configured or
// refreshed.
TEST(Morvek2WorldProfiles, NoSelectionUnlessAllowedAndPlaying) {
    SettingsWorld s = SettingsWorld::create();
    World& w = s.world;
    w.configure_profiles(profiles_on(profiles::Combat::Flanker), s.assets);
    ASSERT_TRUE(w.ai.profiles_allowed);
    // A reference into the agent, not a copy. The expected value has the slot as its third part
    // and the seed as its fourth, so two agents with the same profiles still hold different
    // selections.
    const auto& stored = w.agents[kSettingsGuardSlot].behavior.profile.selection;
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, (ai::profiles::Selection{profiles::Combat::Flanker, profiles::Idle::Lookout,
                                                kSettingsGuardSlot, 1}));

    // A story script holding play hides every selection; refreshing clears
    // the stored one.
    World scripted = w;
    // Works on a copy, because the rest of the test needs the original world still in play. The
    // query is already empty before the refresh; the refresh is what brings the stored selection
    // into line.
    scripted.script = 3;
    EXPECT_FALSE(scripted.profile_selection(kSettingsGuardSlot));
    scripted.refresh_profile(kSettingsGuardSlot);
    EXPECT_FALSE(scripted.agents[kSettingsGuardSlot].behavior.profile.selection);

    // Differs from the settings in force only in the enabled switch, so the cleared selections
    // below come from switching off and not from another profile or seed.
    profiles::Settings off = profiles_on(profiles::Combat::Flanker);
    off.enabled = false;
    w.configure_profiles(off, s.assets);
    EXPECT_FALSE(w.ai.profiles_allowed);
    for (size_t slot = 0; slot < w.agents.size(); ++slot) {
        EXPECT_FALSE(w.profile_selection(slot)) << slot;
        EXPECT_FALSE(w.agents[slot].behavior.profile.selection) << slot;
    }
    // A slot beyond the agents gives a null pointer, so a caller that cannot vouch for its slot
    // has to check the result before using it.
    EXPECT_EQ(w.refresh_profile(99), nullptr);
}

// The two halves of an override work separately. The guard sets both and takes nothing from the
// settings; the second agent sets only idle, so its combat profile still comes from the settings
// as Reckless.
TEST(Morvek2WorldProfiles, OverridesComeFirst) {
    SettingsWorld s = SettingsWorld::create();
    World& w = s.world;
    w.agents[kSettingsGuardSlot].behavior.profile.overrides = {profiles::Combat::Watchman, profiles::Idle::Patrol};
    w.agents[kSettingsSecondSlot].behavior.profile.overrides.idle = profiles::Idle::TracePlayer;
    w.configure_profiles(profiles_on(profiles::Combat::Reckless), s.assets);
    const auto first = w.profile_selection(kSettingsGuardSlot).value();
    EXPECT_EQ(first.combat, profiles::Combat::Watchman);
    EXPECT_EQ(first.idle, profiles::Idle::Patrol);
    const auto second = w.profile_selection(kSettingsSecondSlot).value();
    EXPECT_EQ(second.combat, profiles::Combat::Reckless);
    EXPECT_EQ(second.idle, profiles::Idle::TracePlayer);
}

TEST(Morvek2WorldProfiles, MixedPicksAreFixedBySlotKindAndSeed) {
    // key = (slot × 0x9E3779B9) ^ seed ^ (kind << 16), one generator step,
    // 1 + (r mod 5), worked out by hand.
    struct Case {
        // The slot, kind and seed are the whole input of the pick. The kind must match the agent
        // that stands in that slot, since the test passes only the seed and the world supplies the
        // other two.
        size_t slot;
        int16_t kind;
        uint16_t seed;
        profiles::Combat combat;
    };
    const std::vector<Case> cases = {
        {kSettingsGuardSlot, 40, 1, profiles::Combat::Coward},
        {kSettingsSecondSlot, 41, 0x1234, profiles::Combat::Cautious},
        {kSettingsDummySlot, 95, 65535, profiles::Combat::Flanker},
    };
    const SettingsWorld fresh = SettingsWorld::create();
    for (const Case& c : cases) {
        SettingsWorld s = fresh;
        s.world.configure_profiles(profiles_on(profiles::Combat::Mixed, c.seed), s.assets);
        // Taken by value, so it still holds the first pick when the restored world is compared
        // with it.
        const auto picked = s.world.agents[c.slot].behavior.profile.selection;
        ASSERT_TRUE(picked.has_value()) << c.slot;
        EXPECT_EQ(picked->combat, c.combat) << c.slot;
        EXPECT_EQ(picked->seed, c.seed);
        EXPECT_EQ(picked->actor, c.slot);

        // A save state keeps the pick, and picking again after it agrees.
        World restored = codec::decode<World>(codec::encode(s.world)).value();
        EXPECT_EQ(restored.agents[c.slot].behavior.profile.selection, picked);
        // Configuring the restored world again with the same seed must leave it equal to the saved
        // one as a whole. That catches a field lost in the save as well as a repeated
        // configuration that is not a no-op.
        restored.configure_profiles(profiles_on(profiles::Combat::Mixed, c.seed), s.assets);
        EXPECT_EQ(restored, s.world) << c.slot;
    }
}

// Compares the full selection, seed included, with the stored one: an equal selection leaves the
// agent's running behaviour alone, a different one resets it. Without the first half, applying
// unchanged settings in mid-play could interrupt a patrol.
TEST(Morvek2WorldProfiles, ANewSelectionRestartsTheBehaviour) {
    SettingsWorld s = SettingsWorld::create();
    World& w = s.world;
    w.configure_profiles(profiles_on(profiles::Combat::Mixed, 1), s.assets);
    // Gives four separate pieces of behaviour state values unlike their reset ones, so that both
    // keeping and clearing them can be seen.
    const auto busy = [&] {
        ai::behavior::Behavior& b = w.agents[kSettingsGuardSlot].behavior;
        b.profile.last_attack = 77;
        b.active = ai::behavior::active::Patrol{};
        b.recovering_confusion = true;
        b.patrol.turning = 5;
    };
    // The same settings again change nothing.
    busy();
    w.configure_profiles(profiles_on(profiles::Combat::Mixed, 1), s.assets);
    // Bound to the agent in the world, so the checks after the next configuration read the new
    // state through the same name.
    const ai::behavior::Behavior& b = w.agents[kSettingsGuardSlot].behavior;
    EXPECT_EQ(b.profile.last_attack, 77u);
    EXPECT_EQ(b.active, ai::behavior::Active(ai::behavior::active::Patrol{}));
    EXPECT_TRUE(b.recovering_confusion);
    EXPECT_EQ(b.patrol.turning, 5);

    // Seed 2 moves slot 1's pick from coward to flanker.
    w.configure_profiles(profiles_on(profiles::Combat::Mixed, 2), s.assets);
    EXPECT_EQ(b.profile.selection->combat, profiles::Combat::Flanker);
    EXPECT_EQ(b.profile.selection->seed, 2);
    EXPECT_FALSE(b.profile.last_attack);
    EXPECT_EQ(b.active, ai::behavior::Active(ai::behavior::active::None{}));
    EXPECT_FALSE(b.recovering_confusion);
    EXPECT_EQ(b.patrol.turning, 0);
}

// A request is kept in two situations: a coward in play with a reinforcement count above zero, or
// a reckless agent when all agents are kept active and witnessed kills are on. Otherwise it falls
// back to Available. The reckless rows try each switch alone to show that both are needed.
TEST(Morvek2WorldProfiles, APendingCallSurvivesOnlyWhereItCanBeAnswered) {
    struct Case {
        std::string name;
        profiles::Combat combat;
        uint16_t count;
        bool keep_all_active;
        bool witnessed_kills;
        bool playing;
        Recruitment after;
    };
    const std::vector<Case> cases = {
        {"a coward with calls", profiles::Combat::Coward, 1, false, false, true, Recruitment::Requested},
        {"a coward without calls", profiles::Combat::Coward, 0, false, false, true, Recruitment::Available},
        {"a coward out of play", profiles::Combat::Coward, 1, false, false, false, Recruitment::Available},
        {"reckless", profiles::Combat::Reckless, 1, false, false, true, Recruitment::Available},
        {"reckless, all active", profiles::Combat::Reckless, 1, true, false, true, Recruitment::Available},
        {"reckless, witnessed kills", profiles::Combat::Reckless, 1, false, true, true, Recruitment::Available},
        {"reckless, both", profiles::Combat::Reckless, 1, true, true, true, Recruitment::Requested},
    };
    const SettingsWorld fresh = SettingsWorld::create();
    for (const Case& c : cases) {
        SettingsWorld s = fresh;
        World& w = s.world;
        // Set before the first configuration, so the only things that change between it and the
        // refresh are the override and the mission phase.
        w.ai.reinforcements.settings.count = c.count;
        w.ai.reinforcements.settings.witnessed_kills = c.witnessed_kills;
        w.keep_all_active = c.keep_all_active;
        ai::profiles::Profile& profile = w.agents[kSettingsGuardSlot].behavior.profile;
        profile.overrides.combat = profiles::Combat::Coward;
        // The settings ask for Original while the override says Coward, so each row starts from a
        // coward whatever it turns into later.
        w.configure_profiles(profiles_on(profiles::Combat::Original), s.assets);
        // Planted after the configuration so that the refresh below is what judges it. In the row
        // for a coward without calls the profile stays the same and the request is still dropped,
        // so the check does not depend on the selection changing.
        profile.recruitment = Recruitment::Requested;
        // The override moves away from coward (or stays), then a refresh.
        profile.overrides.combat = c.combat;
        // Ending the mission takes the world out of play, which drops the request even though the
        // coward still has calls left.
        if (!c.playing) w.mission.phase = mission::phase::Ending{};
        // The result is dereferenced without a check because the guard's slot exists; a slot
        // beyond the agents would give null.
        EXPECT_EQ(w.refresh_profile(kSettingsGuardSlot)->recruitment, c.after) << c.name;
    }
    // Other roles are left alone.
    SettingsWorld s = fresh;
    // Called is a different role from Requested, and the change of profile that comes with the
    // next line must not touch it.
    s.world.agents[kSettingsGuardSlot].behavior.profile.recruitment = Recruitment::Called;
    s.world.configure_profiles(profiles_on(profiles::Combat::Reckless), s.assets);
    EXPECT_EQ(s.world.agents[kSettingsGuardSlot].behavior.profile.recruitment, Recruitment::Called);
}

// Each difficulty has a pair of rows on either side of its threshold. In these rows the first
// allowed mission is twice the difficulty: at 3, mission 5 is refused and 6 allowed; at 2 it is 3
// and 4; at 1 it is 1 and 2.
TEST(Morvek2WorldProfiles, ProgressionWaitsForTheMissionByDifficulty) {
    struct Case {
        uint8_t difficulty;
        uint64_t mission;
        bool allowed;
    };
    const std::vector<Case> cases = {{3, 5, false}, {3, 6, true}, {2, 3, false}, {2, 4, true},
                                     {1, 1, false}, {1, 2, true}};
    const SettingsWorld fresh = SettingsWorld::create();
    profiles::Settings settings = profiles_on();
    settings.progression = true;
    for (const Case& c : cases) {
        SettingsWorld s = fresh;
        // An imported main-game stage counts its stage number.
        s.assets.level.stage = morvek_assets::game::Stage{};
        // The stage is created empty on the line before, since the index can only be written once
        // the optional holds a value.
        s.assets.level.stage->index = c.mission;
        s.world.difficulty = c.difficulty;
        s.world.configure_profiles(settings, s.assets);
        EXPECT_EQ(s.world.ai.profiles_allowed, c.allowed) << int(c.difficulty) << " " << c.mission;
        // The world's permission and the stored selection have to agree; an agent holding a
        // selection while profiles are not allowed would be out of step with the world.
        EXPECT_EQ(s.world.agents[kSettingsGuardSlot].behavior.profile.selection.has_value(), c.allowed);
    }
    // A native area counts the campaign's mission of its sequence: the
    // area's first mission keeps profiles off even at difficulty 1.
    SettingsWorld s = fresh;
    // Makes sure the prepared area really counts as mission 0, or has no entry and is taken as 0.
    // The refusal below rests on this.
    ASSERT_EQ(s.assets.campaign.mission(s.assets.hero, s.assets.sequence).value_or(0), 0u);
    s.world.difficulty = 1;
    s.world.configure_profiles(settings, s.assets);
    EXPECT_FALSE(s.world.ai.profiles_allowed);
    // The same world and difficulty with only progression turned off: the wait goes away and
    // profiles are allowed at once, so progression alone was holding them back.
    settings.progression = false;
    s.world.configure_profiles(settings, s.assets);
    EXPECT_TRUE(s.world.ai.profiles_allowed);
}

// Escalation counts as off when either number is zero, as {0, 100} and {10, 0} both show.
// Encounter counts restart only when it crosses between off and on. Going from {10, 100} to {20,
// 300} keeps them, and so does going from one off pair to another.
TEST(Morvek2WorldSettings, DamageEscalation) {
    struct Case {
        std::string name;
        std::pair<uint16_t, uint16_t> from, to;
        bool restarts;
        morvek_core::ai::escalation::Settings stored;
    };
    const std::vector<Case> cases = {
        {"switched on", {0, 100}, {10, 100}, true, {10, 100}},
        {"switched off", {10, 100}, {10, 0}, true, {10, 0}},
        {"changed while on", {10, 100}, {20, 300}, false, {20, 300}},
        {"off to off", {0, 100}, {0, 50}, false, {0, 50}},
        {"beyond the limits", {10, 100}, {150, 500}, false, {100, 400}},
    };
    const World fresh = SettingsWorld::create().world;
    for (const Case& c : cases) {
        World w = fresh;
        w.set_damage_escalation(c.from.first, c.from.second);
        // Written after the first call, because that call may itself switch escalation on and
        // restart the counts. The value 7 differs from a fresh count, so a restart is visible.
        for (ai::runtime::Agent& a : w.agents) a.actor.encounters = {7, false};
        // The return value is the stored maximum and not the one asked for: with {150, 500} the
        // world keeps {100, 400} and answers 400.
        EXPECT_EQ(w.set_damage_escalation(c.to.first, c.to.second), c.stored.maximum) << c.name;
        EXPECT_EQ(w.ai.damage_escalation, c.stored) << c.name;
        const morvek_core::ai::escalation::Encounters expected =
            c.restarts ? morvek_core::ai::escalation::Encounters{} : morvek_core::ai::escalation::Encounters{7, false};
        for (const ai::runtime::Agent& a : w.agents) EXPECT_EQ(a.actor.encounters, expected) << c.name;
    }
}

// The settings object is corrected in place as well as stored, so the caller sees the values in
// force. Speed 10 is raised to 25 and 300 lowered to 200, visibility 300 is lowered to 100, and
// damage 50 is raised to 100.
TEST(Morvek2WorldSettings, SheathingIsClampedAndStored) {
    SettingsWorld s = SettingsWorld::create();
    game::sheathing::Settings settings;
    settings.enabled = true;
    settings.speed = 10;
    settings.visibility = 300;
    settings.damage = 50;
    ASSERT_TRUE(s.world.set_player_sheathing(settings, s.assets).ok());
    EXPECT_EQ(settings.speed, 25);
    EXPECT_EQ(settings.visibility, 100);
    EXPECT_EQ(settings.damage, 100);
    ASSERT_TRUE(s.world.player()->sheathing.has_value());
    EXPECT_EQ(s.world.player()->sheathing->settings, settings);

    // A latched request outlives new settings; turning off removes it all.
    s.world.player()->sheathing->requested = true;
    // Only the speed differs from the settings in force. The player's sheathing state is updated
    // rather than rebuilt, which is why the request survives.
    settings.speed = 300;
    ASSERT_TRUE(s.world.set_player_sheathing(settings, s.assets).ok());
    EXPECT_EQ(s.world.player()->sheathing->settings.speed, 200);
    EXPECT_TRUE(s.world.player()->sheathing->requested);
    settings.enabled = false;
    ASSERT_TRUE(s.world.set_player_sheathing(settings, s.assets).ok());
    EXPECT_FALSE(s.world.player()->sheathing);
}

// A velocity already worked out does not follow a new speed factor by itself. The settings call
// has to recompute it, but only for a player who is walking under input control and whose factor
// really changed.
TEST(Morvek2WorldSettings, ANewSheathedSpeedReachesAWalkingPlayer) {
    // A walk clip of the area, given a forward speed for this test.
    SettingsWorld fresh = SettingsWorld::create();
    // Copies the clip table, since the resources hold it through a pointer to const. The edited
    // copy is wrapped in a new shared pointer, so whoever holds the former table does not see the
    // edit.
    auto clips = *fresh.assets.resources.clips;
    clips.at(morvek_test::kAreaWalkClip).value_10 = 40;
    fresh.assets.resources.clips = std::make_shared<const morvek_assets::morvek2::motions::Clips>(clips);
    fresh.assets.resources.math = morvek_test::synthetic_math();
    // The player's input drives it, as in play.
    fresh.world.agents[0].behavior.programs.idle = ai::Program::PlayerOne;
    struct Case {
        std::string name;
        int16_t action;
        ai::Program idle;
        bool drawn;
        bool recomputed;
    };
    // The first two rows are recomputed; each of the others takes away one condition: the walk,
    // the control by input, or the change of factor.
    const std::vector<Case> cases = {{"walking", 0x0003, ai::Program::PlayerOne, false, true},
                                     {"walking ready", 0x0103, ai::Program::PlayerOne, false, true},
                                     {"standing", 0x0000, ai::Program::PlayerOne, false, false},
                                     {"walking, not driven", 0x0003, ai::Program::Disabled, false, false},
                                     // The drawn weapon keeps the factor at 100 before and after.
                                     {"walking, weapon drawn", 0x0003, ai::Program::PlayerOne, true, false}};
    // A marker velocity. If it is still there after a call, the velocity was not recomputed, even
    // in cases where a recomputed value might look plausible.
    constexpr Vector3<int16_t> kStale{7, 7, 7};
    for (const Case& c : cases) {
        SettingsWorld s = fresh;
        actor::Actor& hero = *s.world.player();
        s.world.agents[0].behavior.programs.idle = c.idle;
        ASSERT_TRUE(hero.motion.select_clip(c.action, morvek_test::kAreaWalkClip, clips).ok());
        if (c.drawn)
            hero.flags |= actor::kWeaponDrawn;
        else
            hero.flags &= ~actor::kWeaponDrawn;
        // Set after the clip is selected and the flags are written, just before the call under
        // test, so nothing in the setup can replace the marker.
        hero.velocity = kStale;
        game::sheathing::Settings settings;
        settings.enabled = true;
        settings.speed = 50;
        ASSERT_TRUE(s.world.set_player_sheathing(settings, s.assets).ok()) << c.name;
        if (c.recomputed) {
            // Slower than the clip's own speed.
            actor::Actor full = hero;
            // Runs on a copy of the player to get the unscaled speed of the same clip, leaving the
            // player's own velocity as the settings call left it.
            ASSERT_TRUE(full.update_velocity(2, s.assets.resources).ok());
            // Adds the lengths along x and z and leaves out y, which is enough to compare two
            // velocities in the same horizontal direction.
            const auto size = [](const Vector3<int16_t>& v) { return std::abs(v.x) + std::abs(v.z); };
            EXPECT_NE(hero.velocity, kStale) << c.name;
            EXPECT_GT(size(hero.velocity), 0) << c.name;
            EXPECT_LT(size(hero.velocity), size(full.velocity)) << c.name;
        } else {
            EXPECT_EQ(hero.velocity, kStale) << c.name;
        }
        // The same factor again leaves the velocity alone.
        hero.velocity = kStale;
        // A second call with equal settings has to notice that the factor is the same; otherwise
        // the marker would be overwritten here.
        ASSERT_TRUE(s.world.set_player_sheathing(settings, s.assets).ok());
        EXPECT_EQ(hero.velocity, kStale) << c.name;
        // Turning sheathing off gives a walking player its full speed back.
        settings.enabled = false;
        // The marker is still in place from the check above, so a match with the full speed shows
        // that switching off recomputed the velocity.
        ASSERT_TRUE(s.world.set_player_sheathing(settings, s.assets).ok());
        if (c.recomputed) {
            actor::Actor full = hero;
            ASSERT_TRUE(full.update_velocity(2, s.assets.resources).ok());
            EXPECT_EQ(hero.velocity, full.velocity) << c.name;
        } else {
            EXPECT_EQ(hero.velocity, kStale) << c.name;
        }
    }
}

// --- Bleeding ----------------------------------------------------------------

game::bleeding::Settings bleeding_on(uint16_t seconds = 2, uint16_t damage = 5, uint16_t bandages = 3) {
    game::bleeding::Settings s;
    s.enabled = true;
    s.chance = 100;
    s.seconds = seconds;
    s.damage = damage;
    s.bandages = bandages;
    return s;
}

// The player standing idle on its floor with nothing in hand, able to
// bandage, and bleeding with the settings given.
World bleeding_world(const game::bleeding::Settings& settings = bleeding_on()) {
    World w = SettingsWorld::create().world;
    actor::Actor& hero = *w.player();
    hero.state = actor::State::Normal;
    hero.motion.action = 0x0000;
    hero.terrain.floor = 0;
    hero.terrain.height = 0;
    hero.flags &= ~(actor::kHidden | actor::kNoBandage);
    hero.health = 100;
    hero.inventory = {};
    w.camera.mode = 0;
    // set_bleeding clamps the object it is given, so it gets a copy; the parameter is const and
    // may be bound to a temporary.
    game::bleeding::Settings copy = settings;
    w.set_bleeding(copy);
    return w;
}

// Starts a wound by writing its state, without the chance of a hit deciding it. The player must
// already have a bleeding state, as from bleeding_world, because the optional is dereferenced
// unchecked. Phase 0 puts the first loss on the thirtieth tick.
void start_bleed(World& w, uint32_t remaining) {
    game::bleeding::State& b = *w.player()->bleeding;
    b.active = true;
    b.remaining = remaining;
    b.phase = 0;
}

TEST(Morvek2WorldBleeding, SettingsAreClampedAndTheWoundSeededApart) {
    World w = bleeding_world();
    game::bleeding::Settings settings = bleeding_on();
    settings.chance = 200;
    settings.seconds = 200;
    settings.damage = 50;
    settings.bandages = 200;
    // Removes the state made by the helper, so the next call creates a new one. An existing state
    // keeps its stock of bandages, which would hide the filling checked below.
    w.player()->bleeding.reset();
    // Has to come before set_bleeding, which derives the wound's own generator from this seed when
    // it creates the state. The zero call count further down shows that nothing has been drawn
    // from it yet.
    w.random.seed = 0x12345678;
    w.set_bleeding(settings);
    EXPECT_EQ(settings.chance, 100);
    EXPECT_EQ(settings.seconds, 120);
    EXPECT_EQ(settings.damage, 20);
    EXPECT_EQ(settings.bandages, 99);
    const game::bleeding::State& b = w.player()->bleeding.value();
    EXPECT_EQ(b.settings, settings);
    EXPECT_EQ(b.random, random::Random(0x12345678u ^ 0x626C6564u));
    EXPECT_EQ(b.random.calls, 0u);
    // A new state starts with the clamped number, 99 and not the 200 asked for, and the HUD shows
    // the same number without waiting for a tick.
    EXPECT_EQ(b.bandages, 99);
    EXPECT_FALSE(b.active);
    EXPECT_EQ(b.remaining, 0u);
    EXPECT_EQ(w.controls.hud.bandages, 99);
}

// The time left is reset only if a wound is running and the seconds changed: 5 seconds at 30
// frames each give 150. With the same 2 seconds the 40 frames left are kept, and without a wound
// there is nothing to start.
TEST(Morvek2WorldBleeding, NewSettingsOnARunningWound) {
    struct Case {
        std::string name;
        bool active;
        uint16_t seconds;
        uint32_t remaining;
    };
    // The wound runs 40 more frames when the settings change.
    const std::vector<Case> cases = {{"new seconds while bleeding", true, 5, 150},
                                     {"same seconds while bleeding", true, 2, 40},
                                     {"new seconds, no wound", false, 5, 0}};
    for (const Case& c : cases) {
        World w = bleeding_world();
        game::bleeding::State& b = *w.player()->bleeding;
        if (c.active) start_bleed(w, 40);
        // Unlike the 9 in the new settings, so a refill would show.
        b.bandages = 1;
        game::bleeding::Settings settings = bleeding_on(c.seconds, 5, 9);
        w.set_bleeding(settings);
        EXPECT_EQ(b.remaining, c.remaining) << c.name;
        EXPECT_EQ(b.settings.seconds, c.seconds) << c.name;
        EXPECT_EQ(b.bandages, 1) << c.name;  // the stock is kept
    }
    World w = bleeding_world();
    game::bleeding::Settings off = bleeding_on();
    off.enabled = false;
    w.set_bleeding(off);
    EXPECT_FALSE(w.player()->bleeding);
    EXPECT_EQ(w.controls.hud.bandages, 0);
    EXPECT_FALSE(w.controls.hud.bandage_selected);
}

// Thirty ticks make a second. With 60 frames and 5 damage the health goes from 100 to 95 on tick
// 30 and to 90 on tick 60; that last loss lands on the same tick that ends the wound.
TEST(Morvek2WorldBleeding, AWoundCostsDamageEverySecondUntilItRunsOut) {
    World w = bleeding_world(bleeding_on(2, 5));
    start_bleed(w, 60);
    const game::bleeding::State& b = *w.player()->bleeding;
    std::vector<std::pair<int, int16_t>> losses;
    int ended_on = 0;
    // Stops at the first tick that leaves the wound inactive. The limit of 70 leaves ten spare
    // ticks, so a wound that runs too long fails the check instead of looping on.
    for (int frame = 1; frame <= 70 && ended_on == 0; ++frame) {
        const int16_t before = w.player()->health;
        w.bleeding_tick();
        if (w.player()->health != before) losses.emplace_back(frame, w.player()->health);
        if (!b.active) ended_on = frame;
    }
    EXPECT_EQ(losses, (std::vector<std::pair<int, int16_t>>{{30, 95}, {60, 90}}));
    EXPECT_EQ(ended_on, 60);
    EXPECT_EQ(b.remaining, 0u);
    EXPECT_EQ(b.phase, 0);
}

TEST(Morvek2WorldBleeding, WhatAWoundLeavesAndWhenItWaits) {
    struct Case {
        std::string name;
        std::function<void(World&)> change;
        int16_t health;
        bool active;
    };
    const std::vector<Case> cases = {
        {"never below 1", [](World& w) { w.player()->health = 2; }, 1, true},
        {"immune", [](World& w) { w.player()->invulnerable = true; }, 100, true},
        {"a dead player's wound is cleared", [](World& w) { w.player()->health = 0; }, 0, false},
        {"cleared out of play too",
         [](World& w) {
             // Both changes are needed: together they show that a dead player's wound is cleared
             // before the tick looks at whether a script holds play.
             w.player()->health = -3;
             w.script = 1;
         },
         -3, false},
        {"waits while a script holds play", [](World& w) { w.script = 1; }, 100, true},
        {"waits once the mission ends", [](World& w) { w.mission.phase = mission::phase::Ending{}; }, 100, true},
    };
    for (const Case& c : cases) {
        World w = bleeding_world(bleeding_on(0, 20));
        start_bleed(w, 0);  // seconds 0: until treated
        c.change(w);
        // Thirty ticks are exactly one loss of 20. Starting from health 2 this would go below
        // zero, but a wound stops at 1 and stays active, so bleeding alone does not kill.
        for (int frame = 0; frame < 30; ++frame) w.bleeding_tick();
        EXPECT_EQ(w.player()->health, c.health) << c.name;
        EXPECT_EQ(w.player()->bleeding->active, c.active) << c.name;
    }
}

// A bandage is used only if the player is in a fitting state and there is both a wound and a
// bandage left. A refused request is dropped like a granted one, so it cannot take effect later
// when the player comes to rest.
TEST(Morvek2WorldBleeding, ARequestedBandageStopsTheWound) {
    struct Case {
        std::string name;
        std::function<void(World&)> change;
        bool used;
    };
    const std::vector<Case> cases = {
        {"standing idle", [](World&) {}, true},
        {"crouched", [](World& w) { w.player()->state = actor::State::Crouched; }, true},
        {"walking ready", [](World& w) { w.player()->motion.action = 0x0103; }, true},
        {"attacking", [](World& w) { w.player()->state = actor::State::Attack; }, false},
        {"a move that does not allow it", [](World& w) { w.player()->motion.action = 0x0005; }, false},
        {"off its floor", [](World& w) { w.player()->terrain.floor.reset(); }, false},
        {"above its floor", [](World& w) { w.player()->terrain.height = w.player()->dimensions[1] + 1; }, false},
        {"airborne", [](World& w) { w.player()->flags |= 0x1000; }, false},
        {"untargetable", [](World& w) { w.player()->flags |= 0x8; }, false},
        {"camera mode 6", [](World& w) { w.camera.mode = 6; }, false},
        {"camera mode 20", [](World& w) { w.camera.mode = 20; }, false},
        {"no bandages", [](World& w) { w.player()->bleeding->bandages = 0; }, false},
        {"no wound", [](World& w) { w.player()->bleeding->active = false; }, false},
    };
    for (const Case& c : cases) {
        World w = bleeding_world(bleeding_on(10, 5, 2));
        start_bleed(w, 300);
        c.change(w);
        // Read after the row's change, so the row with no bandages expects 0 to stay 0.
        const uint16_t before = w.player()->bleeding->bandages;
        // Set after the change as well, leaving one tick to both judge the request and clear it.
        w.player()->bleeding->requested = true;
        w.bleeding_tick();
        const game::bleeding::State& b = *w.player()->bleeding;
        EXPECT_FALSE(b.requested) << c.name;  // a request lasts one frame
        EXPECT_EQ(b.bandages, c.used ? before - 1 : before) << c.name;
        if (c.used) {
            EXPECT_FALSE(b.active) << c.name;
            EXPECT_EQ(b.remaining, 0u) << c.name;
        }
        EXPECT_EQ(w.controls.hud.bandages, b.bandages) << c.name;
    }
}

// Bandages are selected on their own only when nothing else is held. An existing selection is left
// alone when an item is held, but it is cleared once the bandages run out.
TEST(Morvek2WorldBleeding, TheHudSelectsTheBandageWhenNothingElseIsHeld) {
    struct Case {
        std::string name;
        uint16_t bandages;
        std::function<void(inventory::Inventory&)> held;
        bool selected_before;
        bool selected;
    };
    const std::vector<Case> cases = {
        {"only bandages", 2, [](inventory::Inventory&) {}, false, true},
        {"an item held", 2, [](inventory::Inventory& i) { i.counts[3] = 1; }, false, false},
        {"an item held, already selected", 2, [](inventory::Inventory& i) { i.counts[3] = 1; }, true, true},
        {"a resurrection leaf held", 2, [](inventory::Inventory& i) { i.resurrections = 1; }, false, false},
        {"no bandages", 0, [](inventory::Inventory&) {}, true, false},
    };
    for (const Case& c : cases) {
        World w = bleeding_world(bleeding_on(10, 5, c.bandages));
        c.held(w.player()->inventory);
        w.controls.hud.bandage_selected = c.selected_before;
        w.sync_bandages();
        EXPECT_EQ(w.controls.hud.bandages, c.bandages) << c.name;
        EXPECT_EQ(w.controls.hud.bandage_selected, c.selected) << c.name;
    }
    // Without a wound the HUD shows none, whatever the tick.
    World w = SettingsWorld::create().world;
    // Stale values on a player who has no bleeding state; the tick must still reach the HUD and
    // clear them instead of returning early.
    w.controls.hud.bandages = 4;
    w.controls.hud.bandage_selected = true;
    w.bleeding_tick();
    EXPECT_EQ(w.controls.hud.bandages, 0);
    EXPECT_FALSE(w.controls.hud.bandage_selected);
}

}  // namespace
}  // namespace morvek_core::morvek2::world
