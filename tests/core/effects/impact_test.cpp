/*
 * Checks flashes and impacts by comparing two outputs of each tick: `billboards`, in world space,
 * and `drawings`, after projection. A billboard is made even when the effect is out of view, while
 * its drawing may be missing. Effects are placed at a world position or on a node, and either way
 * the billboard carries the resolved world position. The last update still draws, and empties the
 * slot as it does.
 */
#include "core/effects/impact.h"

#include <gtest/gtest.h>

#include "core/effects/effects.h"
#include "tests/support/actor_world.h"
#include "tests/support/printers.h"

namespace morvek_core::effects {
namespace {

using morvek_test::EffectWorld;

TEST(EffectFlash, WaitsAtFullBrightnessThenFadesBy29) {
    EffectWorld world;
    world.effects.flash(std::nullopt, {0, 0, 2000}, 100, 3);  // depth4 500
    struct Row {
        uint8_t brightness;
        int16_t frame;
    };
    // The frame counts down 3 to 0 twice, once at full brightness and once while fading. After 12
    // another step of 29 would fall below zero, so the flash ends there.
    const Row rows[] = {{128, 3}, {128, 2}, {128, 1}, {128, 0}, {99, 3}, {70, 2}, {41, 1}, {12, 0}};
    for (size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(k + 1);
        ASSERT_TRUE(world.tick().ok());
        const Colour grey{rows[k].brightness, rows[k].brightness, rows[k].brightness};
        const GlowImage glow{rows[k].frame};
        EXPECT_EQ(world.effects.billboards,
                  (std::vector<Billboard>{{std::nullopt, glow, {0, 0, 2000}, {100, 100}, grey, 0}}));
        // 100 x 300 / 500 + 1, ordered 50 depth4 units nearer.
        EXPECT_EQ(world.effects.drawings, (std::vector<Drawing>{{std::nullopt, glow, {0, 0}, {61, 61}, grey, 0, 112}}));
        EXPECT_EQ(world.effects.slots[1].has_value(), k + 1 < std::size(rows));
    }
    EXPECT_EQ(world.random.calls, 0u);
}

TEST(EffectFlash, GlowDepthAndRange) {
    struct Case {
        int32_t z;
        std::optional<int16_t> depth;
    };
    // The depth is (z / 4 - 50) / 4, held between 0 and 1249. For 148 that is 37 - 50, below zero,
    // so 0; 20000 gives 4950 / 4 = 1237; 30000 would give 1862 and is capped. At 140 the glow is
    // too near to be drawn.
    for (const Case& c : {Case{140, std::nullopt}, Case{148, int16_t(0)}, Case{180, int16_t(0)},
                          Case{20000, int16_t(1237)}, Case{30000, int16_t(1249)},
                          // The offset from the eye wraps at 16 bits: behind it.
                          Case{40000, std::nullopt}}) {
        SCOPED_TRACE(c.z);
        EffectWorld world;
        world.effects.flash(std::nullopt, {0, 0, c.z}, 100, 3);
        ASSERT_TRUE(world.tick().ok());
        EXPECT_EQ(world.effects.billboards.size(), 1u);
        ASSERT_EQ(world.effects.drawings.size(), c.depth ? 1u : 0u);
        if (c.depth) {
            EXPECT_EQ(world.effects.drawings[0].depth, *c.depth);
        }
    }
}

TEST(EffectFlash, RidesOnItsNode) {
    EffectWorld world;
    // The body part's x axis points along world -z.
    world.effects.flash(world.body, {100, 0, 0}, 100, 3);
    ASSERT_TRUE(world.tick().ok());
    ASSERT_EQ(world.effects.billboards.size(), 1u);
    // The offset of 100 along the node's x axis takes 100 off the world z, from 3000 to 2900.
    EXPECT_EQ(world.effects.billboards[0].position, (Vector3<int32_t>{0, -1000, 2900}));
    ASSERT_EQ(world.effects.drawings.size(), 1u);
    EXPECT_EQ(world.effects.drawings[0].depth, (725 - 50) / 4);
}

TEST(EffectImpact, ShrinksOver16UpdatesWhileItSpins) {
    EffectWorld world;
    // A copy of the generator predicts the spin, 90 to 179. Comparing both generators afterwards
    // shows that spawning took exactly one draw.
    random::Random replay = world.random;
    const int32_t spin = 90 + replay.next() % 90;
    world.effects.impact({0, 0, 2000}, 4096, 7, world.random);
    EXPECT_EQ(world.random, replay);
    const auto& spawned = std::get<impact::Impact>(*world.effects.slots[1]);
    EXPECT_EQ(spawned.spin, spin);
    EXPECT_EQ(spawned.duration, 15);

    // 4096 - c x 4096 / 15; the colours blend 128 into 128 and round down to
    // 127 in between.
    const int32_t sizes[] = {4096, 3823, 3550, 3277, 3004, 2731, 2458, 2185,
                             1912, 1639, 1366, 1093, 820,  547,  274,  0};
    // A duration of 15 gives 16 updates, as counts 0 and 15 are both drawn.
    for (int32_t c = 0; c < 16; ++c) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(world.tick().ok());
        // At c = 1 the blend factor is 273 of 4096, and the two shares of 128 round down to 119
        // and 8, making 127. At both ends one share is the whole 128.
        const uint8_t grey = c == 0 || c == 15 ? 128 : 127;
        const int32_t size = sizes[c];
        const int32_t rotation = c * spin * 4096;
        EXPECT_EQ(world.effects.billboards, (std::vector<Billboard>{{std::nullopt, ImpactImage{7}, {0, 0, 2000},
                                                                     {size, size}, {grey, grey, grey}, rotation}}));
        ASSERT_EQ(world.effects.drawings.size(), 1u);
        // The added 1 keeps the last drawing at scale 1 although its size is 0.
        EXPECT_EQ(world.effects.drawings[0].scale, (std::array<int32_t, 2>{size * 300 / 500 + 1, size * 300 / 500 + 1}));
        // This is 500 / 4, without the 50 units by which a glow is moved nearer.
        EXPECT_EQ(world.effects.drawings[0].depth, 125);
        EXPECT_EQ(world.effects.slots[1].has_value(), c < 15);
    }
}

TEST(EffectImpact, BlendsItsSizeAndColour) {
    EffectWorld world;
    // Starts at 2 of 4, so size 1000 to 3000 gives 2000 and a channel going from 0 to 255 gives
    // 127.
    world.effects.impact_ex({world.body, {100, 0, 0}, 1000, 3000, {0, 100, 255}, {255, 100, 0}, -3, 1, 2, 2, 4});
    ASSERT_TRUE(world.tick().ok());
    // f = 2 x 4096 / 4: halfway.
    ASSERT_EQ(world.effects.billboards.size(), 1u);
    EXPECT_EQ(world.effects.billboards[0],
              (Billboard{std::nullopt, ImpactImage{2}, {0, -1000, 2900}, {2000, 2000}, {127, 100, 127}, -3 * 4096}));
    const auto& stepped = std::get<impact::Impact>(*world.effects.slots[1]);
    // The sprite is drawn at -3 and the spin of 1 is added afterwards, so the stored rotation is
    // one step ahead of the billboard.
    EXPECT_EQ(stepped.rotation, -2);
    EXPECT_EQ(stepped.counter, 3);
}

}  // namespace
}  // namespace morvek_core::effects
