/*
 * Checks what the spawning methods of Effects put into a pool: how many entries, with which start
 * values, and at what cost in random draws. A test calls spawners with a seeded generator and
 * reads the entries back by index with std::get, so the order in which a spawner adds its entries
 * is part of what is checked. Where a value depends on chance, a copy of the generator made before
 * the call supplies the same draw for the expected result. Some tests also need a collision stage
 * for floor and water, and the splash test runs the pool's update to see delayed effects arrive.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/effects.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::effects {
namespace {

using math::Vector3;
using morvek_assets::morvek2::effects::Rules;

const math::Math& math_() { return morvek_test::synthetic_math(); }

// Distinct weights per row, shift words with high bits set.
Rules rules() {
    Rules r;
    for (size_t k = 0; k < r.spread.size(); ++k) {
        // Row 0 becomes {1, 0, 0, 16} and row 3 becomes {4, -3, 6, 13}. No two rows are alike, so
        // using the wrong row can show up in a result.
        r.spread[k] = {int32_t(k) + 1, -int32_t(k), 2 * int32_t(k), 16 - int32_t(k)};
        // The low five bits hold the shift, 0, 1 or 2 in turn, so row 4 gets 0xFFFFFF21 and shifts
        // by 1. The word has to be masked before use, because C++ leaves a shift of a 32-bit value
        // by 32 or more undefined.
        r.spread_shift[k] = 0xFFFFFF20u | uint32_t(k % 3);
    }
    // Both lists hold indices into the node list handed to burn and heal, not node numbers.
    r.burn_parts = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    r.heal_parts = {0, 2, 4, 6, 8, 10};
    return r;
}

// Pins the number of draws as well as the number of entries, because one draw more or less in a
// spawner shifts every later random value of a run.
TEST(Morvek2Spawners, DrawsAndEntries) {
    const Rules rule = rules();
    // The value at index i is i + 3, so a spawner that stored the index instead of the node would
    // be noticed.
    const std::vector<size_t> nodes{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Case {
        const char* name;
        std::function<morvek_assets::Status(Effects&, random::Random&)> spawn;
        uint64_t draws;
        size_t entries;
    };
    const Vector3<int32_t> at{100, -200, 3000};
    // The suppressing flag stops kind 0 of smoke and trail entirely, without a draw, while kind 1
    // still spawns with the flag set.
    const std::vector<Case> cases = {
        {"dust suppressed", [&](Effects& e, random::Random& r) { return e.smoke(at, 0, true, math_(), r); }, 0, 0},
        {"dust", [&](Effects& e, random::Random& r) { return e.smoke(at, 0, false, math_(), r); }, 24, 1},
        {"smoke 1 suppressed", [&](Effects& e, random::Random& r) { return e.smoke(at, 1, true, math_(), r); }, 8, 1},
        {"smoke 2", [&](Effects& e, random::Random& r) { return e.smoke(at, 2, false, math_(), r); }, 16, 1},
        {"smoke 4", [&](Effects& e, random::Random& r) { return e.smoke(at, 4, false, math_(), r); }, 0, 1},
        {"trail suppressed", [&](Effects& e, random::Random& r) { return e.trail(at, {8, 8}, 0, true, r); }, 0, 0},
        {"trail 1", [&](Effects& e, random::Random& r) { return e.trail(at, {8, 8}, 1, true, r); }, 16, 1},
        {"bubbles", [&](Effects& e, random::Random& r) { return e.trail(at, {8, 8}, 2, false, r); }, 8, 1},
        {"burn", [&](Effects& e, random::Random&) { return e.burn(nodes, 10, 120, rule); }, 0, 14},
        {"heal", [&](Effects& e, random::Random& r) { return e.heal(nodes, 1, rule, r); }, 60, 7},
        {"blood", [&](Effects& e, random::Random& r) { return e.blood({at, 100, 300, 20}, math_(), rule, r); }, 0, 4},
        {"explosion", [&](Effects& e, random::Random& r) { return e.explosion(at, false, math_(), r); }, 96, 6},
        {"small explosion", [&](Effects& e, random::Random& r) { return e.explosion(at, true, math_(), r); }, 30, 2},
        {"dispersing smoke 3",
         [&](Effects& e, random::Random& r) { return e.dispersing_smoke(at, {1, -2, 3}, 3, r); }, 24, 1},
        {"confusion powder", [&](Effects& e, random::Random&) { return e.confusion_powder(at, 100, math_(), rule); }, 0,
         6},
        {"sleep gas", [&](Effects& e, random::Random&) { return e.sleep_gas(at, 7, math_()); }, 0, 1},
        {"flash", [&](Effects& e, random::Random&) { return e.flash(at, 1); }, 0, 1},
        {"fuse", [&](Effects& e, random::Random& r) { return e.fuse(at, rule, r); }, 4, 1},
        {"impact", [&](Effects& e, random::Random& r) { return e.impact(at, {300, 0, -400}, math_(), rule, r); }, 4, 1},
        {"directional blood",
         [&](Effects& e, random::Random& r) { return e.directional_blood(at, {256, 0, 0}, 128, 4, rule, r); }, 4, 1},
        {"paper", [&](Effects& e, random::Random& r) { return e.paper(at, 1, math_(), r); }, 16 * 32, 16},
        {"water spray", [&](Effects& e, random::Random& r) { return e.water_spray(at, 256, r); }, 240, 4},
    };
    // A fresh pool and the same seed for each case keep the counts independent of the order of the
    // table.
    for (const Case& c : cases) {
        Effects pool;
        random::Random random(12345);
        ASSERT_TRUE(c.spawn(pool, random).ok()) << c.name;
        // The draws of a blood spurt vary with the seed, so the 0 in its row is not compared;
        // BloodSpurtDrawsByItsActiveDrops works out the real count.
        if (std::string(c.name) != "blood") {
            EXPECT_EQ(random.calls, c.draws) << c.name;
        }
        EXPECT_EQ(pool.effects.size(), c.entries) << c.name;
    }
    // Kinds 0 to 4 exist. Kind 5 has to be refused before the first draw, so that a failed call
    // leaves the random sequence where it was.
    Effects pool;
    random::Random random(1);
    const auto unknown = pool.smoke(at, 5, false, math_(), random);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), "Unknown Morvek 2 smoke effect");
    EXPECT_EQ(random.calls, 0u);
}

// The pool is shared through the whole test and each successful call adds one entry, so the
// indices 0 to 4 below follow the order of the calls. A spawn added in between would shift them.
TEST(Morvek2Spawners, FamiliesByHand) {
    const Rules rule = rules();
    Effects pool;
    random::Random random(8);
    ASSERT_TRUE(pool.dispersing_smoke({0, 0, 0}, {1, -2, 3}, 3, random).ok());
    const auto& one = std::get<sprites::Sprites>(pool.effects[0]);
    EXPECT_EQ(one.particles.size(), 1u);
    EXPECT_EQ(one.frames[0].sprite, 25);
    EXPECT_EQ(one.velocity, (Vector3<int16_t>{1, -2, 3}));
    // Blood exactly for (128, 0, 0).
    ASSERT_TRUE(pool.directional_blood({}, {256, 0, 0}, 0x000080, 4, rule, random).ok());
    // The lowest byte is the first colour component: 0x000180 splits into 128, 1, 0. That single
    // extra 1 is enough to lose the blood flag.
    ASSERT_TRUE(pool.directional_blood({}, {256, 0, 0}, 0x000180, 4, rule, random).ok());
    EXPECT_TRUE(std::get<points::Points>(pool.effects[1]).blood);
    EXPECT_FALSE(std::get<points::Points>(pool.effects[2]).blood);
    EXPECT_EQ(std::get<points::Points>(pool.effects[2]).colour, (std::array<uint8_t, 3>{128, 1, 0}));
    // Direction (256, 0): p = q = 1, r = 2, s = -2 before the rule rows.
    Rules first = rule;
    // A first weight of 16 with no shift passes p and r through unchanged, which gives the 1 and 2
    // expected as x and z of the velocity.
    first.spread[0] = {16, 0, 0, 0};
    first.spread_shift[0] = 0;
    // The copy must be taken before the spawn, while both generators stand at the same state. A
    // draw of 45 would give a y velocity of -(20 + 5) = -25.
    random::Random copy = random;
    const int32_t d1 = copy.next();
    ASSERT_TRUE(pool.directional_blood({}, {256, 0, 0}, 0x000080, 4, first, random).ok());
    EXPECT_EQ(std::get<points::Points>(pool.effects[3]).particles[0].velocity,
              (Vector3<int16_t>{1, int16_t(-(20 + d1 % 20)), 2}));
    ASSERT_TRUE(pool.flash({}, 0).ok());
    const auto& flash = std::get<sprites::Sprites>(pool.effects[4]);
    EXPECT_EQ(flash.frames[0].sprite, 16);
    EXPECT_EQ(flash.contact, ContactKind::Spark);
    EXPECT_FALSE(pool.paper({}, 4, math_(), random).ok());
}

TEST(Morvek2Spawners, DeathPoolLiesOnTheFloorBelow) {
    morvek_test::BloodStage stage;
    Effects pool;
    // The positions are named variables because death_pool writes the height it finds back into
    // its argument: wet.y goes from -100 to 0 and slope.y from -100 to 250.
    Vector3<int32_t> nowhere{morvek_test::kBloodOutsideX, -100, 3000};
    ASSERT_TRUE(pool.death_pool(nowhere, stage.collision, stage.cursor).ok());
    Vector3<int32_t> wet{morvek_test::kBloodWaterX, -100, 3000};
    ASSERT_TRUE(pool.death_pool(wet, stage.collision, stage.cursor).ok());
    Vector3<int32_t> slope{morvek_test::kBloodSlopeX, -100, 3000};
    ASSERT_TRUE(pool.death_pool(slope, stage.collision, stage.cursor).ok());
    // At the outside point the pool is still created, at the height it was given and with the
    // default plane.
    const auto& flat = std::get<blood::Pool>(pool.effects[0]);
    EXPECT_EQ(flat.plane, surface::Plane{});
    EXPECT_EQ(flat.age, 0);
    EXPECT_EQ(flat.lifetime, 300);
    EXPECT_EQ(flat.position.y, -100);
    // On water the pool starts at age 172 instead of 0, so it is already well into its life when
    // it appears.
    EXPECT_EQ(std::get<blood::Pool>(pool.effects[1]).age, 172);
    EXPECT_EQ(wet.y, 0);
    const auto& sloped = std::get<blood::Pool>(pool.effects[2]);
    EXPECT_EQ(sloped.plane, (surface::Plane{{1000, 1000}, {50, 0}}));
    EXPECT_EQ(sloped.age, 0);
    EXPECT_EQ(slope.y, 250);
}

TEST(Morvek2Spawners, BloodSpurtDrawsByItsActiveDrops) {
    const Rules rule = rules();
    // Seeds until each count of extra drops shows.
    std::array<bool, 4> seen{};
    // The search ends once both extremes, no extra drop and three extra drops, have turned up. The
    // checks inside hold for whatever count a seed gives.
    for (uint32_t seed = 0; seed < 200 && !(seen[0] && seen[3]); ++seed) {
        random::Random random(seed);
        Effects pool;
        ASSERT_TRUE(pool.blood({{0, -500, 2000}, 100, 0, 20}, math_(), rule, random).ok());
        const auto& b = std::get<blood::Blood>(pool.effects.back());
        size_t active = 0;
        // An unused drop is marked by an age equal to the lifetime of 180, so a drop with another
        // age counts as active.
        for (const blood::Drop& d : b.drops) active += d.age != 180;
        // The first drop is taken to be active in each spurt. The subtraction is unsigned and the
        // result indexes seen, so it relies on one to four active drops.
        const size_t extra = active - 1;
        seen[extra] = true;
        // A spurt costs 19 draws plus two for each extra drop: 19 with none, 25 with three.
        EXPECT_EQ(random.calls, 19u + 2 * extra);
        EXPECT_EQ(b.lifetime, 180);
        EXPECT_EQ(b.gravity, 20);
        for (size_t j = active; j < blood::kDrops; ++j) {
            EXPECT_EQ(b.drops[j].position, (Vector3<int32_t>{}));
            EXPECT_EQ(b.drops[j].velocity.y, 0);
        }
        // A spurt adds four entries, with the Blood entry last. The spray at index 2 starts at a
        // negative age, unlike the Blood entry's drops that are merely unused.
        const auto& spray = std::get<points::Points>(pool.effects[2]);
        EXPECT_EQ(spray.age, -8);
        EXPECT_EQ(spray.gravity, 10);
        EXPECT_TRUE(spray.blood);
    }
    EXPECT_TRUE(seen[0]);
    EXPECT_TRUE(seen[3]);
    Effects pool;
    random::Random random(3);
    // A speed of 1 already counts as zero and is refused before any draw.
    const auto zero = pool.blood({{}, 1, 0, 20}, math_(), rule, random);
    ASSERT_FALSE(zero.ok());
    EXPECT_EQ(zero.error(), "Zero Morvek 2 blood speed");
    EXPECT_EQ(random.calls, 0u);
}

// The alternation lives in the pool, not in the caller: two equal calls give different start ages,
// and the flag is back at false after the pair.
TEST(Morvek2Spawners, BloodSpurtsAlternate) {
    const Rules rule = rules();
    Effects pool;
    random::Random random(99);
    ASSERT_TRUE(pool.blood({{0, -500, 2000}, 100, 0, 20}, math_(), rule, random).ok());
    ASSERT_TRUE(pool.blood({{0, -500, 2000}, 100, 0, 20}, math_(), rule, random).ok());
    EXPECT_FALSE(pool.alternate);
    // With four entries for each spurt, the two Blood entries sit at indices 3 and 7. The first
    // drop starts at -4 in the first spurt and at 0 in the second.
    EXPECT_EQ(std::get<blood::Blood>(pool.effects[3]).drops[0].age, -4);
    EXPECT_EQ(std::get<blood::Blood>(pool.effects[7]).drops[0].age, 0);
}

// Sets just the first rule row, so the first particle's velocity can be followed from one draw to
// its final components.
TEST(Morvek2Spawners, BloodSpurtFirstSprayByHand) {
    Rules rule;
    rule.spread[0] = {16, 0, 0, 0};
    rule.spread_shift[0] = 1;
    Effects pool;
    random::Random random(7);
    random::Random copy = random;
    const int32_t d1 = copy.next();
    ASSERT_TRUE(pool.blood({{10, 20, 30}, 100, 0, 20}, math_(), rule, random).ok());
    const auto& spray = std::get<points::Points>(pool.effects[0]);
    // Angle -64: dir = (−sin(−64), −cos(−64)) scaled by 100 − d1 % 50.
    const auto [s, c] = math_().pair(-64);
    // A draw of 130 gives 130 % 50 = 30 and a speed of 70.
    const int32_t p = 100 - d1 % 50;
    // The sine and cosine carry 12 fraction bits. The shift rounds toward minus infinity, so a
    // division by 4096 would differ for negative products: -1 >> 12 is -1, but -1 / 4096 is 0.
    const Vector3<int16_t> v{int16_t((-s * p) >> 12), -20, int16_t((-c * p) >> 12)};
    EXPECT_EQ(spray.particles[0].velocity, v);
    // The particle starts two steps along its velocity, so a y velocity of -20 puts it at -40.
    EXPECT_EQ(spray.particles[0].position, (Vector3<int16_t>{int16_t(v.x * 2), -40, int16_t(v.z * 2)}));
    EXPECT_EQ(spray.origin, (Vector3<int32_t>{10, 20, 30}));
    EXPECT_EQ(spray.colour, (std::array<uint8_t, 3>{128, 0, 0}));
    EXPECT_EQ(spray.lifetime, 24);
}

TEST(Morvek2Spawners, BurnSkipsMissingPartsKeepingItsCount) {
    Rules rule = rules();
    rule.burn_parts[2] = 40;  // past the node list
    const std::vector<size_t> nodes{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Effects pool;
    ASSERT_TRUE(pool.burn(nodes, 10, 120, rule).ok());
    // One of the 14 parts has no node and is dropped without an error, which leaves 13 entries.
    ASSERT_EQ(pool.effects.size(), 13u);
    const auto& third = std::get<sprites::Sprites>(pool.effects[2]);  // list entry 3
    EXPECT_EQ(third.node, 6u);
    // Ages go by the place in the part list, not in the pool: list entry 3 is stored at index 2
    // and starts at 10, and list entry 13 is stored at index 12 and starts at 60.
    EXPECT_EQ(third.particles[0].age, 10);
    EXPECT_EQ(third.frames, sprites::frame_range(12, 15));
    EXPECT_EQ(third.emission, Emission::Flame);
    EXPECT_EQ(third.depth_bias, -16);
    EXPECT_EQ(std::get<sprites::Sprites>(pool.effects[12]).particles[0].age, 60);
}

TEST(Morvek2Spawners, SpawnedEntriesByHand) {
    Effects pool;
    random::Random random(21);
    random::Random copy = random;
    ASSERT_TRUE(pool.trail({1, 2, 3}, {-9, 7}, 2, false, random).ok());
    const auto& s = std::get<sprites::Sprites>(pool.effects[0]);
    EXPECT_EQ(s.frames, (std::vector<sprites::Frame>{{34, 0}}));
    EXPECT_EQ(s.lifetime, 16);
    EXPECT_EQ(s.size, (std::array<std::array<int16_t, 2>, 2>{{{64, 64}, {256, 256}}}));
    EXPECT_EQ(s.velocity, (Vector3<int16_t>{0, -64, 0}));
    EXPECT_EQ(s.fade, (Vector3<int16_t>{-8, -8, -8}));
    // Each particle takes two draws, x first and then z, which makes the 8 draws of the bubbles
    // case. Masking and subtracting gives -128 to 127, y runs -384, -256, -128, 0, and the ages 0,
    // -2, -4, -6 stagger the starts.
    for (size_t k = 0; k < 4; ++k) {
        const int32_t d1 = copy.next();
        const int32_t d2 = copy.next();
        EXPECT_EQ(s.particles[k].offset,
                  (Vector3<int16_t>{int16_t((d1 & 255) - 128), int16_t(128 * int(k) - 384), int16_t((d2 & 255) - 128)}));
        EXPECT_EQ(s.particles[k].age, -2 * int(k));
    }
    ASSERT_TRUE(pool.trail({1, 2, 3}, {-9, 7}, 0, false, random).ok());
    // The given direction is negated and halved by a shift: 9 >> 1 is 4 and -7 >> 1 is -4, where a
    // division would give -3. Kind 2 above ignores the direction.
    EXPECT_EQ(std::get<sprites::Sprites>(pool.effects[1]).velocity, (Vector3<int16_t>{4, 0, -4}));
}

TEST(Morvek2Spawners, ScriptedSequenceIsDeterministic) {
    const auto run = [] {
        const Rules rule = rules();
        // Three nodes are fewer than the rule's part indices reach, so burn and heal also have to
        // succeed here while skipping parts.
        const std::vector<size_t> nodes{1, 2, 3};
        Effects pool;
        random::Random random(555);
        for (int round = 0; round < 3; ++round) {
            EXPECT_TRUE(pool.blood({{0, -500, 2000}, 60 + round, int16_t(round * 700), 20}, math_(), rule, random).ok());
            for (uint8_t kind = 0; kind < 5; ++kind) EXPECT_TRUE(pool.smoke({0, 0, 900}, kind, false, math_(), random).ok());
            EXPECT_TRUE(pool.trail({5, 0, 5}, {30, -20}, uint8_t(round), false, random).ok());
            EXPECT_TRUE(pool.burn(nodes, 10, 120, rule).ok());
            EXPECT_TRUE(pool.heal(nodes, uint8_t(round), rule, random).ok());
        }
        // Both the pool and the generator are compared, since two runs could end with equal
        // entries after a different number of draws.
        return std::pair{morvek_assets::codec::encode(pool), morvek_assets::codec::encode(random)};
    };
    EXPECT_EQ(run(), run());
}

TEST(Morvek2WaterSpawners, SplashBurstsSpraysAndDelayedRipples) {
    Effects pool;
    random::Random random(4);
    const Vector3<int32_t> at{0, 0, 2500};
    ASSERT_TRUE(pool.splash(at, 512, math_(), random).ok());
    EXPECT_EQ(random.calls, 240u);
    // One burst comes first, followed by four pairs of spray and ripple, which is why sprays are
    // read at 1 + 2l and ripples at 2 + 2l.
    ASSERT_EQ(pool.effects.size(), 9u);
    const auto& burst = std::get<sprites::Sprites>(pool.effects[0]);
    EXPECT_EQ(burst.size, (std::array<std::array<int16_t, 2>, 2>{{{512, 512}, {32, 32}}}));
    EXPECT_EQ(burst.origin, (Vector3<int32_t>{0, -60, 2500}));
    EXPECT_EQ(burst.particles[2].offset, (Vector3<int16_t>{-16, 0, 0}));  // a quarter turn: dir (−1, 0) × 16
    std::vector<Vector3<int32_t>> ripples;
    for (size_t l = 0; l < 4; ++l) {
        const auto& spray = std::get<points::Points>(pool.effects[1 + 2 * l]);
        EXPECT_EQ(spray.origin, (Vector3<int32_t>{0, -128, 2500}));
        EXPECT_EQ(spray.lifetime, 20);
        const auto& r = std::get<water::Ripple>(pool.effects[2 + 2 * l]);
        // Each ripple lies at water height under the first particle of its own spray. Particle
        // positions count in units of eight here, so a stored x of 5 means 40 in the world.
        EXPECT_EQ(r.position, (Vector3<int32_t>{8 * spray.particles[0].position.x, 0,
                                                2500 + 8 * spray.particles[0].position.z}));
        ripples.push_back(r.position);
    }
    // Their contacts, on the 16th, 20th, 24th and 28th update after.
    scene::Scene scene = morvek_test::effects_scene();
    morvek_test::BloodStage stage;
    std::vector<std::pair<int, Vector3<int32_t>>> seen;
    // Updates count from 1, and the loop runs past the last expected contact at 28 so that one
    // reported shortly after it would fail the comparison.
    for (int update = 1; update <= 30; ++update) {
        const Frame f = pool.update(scene, morvek_test::effects_view(), stage.collision, stage.cursor, math_()).value();
        for (const Contact& c : f.contacts)
            if (const auto* r = std::get_if<contact::Ripple>(&c)) seen.emplace_back(update, r->position);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, Vector3<int32_t>>>{
                        {16, ripples[0]}, {20, ripples[1]}, {24, ripples[2]}, {28, ripples[3]}}));

    Effects sprays;
    ASSERT_TRUE(sprays.water_spray(at, 512, random).ok());
    // The generator is carried over from the splash, so the count is the sum of two times 240.
    EXPECT_EQ(random.calls, 480u);
    ASSERT_EQ(sprays.effects.size(), 4u);
    EXPECT_EQ(std::get<points::Points>(sprays.effects[3]).lifetime, 32);
}

TEST(Morvek2WaterSpawners, AmbientRippleOnlyOnWater) {
    morvek_test::BloodStage stage;
    const visibility::View view = morvek_test::effects_view();
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        Effects dry;
        random::Random random(seed);
        // Peeks at the first draw through a separate generator, leaving the tested one untouched.
        // If either of the low two bits is set, the point is scattered, at a cost of two more
        // draws.
        const bool scattered = random::Random(seed).next() & 3;
        Vector3<int32_t> at{morvek_test::kBloodFloorX, 0, 3000};
        ASSERT_TRUE(dry.ambient_ripple(at, view, stage.collision, stage.cursor, random).ok());
        EXPECT_TRUE(dry.effects.empty());
        EXPECT_EQ(random.calls, scattered ? 3u : 1u);

        Effects wet;
        // Starting again from the same seed resets the call count and repeats the scatter
        // decision. Water then costs one draw more than dry floor: 4 or 2 instead of 3 or 1.
        random = random::Random(seed);
        at = {morvek_test::kBloodWaterX, 0, 3000};
        ASSERT_TRUE(wet.ambient_ripple(at, view, stage.collision, stage.cursor, random).ok());
        ASSERT_EQ(wet.effects.size(), 1u);
        EXPECT_EQ(random.calls, scattered ? 4u : 2u);
        const auto& r = std::get<water::Ripple>(wet.effects[0]);
        // The scattered position is written back into the argument, so the two must agree even
        // when the ripple has moved.
        EXPECT_EQ(r.position, at);
        EXPECT_EQ(at.y, 0);
        EXPECT_EQ(r.lifetime, 32);
        EXPECT_GE(r.speed, 20);
        EXPECT_LE(r.speed, 35);
    }
}

// Starting a ribbon for a source that already has one leaves the old ribbon in the pool with
// interval 0, detached, while the other source's ribbon keeps running.
TEST(Morvek2RibbonSpawners, RestartDetachesAndSamplesGoToTheNewRibbon) {
    Effects pool;
    const ribbon::Source thrown = ribbon::source::Projectile{3};
    const ribbon::Source swung = ribbon::source::Weapon{1, 0, 2};
    ASSERT_TRUE(pool.start_ribbon(thrown).ok());
    ASSERT_TRUE(pool.start_ribbon(swung).ok());
    ASSERT_TRUE(pool.start_ribbon(thrown).ok());
    ASSERT_EQ(pool.effects.size(), 3u);
    // Looks the entry up on each use, so no reference is held across a call that changes the pool.
    const auto ribbon_at = [&](size_t i) -> ribbon::Ribbon& { return std::get<ribbon::Ribbon>(pool.effects[i]); };
    EXPECT_EQ(ribbon_at(0).interval, 0);
    EXPECT_EQ(ribbon_at(1).interval, 4);
    EXPECT_EQ(ribbon_at(2).interval, 2);
    // Sixteen samples fill slots 0 to 15 and bring the head back to 0. One slot stays free between
    // head and tail, so the oldest sample is given up: the tail moves to 1 and the count stops at
    // 15.
    for (int k = 0; k < 16; ++k) pool.sample_ribbon(thrown, ribbon::Sample{{{{int16_t(k), 0}, {0, 0}}}, k});
    EXPECT_EQ(ribbon_at(0).count, 0);
    EXPECT_EQ(ribbon_at(2).count, 15);
    EXPECT_EQ(ribbon_at(2).head, 0u);
    EXPECT_EQ(ribbon_at(2).tail, 1u);
    EXPECT_EQ(ribbon_at(2).samples[15].depth, 15);
    // An empty sample ends sampling for that source and detaches its ribbon, without touching the
    // weapon's.
    pool.sample_ribbon(thrown, std::nullopt);
    EXPECT_EQ(ribbon_at(2).interval, 0);
    EXPECT_EQ(ribbon_at(1).interval, 4);
}

}  // namespace
}  // namespace morvek_core::morvek2::effects
