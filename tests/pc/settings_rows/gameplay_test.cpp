/*
 * Checks the gameplay preset table and current(), which finds the preset that a given state
 * matches. A preset spans two objects: enemy activity and cutscene speed are in Settings, while
 * the sight in effect and the practice tools are in debug::Debug. The matching cases therefore
 * start from a State holding both, apply a small change and compare the resulting index into
 * kPresets, or nullopt when no preset fits.
 */
#include "pc/settings_rows/gameplay.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "pc/debug/debug.h"
#include "pc/settings/settings.h"

namespace morvek_pc::settings::gameplay {
namespace {

// Transcribed on its own from the preset table, so a typo in either shows.
TEST(GameplayPresets, TheFiveEntriesInOrder) {
    struct Row {
        std::string_view name;
        std::string_view description;
        uint16_t sight;
        uint16_t cutscene_speed;
        bool keep_active;
        bool practice;
    };
    const Row rows[] = {
        {"Original",
         "Original activation, 100% sight and 1x cutscenes. Disables practice tools; inventory is kept.", 100, 1,
         false, false},
        {"Living world", "All enemies keep thinking. Original sight range, 4x cutscenes and no cheats.", 100, 4,
         true, false},
        {"Keen guards", "All enemies keep thinking with 125% sight range. 4x cutscenes; no cheats.", 125, 4, true,
         false},
        {"Relaxed stealth", "All enemies keep thinking with 75% sight range. 4x cutscenes; no cheats.", 75, 4,
         true, false},
        {"Practice",
         "During a mission: god mode, never noticed and click-to-teleport. All enemies active, 100% sight; "
         "inventory is kept.",
         100, 1, true, true},
    };
    // Stops the test when the sizes differ, because the loop runs over kPresets and would read
    // past the end of rows if the preset table grew.
    ASSERT_EQ(kPresets.size(), std::size(rows));
    for (size_t i = 0; i < kPresets.size(); ++i) {
        const Preset& p = kPresets[i];
        EXPECT_EQ(p.name, rows[i].name) << i;
        EXPECT_EQ(p.description, rows[i].description) << i;
        EXPECT_EQ(p.sight_percent, rows[i].sight) << i;
        EXPECT_EQ(p.cutscene_speed, rows[i].cutscene_speed) << i;
        EXPECT_EQ(p.keep_enemies_active, rows[i].keep_active) << i;
        EXPECT_EQ(p.practice_tools, rows[i].practice) << i;
    }
}


struct State {
    Settings settings;
    debug::Debug tools;
};

// Matches preset 1 while the sight in the tools keeps its default. Setting that sight to 125 or 75
// turns the same state into preset 2 or 3.
State living_world() {
    State s;
    s.settings.keep_enemies_active = true;
    s.settings.cutscene_speed = 4;
    return s;
}

// Matches preset 4, which needs all three tools at once. The cutscene speed stays at its default,
// because this preset runs cutscenes at 1x and not at 4x.
State practice() {
    State s;
    s.settings.keep_enemies_active = true;
    s.tools.god_mode = s.tools.stealth = s.tools.click_teleport = true;
    return s;
}

TEST(GameplayCurrent, MatchesThePresetsAndNothingElse) {
    struct Case {
        const char* name;
        State (*base)();
        void (*change)(State&);
        // An index of 0 is a real match with the first preset, while nullopt means that none fits,
        // so the two must not be confused.
        std::optional<size_t> want;
    };
    const auto none = std::nullopt;
    const auto original = [] { return State{}; };
    // Options that no preset mentions still count: bleeding, walking or armour switched on leaves
    // no match. Some values matter only in context. A reinforcement limit of 40 is ignored while
    // enemies sleep, yet a limit of 10 breaks the match once they are kept active. The sight in
    // Settings is not read at all; the copy in the tools decides. The last case fails to match
    // Practice because living_world() runs cutscenes at 4x.
    const Case cases[] = {
        {"defaults", original, [](State&) {}, 0},
        {"quick shuriken dodge", original, [](State& s) { s.settings.quick_shuriken_dodge = true; }, none},
        {"independent attacks", original, [](State& s) { s.settings.independent_attacks = true; }, none},
        {"strict corpse sight", original, [](State& s) { s.settings.strict_corpse_sight = true; }, none},
        {"guard controls", original, [](State& s) { s.settings.guard_controls = true; }, none},
        {"multi-target", original, [](State& s) { s.settings.multi_target_attacks = true; }, none},
        {"attack assist", original, [](State& s) { s.settings.attack_assist = true; }, none},
        {"circle crouches", original,
         [](State& s) { s.settings.circle_action = morvek_core::input::CircleAction::Crouch; }, none},
        {"bleeding", original, [](State& s) { s.settings.bleeding.enabled = true; }, none},
        {"sheathing", original, [](State& s) { s.settings.sheathing.enabled = true; }, none},
        {"walking", original, [](State& s) { s.settings.walking.enabled = true; }, none},
        {"behaviour profiles", original, [](State& s) { s.settings.behavior_profiles.enabled = true; }, none},
        {"dismemberment", original, [](State& s) { s.settings.dismemberment.enabled = true; }, none},
        {"player dismemberment", original, [](State& s) { s.settings.dismemberment.player = true; }, none},
        {"execution scene", original, [](State& s) { s.settings.dismemberment.execution_scene = true; }, none},
        {"escalation with maximum 0 is off", original,
         [](State& s) {
             s.settings.damage_escalation.increment = 25;
             // A maximum of 0 leaves no room for any bonus, so escalation counts as off and the
             // state still matches preset 0.
             s.settings.damage_escalation.maximum = 0;
         },
         0},
        {"escalation with increment 0 is off", original,
         [](State& s) {
             // The mirrored case: with no increment the bonus never grows, whatever its maximum
             // is.
             s.settings.damage_escalation.increment = 0;
             s.settings.damage_escalation.maximum = 100;
         },
         0},
        {"escalation on", original,
         [](State& s) {
             // Escalation is on once both numbers are above 0, and then no preset matches.
             s.settings.damage_escalation.increment = 25;
             s.settings.damage_escalation.maximum = 100;
         },
         none},
        {"a limit while enemies sleep", original, [](State& s) { s.settings.reinforcement_limit = 40; }, 0},
        {"half speed", original, [](State& s) { s.tools.simulation_speed_percent = 50; }, none},
        {"unlimited speed", original, [](State& s) { s.tools.simulation_speed_percent = 0; }, none},
        {"armour", original, [](State& s) { s.tools.armor = true; }, none},
        {"click to kill", original, [](State& s) { s.tools.click_kill = true; }, none},
        {"god mode alone", original, [](State& s) { s.tools.god_mode = true; }, none},
        {"the document's sight is not read", original, [](State& s) { s.settings.sight_percent = 125; }, 0},
        {"cutscenes at 4 while enemies sleep", original, [](State& s) { s.settings.cutscene_speed = 4; }, none},
        {"living world", living_world, [](State&) {}, 1},
        {"living world with a limit", living_world, [](State& s) { s.settings.reinforcement_limit = 10; }, none},
        {"living world, two guards a call", living_world, [](State& s) { s.settings.reinforcement_call.count = 2; },
         none},
        {"living world, random count", living_world, [](State& s) { s.settings.reinforcement_call.random = true; },
         none},
        {"living world, witnessed kills", living_world,
         [](State& s) { s.settings.reinforcement_call.witnessed_kills = true; }, none},
        {"keen guards", living_world, [](State& s) { s.tools.sight_percent = 125; }, 2},
        {"relaxed stealth", living_world, [](State& s) { s.tools.sight_percent = 75; }, 3},
        {"sight 150", living_world, [](State& s) { s.tools.sight_percent = 150; }, none},
        {"practice", practice, [](State&) {}, 4},
        {"practice without god mode", practice, [](State& s) { s.tools.god_mode = false; }, none},
        {"practice without never noticed", practice, [](State& s) { s.tools.stealth = false; }, none},
        {"practice without click to teleport", practice, [](State& s) { s.tools.click_teleport = false; }, none},
        {"practice with click to kill", practice, [](State& s) { s.tools.click_kill = true; }, none},
        {"practice tools on living world", living_world,
         [](State& s) { s.tools.god_mode = s.tools.stealth = s.tools.click_teleport = true; }, none},
    };
    for (const Case& c : cases) {
        State state = c.base();
        // Runs on a fresh state from base(), so changes do not carry over into the next case.
        c.change(state);
        EXPECT_EQ(current(state.settings, state.tools), c.want) << c.name;
    }
}

}  // namespace
}  // namespace morvek_pc::settings::gameplay
