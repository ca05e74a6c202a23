#include "pc/lighting/shadows.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using morvek_pc::lighting::Light;
using morvek_pc::lighting::shadows::Assignment;
using morvek_pc::lighting::shadows::Selection;
using morvek_pc::lighting::shadows::Slot;

std::vector<Light> at_x(std::vector<float> xs) {
    std::vector<Light> out;
    for (float x : xs) out.push_back(Light{0, {x, 0, 0}, {1, 1, 1}, 1000, false});
    return out;
}

Assignment slot(uint32_t j, float fade) { return std::pair{j, fade}; }

TEST(ShadowSelection, TheFirstFrameGivesTheTopLightsFullShadows) {
    Selection s;
    const auto lights = at_x({0, 10000, 20000, 30000});
    EXPECT_EQ(s.update(lights, 4, 3, 0.05f), (std::vector<Assignment>{slot(0, 1), slot(1, 1), slot(2, 1), {}}));
    ASSERT_EQ(s.slots.size(), 3u);
    EXPECT_EQ(s.slots[1], (Slot{{10000, 0, 0}, 1}));
}

TEST(ShadowSelection, SlotsFadeByTheElapsedTime) {
    struct Case {
        std::optional<float> elapsed;
        float step;
    };
    for (const Case c : {Case{0.05f, 1.0f / 6}, Case{0.5f, 1.0f / 3}, Case{-1.0f, 0}, Case{std::nullopt, 1}}) {
        SCOPED_TRACE(c.elapsed.value_or(99));
        Selection s;
        s.update(at_x({0}), 1, 1, 0.05f);
        // A second light enters the top two while a slot is free: it starts
        // at the step, or in full without an elapsed time.
        const auto second = s.update(at_x({0, 10000}), 2, 2, c.elapsed);
        ASSERT_EQ(second.size(), 2u);
        EXPECT_EQ(second[0], slot(0, 1));
        if (c.step == 0) {
            EXPECT_EQ(second[1], slot(1, 0)) << "a slot at fade 0";
            continue;
        }
        ASSERT_TRUE(second[1]);
        EXPECT_FLOAT_EQ(second[1]->second, c.step);
        // Then it grows by the step each frame up to 1.
        float fade = c.step;
        int frames = 1;
        while (fade < 1) {
            const auto next = s.update(at_x({0, 10000}), 2, 2, c.elapsed);
            ASSERT_TRUE(next[1]);
            EXPECT_GT(next[1]->second, fade);
            fade = next[1]->second;
            ++frames;
        }
        EXPECT_EQ(fade, 1.0f);
        if (c.elapsed == 0.05f) {
            EXPECT_EQ(frames, 6);
        }
    }
}

TEST(ShadowSelection, ALightLeavingTheTopFadesOutThenFreesItsSlot) {
    Selection s;
    s.update(at_x({0, 10000}), 2, 2, 0.1f);
    // The light of slot 1 drops to third place: it keeps the slot while it
    // fades; the new second light waits for a free slot.
    const auto lights = at_x({0, 50000, 10000});
    auto r = s.update(lights, 3, 2, 0.05f);
    EXPECT_EQ(r[0], slot(0, 1));
    EXPECT_FALSE(r[1]);
    ASSERT_TRUE(r[2]);
    EXPECT_EQ(r[2]->first, 1u);
    EXPECT_FLOAT_EQ(r[2]->second, 5.0f / 6);
    for (int i = 0; i < 4; ++i) r = s.update(lights, 3, 2, 0.05f);
    EXPECT_NEAR(r[2]->second, 1.0f / 6, 1e-6);
    r = s.update(lights, 3, 2, 0.05f);
    EXPECT_FALSE(r[2]) << "faded out";
    ASSERT_TRUE(r[1]) << "the freed slot is taken in the same frame";
    EXPECT_EQ(r[1]->first, 1u);
    EXPECT_NEAR(r[1]->second, 1.0f / 6, 1e-6);
    // Without an elapsed time it leaves at once.
    Selection t;
    t.update(at_x({0, 10000}), 2, 2, std::nullopt);
    r = t.update(at_x({0, 50000, 10000}), 3, 2, std::nullopt);
    EXPECT_EQ(r, (std::vector<Assignment>{slot(0, 1), slot(1, 1), {}}));
}

TEST(ShadowSelection, SlotsFollowTheNearestLightWithin2000Units) {
    Selection s;
    s.update(at_x({0}), 1, 1, 0.05f);
    // Two lights equally near: the earlier in the list.
    auto r = s.update(at_x({1000, -1000}), 2, 1, 0.05f);
    EXPECT_EQ(r[0], slot(0, 1));
    EXPECT_FALSE(r[1]);
    EXPECT_EQ(s.slots[0]->position[0], 1000.0f);
    r = s.update(at_x({2999}), 1, 1, 0.05f);
    EXPECT_EQ(r[0], slot(0, 1)) << "1999 units: kept";
    r = s.update(at_x({5000}), 1, 1, 0.05f);
    ASSERT_TRUE(r[0]);
    EXPECT_FLOAT_EQ(r[0]->second, 1.0f / 6) << "2001 units: freed, then taken afresh";
    // A light at no number is never followed: its slot is made afresh.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    r = s.update(std::vector<Light>{Light{0, {nan, 0, 0}, {1, 1, 1}, 1000, false}}, 1, 1, 0.05f);
    ASSERT_TRUE(r[0]);
    EXPECT_NEAR(r[0]->second, 1.0f / 6, 1e-6);
}

TEST(ShadowSelection, FewerSlotsOrNoLights) {
    Selection s;
    const auto lights = at_x({0, 10000, 20000, 30000});
    s.update(lights, 4, 4, 0.05f);
    const auto r = s.update(lights, 4, 2, 0.05f);
    EXPECT_EQ(r, (std::vector<Assignment>{slot(0, 1), slot(1, 1), {}, {}})) << "slots 2 and 3 drop at once";
    EXPECT_EQ(s.slots.size(), 2u);
    EXPECT_TRUE(s.update(lights, 0, 2, 0.05f).empty());
    EXPECT_EQ(s.slots, (std::vector<std::optional<Slot>>{std::nullopt, std::nullopt}));
    // More considered than given: only the lights there are.
    EXPECT_EQ(s.update(at_x({0}), 5, 2, 0.05f).size(), 1u);
}

}  // namespace
