// The showcase clip player: the clip clock, the play order and the scripted
// buttons.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "pc/demo/player.h"
#include "pc/demo/remake.h"
#include "tests/support/demo_clip.h"

namespace demo_player_test {
namespace {

using morvek_pc::demo::Player;
using morvek_pc::demo::catalog::Clip;
using morvek_pc::demo::catalog::Feature;
using Name = Feature::Name;

// The amount of clock that one step uses up: adding it once allows exactly one step, and half of
// it leaves a fraction that only alpha() sees.
constexpr unsigned __int128 kTick = 1'000'000'000;

// A player with one clip. Clips run at 60 ticks a second, so the default 10 seconds span 600
// ticks.
Player single(Name feature, uint16_t seconds = 10) {
    return Player::create({morvek_test::demo_clip("clip", "Clip", seconds, Feature{.name = feature})});
}

// Runs ticks one at a time; the updates each produced.
std::vector<uint16_t> run(Player& player, size_t ticks, bool cinematic = false) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < ticks; ++i) {
        player.clock += kTick;
        // An empty result and a zero differ: empty means no whole tick was pending, while zero
        // means a tick passed without completing an update. A failed step is stored as 0, so the
        // element at index i still belongs to tick i + 1.
        const std::optional<uint16_t> n = player.step(cinematic);
        EXPECT_TRUE(n);
        out.push_back(n.value_or(0));
        EXPECT_FALSE(player.step(cinematic)) << "a second update from one tick";
    }
    return out;
}

// Adds the half-open range from..to of zero-based indices; to must not exceed the size of v.
uint64_t sum(const std::vector<uint16_t>& v, size_t from, size_t to) {
    uint64_t s = 0;
    for (size_t i = from; i < to; ++i) s += v[i];
    return s;
}

