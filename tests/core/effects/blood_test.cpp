/*
 * Checks blood and its particles from spawn to removal: the random draws that shape them, the
 * flight, landing or sinking, the fade, and the particles shed on the way. Most tests put a blood
 * or bleed straight into a slot, step the world and read the slot again. Where a result depends on
 * chance, a copy of the generator is taken first and replayed, so the order of the draws is part
 * of what is tested. Y grows downwards, so a point above the floor has a negative y.
 */
#include "core/effects/blood.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/effects/effects.h"
#include "tests/support/acm_writer.h"
#include "tests/support/actor_world.h"
#include "tests/support/printers.h"

namespace morvek_core::effects {
namespace {

using morvek_test::EffectWorld;
using morvek_test::kFloorX;
using morvek_test::kHoleX;

// Returns the slots in ascending order and leaves out the spare one. Callers rely on the order
// when they take back() as the highest slot.
std::vector<size_t> slots_holding(const Effects& e, size_t kind) {
    std::vector<size_t> out;
    for (size_t s = 0; s < Effects::kLive; ++s)
        if (e.slots[s] && e.slots[s]->index() == kind) out.push_back(s);
    return out;
}

// Positions in the Effect variant. slots_holding() compares bare numbers, so reordering the
// variant would make it look for the wrong type without a compile error.
constexpr size_t kBleedKind = 2, kBloodKind = 4;

// Sets no floor, velocity, rotation, image or state; tests that need movement set the velocity
// themselves.
blood::Blood airborne(const Vector3<int32_t>& at, int16_t timer, uint8_t trail = 0) {
    blood::Blood b;
    b.position = at;
    b.scale = 8192;
    b.timer = timer;
    b.shade = 128;
    b.trail = trail;
    return b;
}

TEST(EffectBlood, SpawnsFromItsDrawsOverTheNodeBelow) {
    EffectWorld world;
    const Vector3<int32_t> at{morvek_test::kRaisedX, -2500, 3000};
    // Copied before the spawn, so that it yields the same numbers the spawner is about to draw.
    random::Random replay = world.random;
    ASSERT_TRUE(world.effects.blood(at, 2, 10, world.random, world.terrain, world.cursor).ok());
    EXPECT_EQ(world.random.calls, 14u);

    const auto spawned = slots_holding(world.effects, kBloodKind);
    // Each search starts one slot beyond the cursor, which already points past the last hit, so an
    // empty table gives 1 and then 3.
    ASSERT_EQ(spawned, (std::vector<size_t>{1, 3}));
    for (size_t slot : spawned) {
        // Index 0 stays unused, so that r[k] is the k-th draw. Each blood takes seven in a row,
        // and the first one picks the image.
        int32_t r[8];
        for (int k = 1; k <= 7; ++k) r[k] = replay.next();
        blood::Blood expected;
        expected.floor = morvek_test::flat_node(400, 0, 599, 999, -200);
        expected.position = at;
        expected.scale = 8192 + r[2] % 4096;
        expected.rotation = (r[3] % 360) * 4096;
        // For draws of zero or more, x and z lie in -60 to 59 and y in -120 to -61, which is
        // upwards.
        expected.velocity = {int16_t(r[4] % 120 - 60), int16_t(r[5] % 60 - 120), int16_t(r[6] % 120 - 60)};
        // The spread of 10 is halved: 5 plus 0 to 4 gives a timer from 5 to 9.
        expected.timer = int16_t(5 + r[7] % 5);
        expected.shade = 128;
        expected.image = uint8_t(r[1] % 2);
        EXPECT_EQ(std::get<blood::Blood>(*world.effects.slots[slot]), expected) << slot;
    }
}

TEST(EffectBlood, SpreadZeroGivesTimerZero) {
    EffectWorld world;
    ASSERT_TRUE(world.effects.blood(EffectWorld::floor_point(3000, -500), 4, 0, world.random, world.terrain,
                                    world.cursor)
                    .ok());
    // Six draws for each of the four, not seven: with a spread of 0 there is no range for the
    // timer, so its draw is left out.
    EXPECT_EQ(world.random.calls, 24u);
    for (size_t slot : slots_holding(world.effects, kBloodKind))
        EXPECT_EQ(std::get<blood::Blood>(*world.effects.slots[slot]).timer, 0);
}

TEST(EffectBlood, TerrainErrorComesFirst) {
    EffectWorld world;
    world.cursor.row = 99;
    const auto status = world.effects.blood(EffectWorld::floor_point(3000), 3, 10, world.random, world.terrain,
                                            world.cursor);
    EXPECT_EQ(status.error(), "Invalid terrain row cursor");
    // The terrain lookup comes before the first draw and the first allocation, so a failed call
    // leaves the generator and the table's cursor as they were.
    EXPECT_EQ(world.random.calls, 0u);
    EXPECT_EQ(world.effects.cursor, 0u);
}

TEST(EffectBlood, ParticleSpawnersWithNoCountSpawnNothing) {
    using Spawn = std::function<void(EffectWorld&, int16_t)>;
    const Spawn spawners[] = {
        [](EffectWorld& w, int16_t n) {
            ASSERT_TRUE(w.effects.blood(EffectWorld::floor_point(3000, -500), n, 10, w.random, w.terrain, w.cursor).ok());
        },
        [](EffectWorld& w, int16_t n) { w.effects.bleeds({}, {}, {30, 100, n, {}}, w.random); },
        [](EffectWorld& w, int16_t n) { w.effects.scatter_bleeds({}, 10, {30, 100, n, {}}, w.random); },
    };
    for (size_t k = 0; k < std::size(spawners); ++k)
        for (int16_t count : {0, -1, -32768}) {
            SCOPED_TRACE(testing::Message() << k << " " << count);
            EffectWorld world;
            spawners[k](world, count);
            EXPECT_EQ(world.random.calls, 0u);
            EXPECT_EQ(world.effects.cursor, 0u);
        }
}

TEST(EffectBlood, LandsOnTheFloorWithASound) {
    EffectWorld world;
    world.effects.slots[1] = airborne(EffectWorld::floor_point(3000, -5), 10);
    ASSERT_TRUE(world.tick().ok());  // update 1: still flying, sheds a particle
    // Looks the blood up anew on each call, because a tick rewrites or empties the slot. std::get
    // throws if something else has moved in.
    const auto& b = [&]() -> blood::Blood& { return std::get<blood::Blood>(*world.effects.slots[1]); };
    EXPECT_EQ(b().state, 0);
    // Speed grows by 10 before the move, so y goes from -5 to 5, past the floor. The landing
    // follows in the next update, from that position.
    EXPECT_EQ(b().position.y, 5);
    EXPECT_EQ(slots_holding(world.effects, kBleedKind).size(), 1u);

    const uint64_t before = world.random.calls;
    ASSERT_TRUE(world.tick().ok());  // update 2: lands
    // The single draw is the new timer. The landing sets position and velocity without chance and
    // sheds no particle.
    EXPECT_EQ(world.random.calls - before, 1u);
    EXPECT_EQ(b().state, 1);
    EXPECT_LT(b().timer, 10);
    EXPECT_GE(b().timer, 0);
    EXPECT_EQ(b().position, EffectWorld::floor_point(3000));
    EXPECT_EQ(b().velocity, (std::array<int16_t, 3>{0, 0, 0}));
    EXPECT_EQ(world.effects.sounds, (std::vector<Sound>{{EffectWorld::floor_point(3000), 55}}));
    EXPECT_EQ(slots_holding(world.effects, kBleedKind).size(), 1u);

    // Spreading, resting and fading (drawn twice, the second half as bright), then gone.
    std::vector<uint8_t> states;
    int32_t scale = b().scale;
    // The type is checked as well as the slot, since a freed slot may be taken by something else.
    while (world.effects.slots[1] && std::holds_alternative<blood::Blood>(*world.effects.slots[1])) {
        // State and shade are read before the tick because the step that removes the blood still
        // draws it, and afterwards there is nothing left to read.
        const uint8_t state = b().state;
        const uint16_t shade = b().shade;
        ASSERT_TRUE(world.tick().ok());
        states.push_back(state);
        std::vector<Billboard> layers;
        for (const Billboard& bb : world.effects.billboards)
            if (std::holds_alternative<BloodImage>(bb.graphic)) layers.push_back(bb);
        if (state == 1) {
            EXPECT_GE(b().scale, scale);
            scale = b().scale;
        }
        if (state != 3) {
            ASSERT_EQ(layers.size(), 1u);
            continue;
        }
        ASSERT_EQ(layers.size(), 2u);
        // The step darkens first and then draws: 128 gives 123 for the first layer and 61 for the
        // second. At shade 3 the result stops at 0; a plain subtraction would wrap to 254 here.
        const uint8_t now = shade > 5 ? uint8_t(shade - 5) : 0;
        EXPECT_EQ(layers[0].graphic, (Graphic{BloodImage{0, false, 1, false}}));
        EXPECT_EQ(layers[0].colour, (Colour{now, now, now}));
        EXPECT_EQ(layers[1].graphic, (Graphic{BloodImage{0, true, 1, false}}));
        EXPECT_EQ(layers[1].colour[0], now / 2);
    }
    // Sorted states mean that the blood never goes back to an earlier one.
    EXPECT_TRUE(std::is_sorted(states.begin(), states.end()));
    EXPECT_EQ(states.front(), 1);
    EXPECT_EQ(std::count(states.begin(), states.end(), 3), 26);  // 128 down by 5 to 3, then gone
}

TEST(EffectBlood, WithoutAFloorItSinksThroughEveryState) {
    EffectWorld world;
    world.update = 1;  // the next update is even: no particle
    world.effects.slots[1] = airborne({kHoleX, -5, 3000}, 10);
    ASSERT_TRUE(world.tick().ok());
    // With no floor, landing takes three draws where a landing on the floor takes one.
    EXPECT_EQ(world.random.calls, 3u);
    const auto& b = [&]() -> blood::Blood& { return std::get<blood::Blood>(*world.effects.slots[1]); };
    const int16_t sink = b().velocity[1];
    EXPECT_GE(sink, 8);
    EXPECT_LE(sink, 15);
    EXPECT_EQ(b().image, 2);
    EXPECT_EQ(b().rotation, 0);
    EXPECT_GE(b().scale, 1365);
    EXPECT_LT(b().scale, 2048);
    EXPECT_EQ(b().state, 1);
    // It already sinks in the update in which its state changes, whereas the sound below keeps the
    // position from before that move.
    EXPECT_EQ(b().position.y, -5 + sink);
    EXPECT_EQ(world.effects.sounds, (std::vector<Sound>{{{kHoleX, -5, 3000}, 55}}));

    std::array<bool, 4> seen{};
    // The sinking speed stays the same through all the states: no gravity is added any more. After
    // the last tick the slot is empty, so the position is compared only while the blood exists.
    while (world.effects.slots[1]) {
        const int32_t y = b().position.y;
        seen[b().state] = true;
        ASSERT_TRUE(world.tick().ok());
        if (world.effects.slots[1]) {
            EXPECT_EQ(b().position.y, y + sink);
        }
    }
    EXPECT_TRUE(seen[1] && seen[2] && seen[3]);
}

TEST(EffectBlood, ShedsOnOddUpdatesOrEveryUpdateWithATrail) {
    for (uint8_t trail : {0, 1}) {
        SCOPED_TRACE(int(trail));
        EffectWorld world;
        // In a late slot, so that its particles (in early slots) wait for the next pass.
        world.effects.slots[150] = airborne(EffectWorld::floor_point(3000, -5000), 20, trail);
        // After five updates the y speed is -100 + 5 * 10 = -50, and the particle is expected with
        // half of that, -25.
        std::get<blood::Blood>(*world.effects.slots[150]).velocity = {40, -100, -20};
        for (int k = 0; k < 5; ++k) ASSERT_TRUE(world.tick().ok());
        const auto particles = slots_holding(world.effects, kBleedKind);
        // Without a trail the updates 1, 3 and 5 shed one each. The shortest life is 7, so none
        // has expired after five updates.
        EXPECT_EQ(particles.size(), trail ? 5u : 3u);
        // The last one, spawned in this update (5, odd), has not moved yet.
        const auto& b = std::get<blood::Blood>(*world.effects.slots[150]);
        // The particles went to slots of rising number, so the highest one is the latest.
        const auto& p = std::get<blood::Bleed>(*world.effects.slots[particles.back()]);
        const int32_t spread = trail ? 60 : 80;
        // The particle is scattered around the place the blood had before this update's move, but
        // takes its speed from after gravity was added. Undoing the move gives that place.
        const Vector3<int32_t> before{b.position.x - b.velocity[0], b.position.y - b.velocity[1],
                                      b.position.z - b.velocity[2]};
        EXPECT_EQ(p.colour, (Colour{127, 16, 23}));
        EXPECT_EQ(p.velocity, (std::array<int16_t, 3>{int16_t(b.velocity[0] / 2), int16_t(b.velocity[1] / 2),
                                                      int16_t(b.velocity[2] / 2)}));
        for (size_t axis = 0; axis < 3; ++axis) {
            EXPECT_GE(p.position[axis], before[axis] - spread);
            EXPECT_LT(p.position[axis], before[axis] + spread);
        }
        if (trail) {
            EXPECT_EQ(p.life, 7);
        } else {
            EXPECT_GE(p.life, 10);
            EXPECT_LT(p.life, 20);
        }
    }
}

TEST(EffectBlood, ReusedByRewritesBothRecords) {
    blood::Blood b;
    b.position = {1, 2, 3};
    b.velocity = {-7, 0x1234, 99};
    blood::Bleed p{{10, 20, 30}, {3, -15, -2}, {127, 16, 0x23}, 7, 0x45};
    b.reused_by(p);
    // The particle's y speed -15 (0xFFF1) becomes the upper half and its x speed 3 the lower half.
    EXPECT_EQ(b.scale, int32_t(0xFFF10003u));
    // The z speed -2, read as an unsigned 16-bit number.
    EXPECT_EQ(b.rotation, 0xFFFE);
    // Life 7 over colour byte 0x23 gives x. In y only the low byte changes, from 0x34 to the hold
    // 0x45, and z is kept.
    EXPECT_EQ(b.velocity, (std::array<int16_t, 3>{0x0723, 0x1245, 99}));
    // The blood then moves from the particle's y and z with its new speed, so its old position 1,
    // 2, 3 leaves no trace.
    EXPECT_EQ(b.position, (Vector3<int32_t>{0x0723 + 20, 0x1245 + 30, 99}));
    // Both records share this storage: the blood's new x and y appear as the particle's y and z,
    // and the particle's x is untouched.
    EXPECT_EQ(p.position, (Vector3<int32_t>{10, 0x0723 + 20, 0x1245 + 30}));
}

TEST(EffectBlood, ExpiringInFlightItsLastParticleTakesItsSlot) {
    EffectWorld world;
    blood::Blood b = airborne(EffectWorld::floor_point(3000, -5000), 0, 1);
    b.velocity = {6, -40, 10};
    // Neither this scale nor this rotation reaches the billboard below, as the particle's fields
    // replace them. The image does survive.
    b.scale = 9000;
    b.rotation = 100;
    b.image = 1;
    world.effects.slots[5] = b;
    world.effects.cursor = 4;  // the particle's search lands on slot 5

    random::Random replay = world.random;
    const int32_t rx = replay.next(), ry = replay.next(), rz = replay.next();
    ASSERT_TRUE(world.tick().ok());
    // Exactly three draws, one for each axis; with a trail the life is fixed at 7 and takes none.
    EXPECT_EQ(world.random, replay);

    // The particle as spawned: velocity (6, -30, 10) halved, life 7.
    const Vector3<int32_t> spawned{kFloorX - 60 + rx % 120, -5000 - 60 + ry % 120, 3000 - 60 + rz % 120};
    // The blood read through the particle: scale from its velocity x and y,
    // rotation its velocity z, velocity x its colour and life, the low byte
    // of velocity y its hold.
    const int32_t vx = 0x0700 | 23, vy = int16_t(0xFF00);
    const Vector3<int32_t> drawn{vx + spawned.y, vy + spawned.z, 10};
    // The particle sits in the slot being stepped and is not stepped itself until the next pass.
    ASSERT_EQ(world.effects.billboards.size(), 1u);
    EXPECT_EQ(world.effects.billboards[0],
              (Billboard{std::nullopt, BloodImage{1, false, 0, true}, drawn, {int32_t(0xFFF10003u), int32_t(0xFFF10003u)},
                         {128, 128, 128}, 5}));
    ASSERT_TRUE(world.effects.slots[5]);
    const auto& particle = std::get<blood::Bleed>(*world.effects.slots[5]);
    EXPECT_EQ(particle, (blood::Bleed{{spawned.x, drawn.x, drawn.y}, {3, -15, 5}, {127, 16, 23}, 7, 0}));

    // The slot goes on as that particle.
    ASSERT_TRUE(world.tick().ok());
    const auto& moved_on = std::get<blood::Bleed>(*world.effects.slots[5]);
    // A bleed moves first and gains speed afterwards, so this step still uses the full -15.
    EXPECT_EQ(moved_on.position, (Vector3<int32_t>{spawned.x + 3, drawn.x - 15, drawn.y + 5}));
    EXPECT_EQ(moved_on.life, 6);
}

TEST(EffectBlood, ExpiringInFlightWithoutATakeOverIsDrawnWhereItMoved) {
    EffectWorld world;
    blood::Blood b = airborne(EffectWorld::floor_point(3000, -5000), 0, 1);
    b.velocity = {6, -40, 10};
    world.effects.slots[5] = b;
    // Now the search gives slot 11, so the two records do not overlap and the blood is drawn with
    // its own values.
    world.effects.cursor = 10;
    ASSERT_TRUE(world.tick().ok());
    EXPECT_FALSE(world.effects.slots[5]);
    // The blood's, then its particle's (a later slot, stepped in the same pass).
    ASSERT_EQ(world.effects.billboards.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<BloodImage>(world.effects.billboards[0].graphic));
    EXPECT_EQ(world.effects.billboards[0].position, (Vector3<int32_t>{kFloorX + 6, -5030, 3010}));
    EXPECT_EQ(slots_holding(world.effects, kBleedKind), (std::vector<size_t>{11}));
}

TEST(EffectGore, GushesFromTheBodyPartLinkedToIt) {
    struct Case {
        int32_t counter;
        bool impact;
    };
    // The impact comes with counters divisible by 4. -4 counts too, because its remainder is 0.
    for (const Case& c : {Case{8, true}, Case{9, false}, Case{10, false}, Case{-4, true}}) {
        SCOPED_TRACE(c.counter);
        EffectWorld world;
        random::Random replay = world.random;
        const int32_t r1 = replay.next(), r2 = replay.next(), r3 = replay.next();
        ASSERT_TRUE(world.effects.gore(world.body, {100, 0, 0}, {0, -50, 200}, c.counter, world.random, world.scene).ok());
        EXPECT_EQ(world.random, replay);
        // The link is set only while the gore is allocated. If it stayed, the next unrelated
        // effect would inherit it.
        EXPECT_EQ(world.effects.link, std::nullopt);

        blood::Blood expected;
        expected.position = {0, -1000, 2900};  // the part's x axis is world -z
        // Turned by the part's rotation like the offset: its z speed of 200 becomes world x.
        expected.velocity = {200, -50, 0};
        expected.scale = 8192;
        expected.rotation = (r2 % 360) * 4096;
        expected.timer = int16_t(r3 % 15 + 10);
        expected.shade = 128;
        expected.trail = 1;
        expected.image = uint8_t(r1 % 2);
        EXPECT_EQ(world.effects.slots[1], (std::optional<Effect>{expected}));
        EXPECT_EQ(world.effects.links[1], std::optional<size_t>(world.body));
        if (c.impact) {
            EXPECT_EQ(world.effects.slots[3],
                      (std::optional<Effect>{impact::Impact{world.body, {100, 0, 0}, 8192, 8192, {128, 128, 128},
                                                            {128, 128, 128}, 0, 80, 2, 0, 3}}));
            EXPECT_EQ(world.effects.links[3], std::optional<size_t>(world.body));
        } else {
            EXPECT_FALSE(world.effects.slots[3]);
        }
    }
}

TEST(EffectGore, MissingNodeSpawnsNothing) {
    EffectWorld world;
    const auto status = world.effects.gore(99, {}, {}, 0, world.random, world.scene);
    EXPECT_EQ(status.error(), "Missing coordinate");
    // The node is looked up before anything is drawn, allocated or linked, so the failed call
    // changes none of these.
    EXPECT_EQ(world.random.calls, 0u);
    EXPECT_EQ(world.effects.cursor, 0u);
    EXPECT_EQ(world.effects.link, std::nullopt);
}

TEST(EffectBleed, FallsWithGravityUntilItsLifeRunsOut) {
    EffectWorld world;
    world.effects.bleed({0, -100, 2000}, {4, -3, 0}, 2, {10, 20, 30});
    const auto& p = [&]() -> blood::Bleed& { return std::get<blood::Bleed>(*world.effects.slots[1]); };
    ASSERT_TRUE(world.tick().ok());
    // The step moves by the old speed -3 and then adds 1 to it. The next one goes from -103 by -2
    // to -105, the position seen at the end.
    EXPECT_EQ(p().position, (Vector3<int32_t>{4, -103, 2000}));
    EXPECT_EQ(p().velocity, (std::array<int16_t, 3>{4, -2, 0}));
    // 900 / 500 + 1, ordered at depth4 / 4.
    const auto screen = world.view().project(p().position).screen;
    EXPECT_EQ(world.effects.drawings,
              (std::vector<Drawing>{{std::nullopt, Particle{}, screen, {2, 2}, {10, 20, 30}, 0, 125}}));
    EXPECT_EQ(world.effects.billboards,
              (std::vector<Billboard>{{std::nullopt, Particle{}, {4, -103, 2000}, {12, 12}, {10, 20, 30}, 0}}));
    ASSERT_TRUE(world.tick().ok());
    ASSERT_TRUE(world.tick().ok());  // life 0: drawn where it is, then gone
    EXPECT_FALSE(world.effects.slots[1]);
    EXPECT_EQ(world.effects.billboards.at(0).position, (Vector3<int32_t>{8, -105, 2000}));
}

TEST(EffectBleed, HeldParticleNeitherMovesNorExpires) {
    EffectWorld world;
    // Life 0 would remove this particle at the first tick if its last field, the hold, were 0.
    world.effects.slots[1] = blood::Bleed{{0, 0, 2000}, {5, 5, 5}, {1, 1, 1}, 0, 1};
    // More than 255 ticks, so a hold counted down in a byte would have run out along the way.
    for (int k = 0; k < 300; ++k) ASSERT_TRUE(world.tick().ok());
    const auto& p = std::get<blood::Bleed>(*world.effects.slots[1]);
    EXPECT_EQ(p.position, (Vector3<int32_t>{0, 0, 2000}));
    EXPECT_EQ(p.velocity, (std::array<int16_t, 3>{5, 5, 5}));
}

}  // namespace
}  // namespace morvek_core::effects
