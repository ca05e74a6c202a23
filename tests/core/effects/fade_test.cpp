/*
 * Runs one fade against the world's update count and checks the colour it outputs and the state it
 * keeps. The colour rises for 5 updates, holds until 8 and falls until the slot empties at 48, all
 * counted from the start. Each state stores the count at which it ends, and the tick that reaches
 * it sets up the next.
 */
#include "core/effects/fade.h"

#include <gtest/gtest.h>

#include "core/effects/effects.h"
#include "tests/support/actor_world.h"

namespace morvek_core::effects {
namespace {

using morvek_test::EffectWorld;

TEST(EffectFade, RisesHoldsAndFadesAgainstTheUpdateCount) {
    constexpr uint32_t kStart = 1000;
    EffectWorld world;
    // A tick raises the count by one, so the first tick lands on elapsed 0.
    world.update = kStart - 1;
    world.effects.fade({200, 100, 50}, 3, int32_t(kStart));
    // Colour per update count from the start; none once it is gone.
    struct Row {
        uint32_t elapsed;
        std::optional<Colour> colour;
    };
    // The fall also counts from the start: at 9 it is 200 x 39 / 48 = 162.5, rounded down.
    const Row rows[] = {
        {0, Colour{0, 0, 0}},      {1, Colour{40, 20, 10}},   {2, Colour{80, 40, 20}},   {3, Colour{120, 60, 30}},
        {4, Colour{160, 80, 40}},  {5, Colour{200, 100, 50}}, {6, Colour{200, 100, 50}}, {7, Colour{200, 100, 50}},
        {8, Colour{200, 100, 50}},
        // (48 - elapsed) / 48, rounded down.
        {9, Colour{162, 81, 40}},  {24, Colour{100, 50, 25}}, {47, Colour{4, 2, 1}},     {48, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.elapsed);
        while (world.update < kStart + row.elapsed) ASSERT_TRUE(world.tick().ok());
        if (row.colour) {
            EXPECT_EQ(world.effects.fades, (std::vector<FadeOutput>{{3, *row.colour}}));
            EXPECT_TRUE(world.effects.slots[1]);
        } else {
            EXPECT_TRUE(world.effects.fades.empty());
            EXPECT_FALSE(world.effects.slots[1]);
        }
    }
}

TEST(EffectFade, StatesFollowTheEnd) {
    EffectWorld world;
    world.update = 9;
    world.effects.fade({1, 1, 1}, 0, 10);
    // Reads the slot afresh on each call, so the checks see the state after the latest tick.
    const auto& f = [&]() -> const fade::Fade& { return std::get<fade::Fade>(*world.effects.slots[1]); };
    EXPECT_EQ(f(), (fade::Fade{{1, 1, 1}, 0, 10, 15, 0}));
    for (uint32_t now = 10; now <= 15; ++now) ASSERT_TRUE(world.tick().ok());
    EXPECT_EQ(f().state, 1);
    // The ends run 10 + 5 = 15, 15 + 3 = 18 and 18 + 40 = 58.
    EXPECT_EQ(f().end, 18);
    for (uint32_t now = 16; now <= 18; ++now) ASSERT_TRUE(world.tick().ok());
    EXPECT_EQ(f().state, 2);
    EXPECT_EQ(f().end, 58);
}

}  // namespace
}  // namespace morvek_core::effects