TEST(DemoPlayer, CreatesAnOrderOfEveryClip) {
    const Player p = Player::create({morvek_test::demo_clip("a", "A", 5), morvek_test::demo_clip("b", "B", 5)});
    EXPECT_EQ(p.order, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(p.checked, (std::vector<bool>{true, true}));
    EXPECT_EQ(p.clip()->id, "a");
    EXPECT_EQ(p.speed, 100);
    EXPECT_TRUE(p.clock == 0);
}

TEST(DemoPlayer, TheClockTurnsTicksIntoUpdatesAtTheClipsSpeed) {
    Player normal = single(Name::Moon);
    const auto ticks = run(normal, 60);
    // Each tick adds the speed to the phase, and every 200 make one update: 60 ticks × 100 = 6000,
    // which is 30 updates with phase 0 left.
    EXPECT_EQ(sum(ticks, 0, 60), 30u);
    EXPECT_EQ(normal.updates, 30u);
    EXPECT_EQ(normal.ticks, 60u);
    EXPECT_EQ(normal.phase, 0);

    Player step = single(Name::Step);
    const auto steps = run(step, 95);
    // Step clips advance one whole update on ticks 30, 60 and 90 and nothing between. Five ticks
    // after the last one alpha is still 1, so the picture isn't blended between updates.
    for (size_t t = 1; t <= 95; ++t) EXPECT_EQ(steps[t - 1], t % 30 == 0 ? 1 : 0) << "tick " << t;
    EXPECT_EQ(step.alpha(), 1.0f);

    // A 10-second simulation clip: 25 % for its first 2 seconds, 400 % from second 8.
    Player simulation = single(Name::Simulation);
    const auto sim = run(simulation, 600);
    // 119 × 25 = 2975, which is 14 updates of 200 with 175 left in the phase.
    EXPECT_EQ(sum(sim, 0, 119), 14u);  // 119 ticks × 25 / 200, the phase carrying the rest
    // At 400 % each tick gives two whole updates whatever the phase holds, so these 120 ticks give
    // exactly 240.
    EXPECT_EQ(sum(sim, 480, 600), 240u);
    EXPECT_EQ(simulation.speed, 400);

    // A cinematics clip waits at 100 % without its cinematic, then runs at
    // 400 % in its second third once one plays.
    Player cinematics = single(Name::Cinematics, 9);
    // Nine seconds are 540 ticks, so the second third begins after 180. These 200 ticks run past
    // that point and still stay at 100 %, because no cinematic plays.
    const auto before = run(cinematics, 200, false);
    EXPECT_EQ(sum(before, 0, 200), 100u);
    // Ticks 201 to 300 all lie in the second third, counted from the clip's start and not from the
    // cinematic's: 100 × 400 / 200 = 200 updates.
    const auto during = run(cinematics, 100, true);
    EXPECT_EQ(cinematics.speed, 400);
    EXPECT_EQ(sum(during, 0, 100), 200u);

    // Halted, nothing runs however much time is pending.
    normal.halted = true;
    normal.clock = 10 * kTick;
    EXPECT_FALSE(normal.step(false));
}

TEST(DemoPlayer, AlphaBlendsThePendingTime) {
    Player p = single(Name::Moon);
    run(p, 1);  // phase 100
    EXPECT_EQ(p.alpha(), 0.5f);
    p.clock = kTick / 2;
    // Half a pending tick at speed 100 adds 50 to the phase of 100, and 150 / 200 is 0.75. Five
    // pending ticks would go far past 1, so the result is capped there.
    EXPECT_EQ(p.alpha(), 0.75f);
    p.clock = 5 * kTick;
    EXPECT_EQ(p.alpha(), 1.0f);
}

TEST(DemoPlayer, NextAndResetKeepThePositionInsideTheOrder) {
    Player p = Player::create({morvek_test::demo_clip("a", "A", 5), morvek_test::demo_clip("b", "B", 5)});
    run(p, 7);
    // A position beyond the order is cut to the last entry, here 1, and the tick, update and phase
    // counts start again.
    p.reset(9);
    EXPECT_EQ(p.position, 1u);
    EXPECT_EQ(p.ticks, 0u);
    EXPECT_EQ(p.updates, 0u);
    EXPECT_EQ(p.phase, 0);

    run(p, 3);
    // At the end of the order without loop, next() halts the player and leaves position and ticks
    // as they were.
    EXPECT_FALSE(p.next());
    EXPECT_TRUE(p.halted);
    EXPECT_EQ(p.position, 1u);
    EXPECT_EQ(p.ticks, 3u);

    p.loop = true;
    // Pending time is put in so the check below can show that moving to a clip drops it. With loop
    // on, next() wraps to the first clip and also lifts the halt.
    p.clock = kTick;
    EXPECT_TRUE(p.next());
    EXPECT_EQ(p.position, 0u);
    EXPECT_FALSE(p.halted);
    EXPECT_EQ(p.ticks, 0u);
    EXPECT_TRUE(p.clock == 0);
    EXPECT_TRUE(p.next());
    EXPECT_EQ(p.position, 1u);
}

TEST(DemoPlayer, RecordedMasksComeFirstThenTheFeaturesScript) {
    Player p = single(Name::Blood);
    p.recorded = std::vector<uint16_t>(300, 0x4000);
    // Masks are indexed by update, so 299 reads the last of the 300 and 300 is already past the
    // end, where no button is held.
    EXPECT_EQ(p.buttons(299), 0x4000);
    EXPECT_EQ(p.buttons(300), 0);
    p.recorded.reset();
    EXPECT_EQ(p.buttons(70), 0x0080);  // Square from update 60, every 35th
    // 35 is a multiple of 35 but comes before update 60, so nothing is pressed; 70 is the first
    // that meets both conditions.
    EXPECT_EQ(p.buttons(35), 0);

    struct Case {
        Name feature;
        uint64_t update;
        uint16_t mask;
    };
    // Updates 59 and 60 of the footprints script sit on either side of a release. Buttons held
    // together are joined by OR, as at update 365 of the guard controls, and a feature without a
    // script, such as Moon, gives 0.
    const Case cases[] = {
        {Name::SnowFootprints, 59, 0x1000},  {Name::SnowFootprints, 60, 0},
        {Name::GrenadeLight, 0, 0x0002},     {Name::GrenadeLight, 152, 0x0010},
        {Name::Interpolation, 125, 0x0080},  {Name::Interpolation, 170, 0x0008},
        {Name::GuardControls, 0, 0x0008},    {Name::GuardControls, 365, 0x0008 | 0x0020 | 0x8000},
        {Name::WeaponSparks, 15, 0x0080},    {Name::WeaponSparks, 9, 0x1000},
        {Name::UnarmedAttacks, 220, 0x8080}, {Name::Moon, 30, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(single(c.feature).buttons(c.update), c.mask) << int(c.feature) << " " << c.update;

    Clip grapple = morvek_test::demo_clip("grapple", "Grapple", 12, Feature{.name = Name::Remake});
    // Remake clips share one feature name, so this inner value picks the script.
    grapple.feature.remake = morvek_pc::demo::remake::Feature::Grapple;
    const Player remake = Player::create({grapple});
    std::vector<uint64_t> held;
    for (uint64_t x = 0; x < 400; ++x)
        if (remake.buttons(x) == 0x0010) held.push_back(x);
    // The button is held for 15 updates out of every 180: 0–14, 180–194 and 360–374, the last
    // press ending before the scan stops at 400.
    std::vector<uint64_t> expected;
    for (const uint64_t start : {0, 180, 360})
        for (uint64_t x = start; x < start + 15; ++x) expected.push_back(x);
    EXPECT_EQ(held, expected);
}

TEST(DemoPlayer, MenuTabsFollowTheClipsThirds) {
    Clip clip = morvek_test::demo_clip("roll", "Roll", 9, Feature{.name = Name::Randomizer});
    clip.randomizer = morvek_pc::demo::randomized::Scene{};
    clip.randomizer->menu_tabs = {4, 2, 6};
    Player p = Player::create({clip});
    // 540 ticks split into thirds of 180, and each edge is tried on both sides. At the clip's end
    // and beyond it the last tab stays, so the index never leaves the three tabs.
    const std::pair<uint64_t, uint8_t> at[] = {{0, 4}, {179, 4}, {180, 2}, {359, 2}, {360, 6}, {540, 6}, {900, 6}};
    for (const auto& [ticks, tab] : at) {
        p.ticks = ticks;
        EXPECT_EQ(p.randomizer_tab(), tab) << ticks;
    }
    EXPECT_EQ(single(Name::Moon).randomizer_tab(), std::nullopt);
}

TEST(DemoSection, SplitsAFractionIntoEqualSections) {
    EXPECT_EQ(morvek_pc::demo::section(0.0f, 5), 0u);
    EXPECT_EQ(morvek_pc::demo::section(0.2f, 5), 1u);
    // 1.0 × 5 would give section 5, one past the end, so it is cut to 4. Negative fractions go to
    // the first section, NaN to the last, and a count of zero answers 0.
    EXPECT_EQ(morvek_pc::demo::section(1.0f, 5), 4u);
    EXPECT_EQ(morvek_pc::demo::section(-3.0f, 5), 0u);
    EXPECT_EQ(morvek_pc::demo::section(std::nanf(""), 5), 4u);
    EXPECT_EQ(morvek_pc::demo::section(0.5f, 0), 0u);
}

}  // namespace
}  // namespace demo_player_test
