/*
 * Compares the gameplay preset table with a second, hand-written copy, entry by entry and in
 * order, so a change to a preset's text, values or place must be made in both.
 */
#include "pc/settings/gameplay.h"

#include <gtest/gtest.h>

#include <string_view>

namespace morvek_pc::settings::gameplay {
namespace {

// Transcribed on its own from the preset table, so a typo in either shows.
TEST(GameplayPresets, TheFiveEntriesInOrder) {
    // Plain values under shorter names: sight is compared with sight_percent, keep_active with
    // keep_enemies_active and practice with practice_tools.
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
    // The loop indexes rows by the length of kPresets, so a longer table would read past the end;
    // a mismatch ends the test first.
    ASSERT_EQ(kPresets.size(), std::size(rows));
    for (size_t i = 0; i < kPresets.size(); ++i) {
        const Preset& p = kPresets[i];
        // These checks do not stop the loop, so one run lists every differing field with its
        // preset's index.
        EXPECT_EQ(p.name, rows[i].name) << i;
        EXPECT_EQ(p.description, rows[i].description) << i;
        EXPECT_EQ(p.sight_percent, rows[i].sight) << i;
        EXPECT_EQ(p.cutscene_speed, rows[i].cutscene_speed) << i;
        EXPECT_EQ(p.keep_enemies_active, rows[i].keep_active) << i;
        EXPECT_EQ(p.practice_tools, rows[i].practice) << i;
    }
}

}  // namespace
}  // namespace morvek_pc::settings::gameplay
