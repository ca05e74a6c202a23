/*
 * Follows smoke puffs from spawning to their end, using fixed starting values or draws replayed on
 * a copy of the world's random generator. A tick moves the puff, adds a billboard whose grey level
 * comes from its life, and takes one from that life; once life 0 has been drawn the slot empties.
 * When life equals the event value, the puff also grows and draws its next event. Both are bytes,
 * so an event that fell below zero wraps to a high value the falling life does not meet.
 */
#include "core/effects/smoke.h"

#include <gtest/gtest.h>

#include "core/effects/effects.h"
#include "tests/support/actor_world.h"
#include "tests/support/printers.h"

namespace morvek_core::effects {
namespace {

using morvek_test::EffectWorld;

// The slot must be filled, as the optional is not checked here. A slot holding another effect
// makes std::get throw.
const smoke::Smoke& smoke_in(const EffectWorld& w, size_t slot) {
    return std::get<smoke::Smoke>(*w.effects.slots[slot]);
}

// Life starts two above the event, so two ticks only move the puff, and the third, at life 18,
// makes it grow.
TEST(EffectSmoke, GrowsWhenItsLifeMeetsItsEvent) {
    EffectWorld world;
    world.effects.slots[1] = smoke::Smoke{{0, 0, 2000}, {10, -30, -10}, 4096, 20, 18, 0, 7};
    ASSERT_TRUE(world.tick().ok());
    ASSERT_TRUE(world.tick().ok());
    EXPECT_EQ(world.random.calls, 0u);
    EXPECT_EQ(smoke_in(world, 1).position, (Vector3<int32_t>{20, -60, 1980}));
    // Life 20 when drawn first: brightness 100.
    EXPECT_EQ(smoke_in(world, 1).life, 18);

    // Copying the generator lets the test foresee the draw. The later equality also shows that
    // growing takes exactly one.
    random::Random replay = world.random;
    const int32_t r = replay.next();
    ASSERT_TRUE(world.tick().ok());
    EXPECT_EQ(world.random, replay);
    const smoke::Smoke& grown = smoke_in(world, 1);
    // Rising fast: slowed to 80 % sideways and half upward before moving.
    EXPECT_EQ(grown.velocity, (std::array<int16_t, 3>{8, -15, -8}));
    // The slowed velocity already counts for this move: 20 + 8, -60 - 15 and 1980 - 8.
    EXPECT_EQ(grown.position, (Vector3<int32_t>{28, -75, 1972}));
    EXPECT_EQ(grown.scale, 4096 + 1024);
    // The next event is 13 to 17, not above the life of 17 left after this tick, so it can still
    // be met.
    EXPECT_EQ(grown.event, 17 - r % 5);
    EXPECT_EQ(world.effects.billboards,
              (std::vector<Billboard>{{std::nullopt, SmokeImage{0}, {28, -75, 1972}, {5120, 5120}, {90, 90, 90}, 7}}));
}

TEST(EffectSmoke, BrightnessAndEnd) {
    EffectWorld world;
    // An event it never meets: it never grows and draws nothing.
    world.effects.slots[1] = smoke::Smoke{{0, 0, 2000}, {0, 0, 0}, 4096, 27, 200, 0, 0};
    std::vector<uint8_t> shades;
    while (world.effects.slots[1]) {
        ASSERT_TRUE(world.tick().ok());
        shades.push_back(world.effects.billboards.at(0).colour[0]);
    }
    ASSERT_EQ(shades.size(), 28u);  // lives 27 .. 0
    // Brightness is life x 5 held at 128: lives 27 and 26 would give 135 and 130.
    EXPECT_EQ(shades[0], 128);
    EXPECT_EQ(shades[1], 128);  // life 26
    EXPECT_EQ(shades[2], 125);  // life 25 x 5
    EXPECT_EQ(shades.back(), 0);
    EXPECT_EQ(world.random.calls, 0u);
}

// The replay must take its draws in the order new_smoke() does: scale, rotation, three velocity
// jitters, extra life and last the event. Without jitter the middle four are not drawn at all.
TEST(EffectSmoke, NewSmokeFromItsDraws) {
    for (bool jitter : {false, true}) {
        SCOPED_TRACE(jitter);
        EffectWorld world;
        random::Random replay = world.random;
        const int32_t r1 = replay.next(), r2 = replay.next();
        std::array<int16_t, 3> v{10, -40, 0};
        int32_t extra = 0;
        if (jitter) {
            // Each axis shifts by -50 to 49.
            for (auto& c : v) c = int16_t(c + replay.next() % 100 - 50);
            extra = replay.next() % 160;
        }
        const int32_t re = replay.next();
        ASSERT_TRUE(world.effects.new_smoke({5, -6, 7}, {10, -40, 0}, 12, jitter, world.random).ok());
        EXPECT_EQ(world.random, replay);
        const uint8_t life = uint8_t(12 + extra);
        // The event lies 7 to 18 below the life. With life 12 and re % 12 = 11 it is 12 - 1 - 11 -
        // 6 = -6, stored as 250.
        EXPECT_EQ(smoke_in(world, 1), (smoke::Smoke{{5, -6, 7}, v, 4096 + r1 % 8192, life,
                                                    uint8_t(life - 1 - re % 12 - 6), 0, (r2 % 360) * 4096}));
    }
}

// The interval is checked before a draw or a slot is taken, so a failed call leaves the generator,
// the cursor and the slots as they were.
TEST(EffectSmoke, ZeroIntervalFailsWithoutSpawning) {
    EffectWorld world;
    for (const auto& status : {world.effects.new_smoke({}, {}, 0, true, world.random),
                               world.effects.smoke({}, {}, 3, 0, world.random),
                               world.effects.smoke_single({}, {}, 0, world.random)})
        EXPECT_EQ(status.error(), "Smoke has a zero random-event interval");
    EXPECT_EQ(world.random.calls, 0u);
    EXPECT_EQ(world.effects.cursor, 0u);
    for (const auto& slot : world.effects.slots) EXPECT_FALSE(slot);

    // With a count of zero or less there is nothing to spawn, which is a success and not an error.
    EXPECT_TRUE(world.effects.smoke({}, {}, 0, 5, world.random).ok());
    EXPECT_TRUE(world.effects.smoke({}, {}, -2, 5, world.random).ok());
    EXPECT_EQ(world.effects.cursor, 0u);
}

// The sideways velocity is half the offset from the centre, so puffs that start further out also
// move faster.
TEST(EffectSmokeBurst, PuffsDriftOutAndUp) {
    EffectWorld world;
    const Vector3<int32_t> at{100, -200, 3000};
    world.effects.smoke_burst(at, 50, 2, 40, world.random);
    size_t wrapped = 0, growing = 0;
    for (const auto& slot : world.effects.active_slots()) {
        if (!slot) continue;
        const auto& s = std::get<smoke::Smoke>(*slot);
        const int32_t ox = s.position.x - at.x, oz = s.position.z - at.z;
        EXPECT_GE(ox, -50);
        EXPECT_LT(ox, 50);
        EXPECT_EQ(s.position.y, at.y - 5);
        EXPECT_EQ(s.velocity, (std::array<int16_t, 3>{int16_t(ox / 2), -2, int16_t(oz / 2)}));
        EXPECT_EQ(s.life, 15);
        EXPECT_EQ(s.image, 1);
        EXPECT_EQ(s.rotation, 0);
        // The event is a value from -7 to 7 kept in a byte, where -7 becomes 249. Events 0 to 7
        // are met while life falls from 15, the wrapped ones are not.
        EXPECT_TRUE(s.event <= 7 || s.event >= 249) << int(s.event);
        wrapped += s.event >= 249;
        growing += s.event <= 7;
    }
    EXPECT_EQ(wrapped + growing, 40u);
    EXPECT_GT(wrapped, 0u);
    EXPECT_GT(growing, 0u);

    EffectWorld none;
    none.effects.smoke_burst(at, 50, 2, 0, none.random);
    EXPECT_EQ(none.random.calls, 0u);
    EXPECT_EQ(none.effects.cursor, 0u);
}

// Lives 15 down to 0 make 16 updates. None of them equals 249, so the scale stays and no random
// number is drawn.
TEST(EffectSmokeBurst, APuffWhoseEventWrappedNeverGrows) {
    EffectWorld world;
    world.effects.slots[1] = smoke::Smoke{{0, -5, 2000}, {0, -2, 0}, 5000, 15, 249, 1, 0};
    int updates = 0;
    while (world.effects.slots[1]) {
        ASSERT_TRUE(world.tick().ok());
        ++updates;
        EXPECT_EQ(world.effects.billboards.at(0).scale[0], 5000);
    }
    EXPECT_EQ(updates, 16);
    EXPECT_EQ(world.random.calls, 0u);
}

}  // namespace
}  // namespace morvek_core::effects
