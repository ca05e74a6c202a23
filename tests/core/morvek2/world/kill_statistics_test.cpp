// The kill count: who is counted where, credited to the player or not, and
// the live edit's count that takes every kill as the player's.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "core/morvek2/world/move_bodies/injury.h"
#include "core/morvek2/world/world.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_test;
namespace m2 = morvek_core::morvek2;
using m2::world::Statistics;
namespace injury = m2::world::controls::injury;

// One kill and what the count must leave behind. An empty `replaced` means the victim counts as
// its own `kind`; a value there takes the place of `kind` when the group is chosen.
struct Row {
    const char* name;
    int16_t kind;
    std::optional<int16_t> replaced;
    bool drawn;           // the victim's weapon
    bool victim_is_player;
    bool credited;
    bool alternate;       // the third hero from area 12 on
    Statistics counted;   // killed, stealth, combat, innocents
    uint16_t phase;       // from 7
};

// A victim that counts as a guard adds to killed whoever did it, and to stealth or combat only
// when the kill is credited. A civilian adds to innocents when credited and to nothing otherwise.
// With kind 0x20 and replaced 0x60 the kill scores as a civilian, {0, 0, 0, 1}. For the third hero
// a civilian moves to combat while killed stays 0.
const Row kRows[] = {
    {"an unaware guard by the player", 0x20, std::nullopt, false, false, true, false, {1, 1, 0, 0}, 0},
    {"an armed guard by the player", 0x20, std::nullopt, true, false, true, false, {1, 0, 1, 0}, 7},
    {"a guard killed by nobody's hand", 0x20, std::nullopt, false, false, false, false, {1, 0, 0, 0}, 7},
    {"a civilian of group 1 by the player", 0x10, std::nullopt, false, false, true, false, {0, 0, 0, 1}, 7},
    {"a civilian of group 6 by the player", 0x65, std::nullopt, true, false, true, false, {0, 0, 0, 1}, 7},
    {"a civilian for the third hero late on", 0x60, std::nullopt, false, false, true, true, {0, 0, 1, 0}, 7},
    {"a civilian killed by nobody's hand", 0x60, std::nullopt, false, false, false, false, {0, 0, 0, 0}, 7},
    {"an animal", 0x70, std::nullopt, false, false, true, false, {0, 0, 0, 0}, 7},
    {"the displayed kind counts: a guard replacing a civilian", 0x20, 0x60, false, false, true, false,
     {0, 0, 0, 1}, 7},
    {"the displayed kind counts: a civilian replacing a guard", 0x60, 0x20, true, false, true, false,
     {1, 0, 1, 0}, 7},
    {"the player", 0x00, std::nullopt, false, true, true, false, {0, 0, 0, 0}, 7},
};

m2::actor::Actor victim_of(const Row& row) {
    m2::actor::Actor victim = control_actor(row.kind, {});
    victim.replaced_kind = row.replaced;
    if (row.drawn) victim.flags |= m2::actor::kWeaponDrawn;
    return victim;
}

TEST(Morvek2KillStatistics, CountsByGroupAndCredit) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        Statistics statistics;
        // Starts at 7 again for each row, because a stealth kill sets it to 0 and would otherwise
        // carry into the next row.
        uint16_t phase = 7;
        const bool stealth =
            injury::count(statistics, phase, victim_of(row), row.victim_is_player, row.credited, row.alternate);
        EXPECT_EQ(statistics, row.counted);
        EXPECT_EQ(phase, row.phase);
        // The returned flag and the reset phase go together: true exactly where the phase fell
        // from 7 to 0, which in this table is the unaware guard alone.
        EXPECT_EQ(stealth, row.phase == 0);
    }
}

// The live edit takes every kill as the player's: a kill by nobody's hand
// counts as a credited one.
TEST(Morvek2KillStatistics, TheLiveEditCreditsEveryKill) {
    for (const Row& row : kRows) {
        // `credit` takes no argument that marks the victim as the player, so the player's row has
        // no counterpart here.
        if (row.victim_is_player) continue;
        SCOPED_TRACE(row.name);
        Statistics expected;
        uint16_t expected_phase = 7;
        // Credited is passed as true instead of `row.credited`; that is the whole difference
        // between the live edit and the normal count.
        injury::count(expected, expected_phase, victim_of(row), false, true, row.alternate);
        Statistics statistics;
        uint16_t phase = 7;
        injury::credit(statistics, phase, victim_of(row), row.alternate);
        EXPECT_EQ(statistics, expected);
        EXPECT_EQ(phase, expected_phase);
    }
    // A fixed case beside the comparison: the guard that gives {1, 0, 0, 0} and phase 7 when
    // nobody is credited gives a stealth kill and phase 0 here.
    Statistics statistics;
    uint16_t phase = 7;
    injury::credit(statistics, phase, control_actor(0x20, {}), false);
    EXPECT_EQ(statistics, (Statistics{1, 1, 0, 0}));
    EXPECT_EQ(phase, 0);
}

// The guard takes killed and stealth from 255 to 0 and the civilian does the same to innocents.
// Combat stays 255, since neither kill touches it.
TEST(Morvek2KillStatistics, CountersWrapAt256) {
    Statistics statistics{255, 255, 255, 255};
    uint16_t phase = 3;
    injury::count(statistics, phase, control_actor(0x20, {}), false, true, false);
    injury::count(statistics, phase, control_actor(0x10, {}), false, true, false);
    EXPECT_EQ(statistics, (Statistics{0, 0, 255, 0}));
}

// The hero index counts from 0, so 2 is the third hero. Both conditions are needed: area 11 is too
// early, and hero 1 does not qualify even in area 12.
TEST(Morvek2KillStatistics, InnocentsBecomeCombatKillsForTheThirdHeroFromArea12) {
    EXPECT_FALSE(injury::innocents_as_combat(2, 11));
    EXPECT_TRUE(injury::innocents_as_combat(2, 12));
    EXPECT_FALSE(injury::innocents_as_combat(1, 12));
}

}  // namespace
