/*
 * Spawns explosions and embers in an EffectWorld and checks what they leave behind: occupied
 * slots, random draws and the sprites of each update. Spawning fills slots; each tick then steps
 * the effects and replaces the contents of `billboards`, so a test reads them before ticking
 * again. The effect under test sits in slot 1 and empties it in the same update that draws its
 * last sprite, so that sprite can still be read once the slot is gone.
 */
#include "core/effects/explosion.h"

#include <gtest/gtest.h>

#include "core/effects/effects.h"
#include "tests/support/actor_world.h"

namespace morvek_core::effects {
namespace {

using morvek_test::EffectWorld;

// The fire sprites of this update: (frame, brightness, scale).
std::vector<std::tuple<uint8_t, uint8_t, int32_t>> fires(const Effects& e) {
    std::vector<std::tuple<uint8_t, uint8_t, int32_t>> out;
    // Other kinds of sprite are skipped, so the sparks don't disturb the comparison. The first
    // colour channel stands for brightness and the first axis for scale.
    for (const Billboard& b : e.billboards)
        if (const auto* f = std::get_if<FireImage>(&b.graphic)) out.emplace_back(f->frame, b.colour[0], b.scale[0]);
    return out;
}

TEST(EffectExplosion, GrowsPausesGrowsAndShrinksOver14Updates) {
    EffectWorld world;
    world.effects.explosion({0, 0, 3000}, {0, 0, 0}, world.random);
    EXPECT_EQ(world.random.calls, 141u);
    size_t sparks = 0;
    for (const auto& slot : world.effects.active_slots()) {
        // One occupied slot holds the explosion itself, so only Bleed slots count as sparks.
        if (!slot || !std::holds_alternative<blood::Bleed>(*slot)) continue;
        const auto& spark = std::get<blood::Bleed>(*slot);
        EXPECT_EQ(spark.colour, (Colour{255, 255, 0}));
        EXPECT_GE(spark.life, 15);
        EXPECT_LE(spark.life, 29);
        for (int16_t v : spark.velocity) {
            EXPECT_GE(v, -150);
            EXPECT_LT(v, 150);
        }
        ++sparks;
    }
    EXPECT_EQ(sparks, 20u);
    const auto& spawned = std::get<explosion::Explosion>(*world.effects.slots[1]);
    // Copied before the first tick, because the slot that `spawned` refers into is empty by the
    // time the final rotation is checked.
    const int32_t turn = spawned.rotation;

    // Growth adds 8192 to the scale per update. Shrinking takes off 819 and dims by the steps
    // left: four of five give 128 x 4 / 5 = 102, none give 0.
    const std::tuple<uint8_t, uint8_t, int32_t> rows[] = {
        {0, 128, 12288}, {0, 128, 20480}, {0, 128, 28672}, {0, 128, 36864}, {0, 128, 45056},  // grow 5
        {0, 128, 45056},                                                                      // pause
        {1, 128, 53248}, {1, 128, 61440}, {1, 128, 69632},                                    // grow 3
        {1, 102, 68813}, {1, 76, 67994},  {1, 51, 67175},  {1, 25, 66356}, {1, 0, 65537},    // shrink 5
    };
    for (size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_TRUE(world.effects.slots[1]);
        ASSERT_TRUE(world.tick().ok());
        EXPECT_EQ(fires(world.effects), (std::vector{rows[k]}));
    }
    EXPECT_FALSE(world.effects.slots[1]);
    // Eight growing turns of 409600, five shrinking ones of 368640.
    int32_t last_rotation = 0;
    // These are still the sprites of the 14th update. The pause adds no turn, which leaves 8 + 5 =
    // 13 turns.
    for (const Billboard& b : world.effects.billboards)
        if (std::holds_alternative<FireImage>(b.graphic)) last_rotation = b.rotation;
    EXPECT_EQ(last_rotation, turn + 8 * 409600 + 5 * 368640);
}

TEST(EffectEmber, HoldsFullBrightnessThenFadesOver30) {
    EffectWorld world;
    explosion::Ember ember;
    ember.position = {0, 0, 3000};
    ember.velocity = {0, -40, 0};
    ember.scale = 4096;
    ember.life = 3;
    world.effects.slots[1] = ember;
    std::vector<uint8_t> shades;
    while (world.effects.slots[1]) {
        ASSERT_TRUE(world.tick().ok());
        const auto f = fires(world.effects);
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(std::get<0>(f[0]), 2);
        shades.push_back(std::get<1>(f[0]));
    }
    // Lives 3, 2, 1 and 0 at 128, then 29 .. 0 at life x 34953 / 2^13.
    ASSERT_EQ(shades.size(), 4u + 30u);
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(shades[k], 128) << k;
    // Entry k has life 33 - k, so this one is 29 x 34953 / 8192 = 123.7, rounded down.
    EXPECT_EQ(shades[4], 123);
    EXPECT_EQ(shades[32], 4);
    EXPECT_EQ(shades[33], 0);
    // Gravity: 5 per update on the velocity, applied before the move.
    explosion::Ember probe = ember;
    // The first world has run its ember out, so the single step needs a fresh one.
    EffectWorld once;
    once.effects.slots[1] = probe;
    ASSERT_TRUE(once.tick().ok());
    const auto& stepped = std::get<explosion::Ember>(*once.effects.slots[1]);
    EXPECT_EQ(stepped.velocity[1], -35);
    // The velocity is already -40 + 5 = -35 when it is added; moving first would give -40.
    EXPECT_EQ(stepped.position.y, -35);
    EXPECT_EQ(stepped.scale, 4096 + 3072);
}

TEST(EffectEmber, SpawnsUpwardFromItsRanges) {
    EffectWorld world;
    ASSERT_TRUE(world.effects.embers({0, -100, 3000}, {100, 60, 40}, 5, world.random).ok());
    EXPECT_EQ(world.random.calls, 30u);
    size_t count = 0;
    for (const auto& slot : world.effects.active_slots()) {
        if (!slot) continue;
        const auto& e = std::get<explosion::Ember>(*slot);
        EXPECT_GE(e.velocity[0], -50);
        EXPECT_LT(e.velocity[0], 50);
        // The open and closed ends are swapped compared with x and z: a range of 60 reaches from
        // -30 down to -89, so y stays negative.
        EXPECT_GT(e.velocity[1], -90);
        EXPECT_LE(e.velocity[1], -30);
        EXPECT_GE(e.velocity[2], -20);
        EXPECT_LT(e.velocity[2], 20);
        EXPECT_GE(e.life, 15);
        EXPECT_LE(e.life, 29);
        EXPECT_GE(e.scale, 4096);
        EXPECT_LT(e.scale, 8192);
        EXPECT_EQ(e.phase, 0);
        ++count;
    }
    EXPECT_EQ(count, 5u);
}

TEST(EffectEmber, ZeroRangeFailsWithoutSpawning) {
    for (const std::array<int16_t, 3> ranges : {std::array<int16_t, 3>{0, 10, 10}, {10, 0, 10}, {10, 10, 0}}) {
        EffectWorld world;
        const auto status = world.effects.embers({}, ranges, 3, world.random);
        EXPECT_EQ(status.error(), "Ember has zero velocity range");
        // The ranges are checked before anything is drawn or placed, so a failed call leaves the
        // random sequence and the slot cursor untouched.
        EXPECT_EQ(world.random.calls, 0u);
        EXPECT_EQ(world.effects.cursor, 0u);
    }
    EffectWorld world;
    // With nothing to spawn, zero ranges are no error.
    EXPECT_TRUE(world.effects.embers({}, {0, 0, 0}, 0, world.random).ok());
}

}  // namespace
}  // namespace morvek_core::effects
