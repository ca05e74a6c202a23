/*
 * Steps thrown smoke bombs, sleeping bombs and status clouds one update at a time through a traced
 * test scene, then checks their state, their collider and the effects they logged. A bomb has two
 * stages told apart by its age: at 0 it is in flight, bouncing or falling, and from 1 on it has
 * burst and counts up until advance returns false. The item and its collider share the slot kBomb,
 * so a test has to create that collider before stepping, except where its absence is the point. Y
 * grows downwards throughout, so negative heights are above the ground at 0.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/morvek2/items/cloud.h"
#include "core/morvek2/items/sleep_bomb.h"
#include "core/morvek2/items/smoke.h"
#include "core/morvek2/world/item_effects.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::items {
namespace {

using math::Vector3;
using morvek_test::TracedScene;
using world::items::ItemEffect;
namespace fx = world::items::effect;
using cloud::Cloud;
using flight::Flight;
using sleep_bomb::SleepBomb;
using smoke::Smoke;

constexpr size_t kBomb = 3;  // the bomb's or cloud's scene model
// Coming to rest changes these flags: the smoke bomb's 0x100A gains bit 0x4000 and becomes 0x500A,
// while the sleeping bomb's 0x1212 also loses 0x0200 and becomes 0x5012.
constexpr uint16_t kSmokeThrown = 0x100A;
constexpr uint16_t kSleepThrown = 0x1212;

// Age is left at its default, so the bomb starts in flight. The transform starts at the flight's
// position, as the two have to agree until the first update moves them.
template <class Bomb>
Bomb thrown_bomb(const Flight& f) {
    Bomb b;
    b.owner = 1;
    b.flight = f;
    b.transform.translation = f.position;
    return b;
}

// Works for both bomb types because they take the same arguments. The result carries an error, or
// else whether the bomb still exists after this update.
template <class Bomb>
morvek_assets::Result<bool> bomb_step(TracedScene& t, Bomb& b) {
    auto effects = t.traced();
    return b.advance(kBomb, t.context(), effects, t.random);
}

// A cloud does not fly, so it gets the collider table alone where a bomb needs the whole item
// context.
morvek_assets::Result<bool> cloud_step(TracedScene& t, Cloud& c) {
    auto effects = t.traced();
    return c.advance(kBomb, t.slots, effects, t.random);
}

// ---- The throw ------------------------------------------------------------------

TEST(Morvek2ThrownBomb, ABounceHalvesWithArithmeticShifts) {
    // The position moves by the old velocity before gravity is added: -40 + 40 reaches the floor
    // at 0, and only then does 40 + 16 give the 56 that the bounce halves. Speed halves as well,
    // from 8 to 4, and gravity is still 16 for the next arc.
    TracedScene t;
    t.collider(kBomb, kSmokeThrown);
    Smoke s = thrown_bomb<Smoke>({{5000, -40, 5000}, {7, 40, -7}, 16, 8, 0, false});
    const auto alive = bomb_step(t, s);
    ASSERT_TRUE(alive.ok()) << alive.error();
    EXPECT_TRUE(*alive);
    EXPECT_EQ(s.age, 0);
    // Landed with its Y velocity at 56: up again at 28, -7 halved to -4.
    EXPECT_EQ(s.flight, (Flight{{5007, 0, 4993}, {3, -28, -4}, 16, 4, 0, false}));
    // The model is placed after the move, so it shows the landing position in the same update.
    EXPECT_EQ(t.models[kBomb].local.translation, (Vector3<int32_t>{5007, 0, 4993}));
    EXPECT_TRUE(t.log.empty());
}

// Speed serves as the bounce counter: 8 halves to 4, 2, 1 and 0 on successive landings. Reaching 0
// does not burst the bomb yet; it still makes that last hop, and the landing after it sets the
// age.
TEST(Morvek2ThrownBomb, BouncesDownToRestThenBurstsOnTheNextLanding) {
    struct Case {
        std::string name;
        bool sleeping;
        uint16_t thrown, resting;
    };
    for (const Case& c : {Case{"smoke", false, kSmokeThrown, 0x500A}, Case{"sleep", true, kSleepThrown, 0x5012}}) {
        SCOPED_TRACE(c.name);
        TracedScene t;
        t.collider(kBomb, c.thrown);
        const Flight start{{5000, -20, 5000}, {40, 40, 0}, 16, 8, 0, false};
        Smoke s = thrown_bomb<Smoke>(start);
        SleepBomb z = thrown_bomb<SleepBomb>(start);
        std::vector<int32_t> speeds;
        bool airborne_at_rest = false;
        int updates = 0;
        // The bound only keeps a bomb that never bursts from hanging the test; the loop is meant
        // to leave through the break.
        for (; updates < 200; ++updates) {
            const int32_t before = c.sleeping ? z.flight.speed : s.flight.speed;
            const auto alive = c.sleeping ? bomb_step(t, z) : bomb_step(t, s);
            ASSERT_TRUE(alive.ok()) << alive.error();
            ASSERT_TRUE(*alive);
            const Flight& f = c.sleeping ? z.flight : s.flight;
            // Leaves before the speed is recorded, so the list holds bounces only and not the
            // landing that bursts the bomb.
            if ((c.sleeping ? z.age : s.age) != 0) break;
            if (f.speed != before) speeds.push_back(f.speed);
            // Seen only if the bounce that brings the speed to 0 still lifts the bomb above the
            // floor.
            if (f.speed == 0 && f.position.y < 0) airborne_at_rest = true;
        }
        EXPECT_EQ(speeds, (std::vector<int32_t>{4, 2, 1, 0}));
        EXPECT_TRUE(airborne_at_rest);
        const Flight& f = c.sleeping ? z.flight : s.flight;
        EXPECT_EQ(f.position.y, 0);
        EXPECT_EQ(t.slots.get(kBomb)->flags, c.resting);
        EXPECT_TRUE(t.log.empty());
    }
}

// Speed 300 would allow many bounces on ground, but under water the first landing bursts the bomb.
// The collider keeps its thrown flags too, unlike after a landing on ground.
TEST(Morvek2ThrownBomb, IntoWaterItBurstsAtOnceOnTheBed) {
    TracedScene t;
    t.collider(kBomb, kSmokeThrown);
    Smoke s = thrown_bomb<Smoke>({{15000, -45, 5000}, {0, 50, 0}, 16, 300, 0, false});
    int updates = 0;
    while (s.age == 0 && updates++ < 20) ASSERT_TRUE(bomb_step(t, s).ok());
    EXPECT_EQ(s.age, 1);
    EXPECT_TRUE(s.flight.submerged);
    EXPECT_EQ(s.flight.speed, 300);  // no bounce
    EXPECT_EQ(s.flight.position.y, morvek_test::kItemBed);
    EXPECT_EQ(t.slots.get(kBomb)->flags, kSmokeThrown);
    // The first update ends at -45 + 50 = 5, just under the surface at 0, and the splash is
    // reported there. Nothing else is logged on the way down or by the burst itself.
    EXPECT_EQ(t.log, (std::vector<ItemEffect>{fx::Splash{{15000, 5, 5000}}}));
}

// One update takes the bomb from -16777000 to -16778000, outside the range a flight accepts. That
// is an ordinary end and not an error: the result is ok and holds false.
TEST(Morvek2ThrownBomb, OutOfTheWorldItIsGone) {
    TracedScene t;
    t.collider(kBomb, kSleepThrown);
    const Flight up{{5000, -16777000, 5000}, {0, -1000, 0}, 16, 300, 0, false};
    Smoke s = thrown_bomb<Smoke>(up);
    SleepBomb z = thrown_bomb<SleepBomb>(up);
    // Both steps run, in this order, before the loop body sees the first result.
    for (auto alive : {bomb_step(t, s), bomb_step(t, z)}) {
        ASSERT_TRUE(alive.ok()) << alive.error();
        EXPECT_FALSE(*alive);
    }
}

// The flags 0x1200 and 0x1000 differ only in bit 0x0200, and only the second stops the bomb, so
// that bit marks a collider as pass-through. The wall comes after a pass-through contact to show
// that the search goes on past the first one.
TEST(Morvek2ThrownBomb, ASleepingBombDropsAtWhateverIsSolid) {
    struct Case {
        std::string name;
        std::vector<uint16_t> others;
        bool stops;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, false},
        {"only pass-through", {0x1200, 0x0200}, false},
        {"pass-through, then a wall", {0x1200, 0x1000}, true},
        {"a body", {0x2000}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TracedScene t;
        t.collider(kBomb, kSleepThrown);
        std::vector<size_t> touched;
        // The other colliders go into slots from 5 up, clear of the bomb's own slot 3.
        for (size_t i = 0; i < c.others.size(); ++i) touched.push_back(t.collider(5 + i, c.others[i]));
        t.touch(kBomb, touched);
        SleepBomb z = thrown_bomb<SleepBomb>({{5000, -3000, 5000}, {30, -20, 40}, 16, 300, 0, false});
        const auto alive = bomb_step(t, z);
        ASSERT_TRUE(alive.ok()) << alive.error();
        EXPECT_TRUE(*alive);
        // Moved first, then stopped across: it falls on from there.
        EXPECT_EQ(z.flight.position, (Vector3<int32_t>{5030, -3020, 5040}));
        // Gravity acts in both cases, -20 + 16 = -4; a stop clears only the horizontal velocity
        // and the speed. With speed 0 the next landing on ground bursts the bomb instead of
        // bouncing it.
        EXPECT_EQ(z.flight.velocity, (c.stops ? Vector3<int32_t>{0, -4, 0} : Vector3<int32_t>{30, -4, 40}));
        EXPECT_EQ(z.flight.speed, c.stops ? 0 : 300);
        EXPECT_EQ(t.models[kBomb].local.translation, z.flight.position);
    }
}

// ---- Smoke ----------------------------------------------------------------------

TEST(Morvek2SmokeBomb, PuffsSoundAndGrowthByAge) {
    for (const bool submerged : {false, true}) {
        SCOPED_TRACE(submerged);
        TracedScene t;
        t.collider(kBomb, submerged ? kSmokeThrown : 0x500A);
        t.slots.get_mut(kBomb)->size = {40, 20, 40};
        Smoke s = thrown_bomb<Smoke>({{5000, -100, 5000}, {}, 16, 0, 0, submerged});
        s.age = 1;
        // A burst bomb no longer copies its flight position into the transform, so this odd
        // translation must reach the model unchanged on each update.
        s.transform.translation = {1, 2, 3};  // shown as it is
        std::vector<std::pair<int32_t, ItemEffect>> events;
        // Indexed by the age after the update, which is one more than the age the update began
        // with; 82 entries leave room for index 81.
        std::vector<int16_t> widths(82);
        int32_t last = 0;
        for (;;) {
            t.log.clear();
            const int32_t before = s.age;
            const auto alive = bomb_step(t, s);
            ASSERT_TRUE(alive.ok()) << alive.error();
            EXPECT_EQ(t.models[kBomb].local.translation, (Vector3<int32_t>{1, 2, 3}));
            for (const ItemEffect& e : t.log) events.emplace_back(s.age, e);
            widths[size_t(s.age)] = t.slots.get(kBomb)->size.x;
            // The height jumps from 20 to 4000 in one update at age 33, while the width goes on
            // growing after that.
            EXPECT_EQ(t.slots.get(kBomb)->size.y, s.age > 32 && !submerged ? 4000 : 20);
            if (!*alive) {
                last = before;
                break;
            }
        }
        EXPECT_EQ(last, 80);  // alive with 79 before, n = 80
        if (submerged) {
            EXPECT_TRUE(events.empty());
            EXPECT_EQ(widths[64], 40);
            continue;
        }
        // The sound plays at the bomb itself. The puffs rise above it, the larger kind numbers at
        // -100 - 600 = -700 and the other at -100 - 1500 = -1600.
        const Vector3<int32_t> at{5000, -100, 5000};
        const std::vector<std::pair<int32_t, ItemEffect>> expected = {
            {6, fx::Sound{52, at}},
            {8, fx::Smoke{2, {5000, -700, 5000}}},
            {16, fx::Smoke{1, {5000, -1600, 5000}}},
            {40, fx::Smoke{2, {5000, -700, 5000}}},
        };
        EXPECT_EQ(events, expected);
        EXPECT_EQ(widths[32], 40);
        // From age 33 to 64 the width is 64 times the age less 800: 33 * 64 - 800 = 1312 and 64 *
        // 64 - 800 = 3296. After that it holds.
        EXPECT_EQ(widths[33], 1312);
        EXPECT_EQ(widths[40], 1760);  // the puff's update grows it too
        EXPECT_EQ(widths[64], 3296);
        EXPECT_EQ(widths[65], 3296);
        EXPECT_EQ(widths[80], 3296);
    }
}

// ---- Sleeping gas ---------------------------------------------------------------

TEST(Morvek2SleepBomb, GasEverySixteenGrowingToItsWidth) {
    for (const bool submerged : {false, true}) {
        SCOPED_TRACE(submerged);
        TracedScene t;
        t.collider(kBomb, 0x5012);
        t.slots.get_mut(kBomb)->size = {400, 400, 400};
        SleepBomb z = thrown_bomb<SleepBomb>({{5000, -100, 5000}, {}, 16, 0, 0, submerged});
        z.age = 1;
        std::vector<int32_t> gassed;
        // Indexed by the age before the update, unlike the smoke bomb's widths above.
        std::vector<int16_t> widths(100);
        int32_t gone_at = 0;
        for (int update = 0; update < 200; ++update) {
            t.log.clear();
            const int32_t before = z.age;
            const auto alive = bomb_step(t, z);
            ASSERT_TRUE(alive.ok()) << alive.error();
            if (!*alive) {
                gone_at = before;
                // The update that ends the bomb leaves its age alone, so it stays at 96.
                EXPECT_EQ(z.age, before);
                break;
            }
            EXPECT_EQ(z.age, before + 1);
            widths[size_t(before)] = t.slots.get(kBomb)->size.x;
            for (const ItemEffect& e : t.log) {
                EXPECT_EQ(e, (ItemEffect{fx::SleepGas{uint16_t(before), {5000, -100, 5000}}}));
                gassed.push_back(before);
            }
        }
        EXPECT_EQ(gone_at, 96);
        if (submerged) {
            EXPECT_TRUE(gassed.empty());
            EXPECT_EQ(widths[50], 400);
            continue;
        }
        EXPECT_EQ(gassed, (std::vector<int32_t>{1, 17, 33, 49, 65, 81}));
        // The width is set from the age and not added to the old one: 400 drops to 1 * 128 = 128.
        // It reaches 32 * 128 = 4096, then settles slightly lower at 4000 from age 33.
        EXPECT_EQ(widths[1], 128);
        EXPECT_EQ(widths[31], 3968);
        EXPECT_EQ(widths[32], 4096);
        EXPECT_EQ(widths[33], 4000);
        EXPECT_EQ(widths[95], 4000);
        EXPECT_EQ(t.slots.get(kBomb)->size.y, 4000);
    }
}

// ---- Status clouds --------------------------------------------------------------

TEST(Morvek2StatusCloud, OneDispersingSmokeByItsColliderKind) {
    struct Case {
        uint16_t flags;
        uint8_t kind;
    };
    for (const Case& c : {Case{0x500A, 2}, Case{0x5012, 0}, Case{0x501C, 1}, Case{0x5040, 0}}) {
        SCOPED_TRACE(c.flags);
        TracedScene t;
        t.collider(kBomb, c.flags);
        t.slots.get_mut(kBomb)->size = {40, 20, 40};
        Cloud cloud{std::nullopt, {5000, -900, 5000}, {12, -3, 40}, 0};
        std::vector<int16_t> widths;
        int updates = 0;
        // The log is not cleared between updates, so the single entry expected below covers the
        // cloud's whole life.
        for (;; ++updates) {
            const auto alive = cloud_step(t, cloud);
            ASSERT_TRUE(alive.ok()) << alive.error();
            if (!*alive) break;
            widths.push_back(t.slots.get(kBomb)->size.x);
        }
        EXPECT_EQ(updates, 80);
        // Unlike a sleeping bomb, the cloud counts the update that ends it as well: 80 live
        // updates, then 81.
        EXPECT_EQ(cloud.age, 81);
        EXPECT_EQ(t.log, (std::vector<ItemEffect>{fx::DispersingSmoke{c.kind, {5000, -900, 5000}, {12, -3, 40}}}));
        EXPECT_EQ(widths[31], 40);    // n = 32
        // Growth is 64 times the age with nothing taken off, so 33 * 64 = 2112 and 64 * 64 = 4096,
        // wider than the smoke bomb's at each step.
        EXPECT_EQ(widths[32], 2112);  // n = 33
        EXPECT_EQ(widths[63], 4096);
        EXPECT_EQ(widths[79], 4096);
        EXPECT_EQ(t.slots.get(kBomb)->size.y, 4000);
    }
}

// ---- Messages -------------------------------------------------------------------

TEST(Morvek2CloudKinds, MissingColliders) {
    // With speed 0 this landing is the one that bursts a bomb, and changing to the resting flags
    // needs the collider.
    const Flight landing{{5000, -20, 5000}, {0, 40, 0}, 16, 0, 0, false};
    TracedScene t;  // no collider anywhere
    Smoke resting = thrown_bomb<Smoke>(landing);
    Smoke growing = thrown_bomb<Smoke>({{5000, -100, 5000}, {}, 16, 0, 0, false});
    // The next update reaches age 33, the first that has to resize the collider.
    growing.age = 32;
    SleepBomb dropping = thrown_bomb<SleepBomb>(landing);
    SleepBomb gassing = thrown_bomb<SleepBomb>({{5000, -100, 5000}, {}, 16, 0, 0, false});
    gassing.age = 3;
    // Age 5 is long before a cloud grows, yet the update already fails, because the collider is
    // required before then.
    Cloud cloud{1, {}, {}, 5};
    const std::vector<std::pair<morvek_assets::Result<bool>, std::string>> cases = {
        {bomb_step(t, resting), "Missing Morvek 2 smoke collider"},
        {bomb_step(t, growing), "Missing Morvek 2 smoke collider"},
        {bomb_step(t, dropping), "Missing Morvek 2 sleep-bomb collider"},
        {bomb_step(t, gassing), "Missing Morvek 2 sleep-bomb collider"},
        {cloud_step(t, cloud), "Missing Morvek 2 status-cloud collider"},
    };
    for (const auto& [result, message] : cases) {
        SCOPED_TRACE(message);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), message);
    }
    // A thrown sleeping bomb without a collider skips its stop test.
    SleepBomb flying = thrown_bomb<SleepBomb>({{5000, -3000, 5000}, {30, -20, 40}, 16, 300, 0, false});
    const auto alive = bomb_step(t, flying);
    ASSERT_TRUE(alive.ok()) << alive.error();
    EXPECT_EQ(flying.flight.speed, 300);
}

}  // namespace
}  // namespace morvek_core::morvek2::items
