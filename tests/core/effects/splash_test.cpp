/*
 * Drives a splash ring through opening and closing and checks the water drops it throws. The ring
 * waits in its slot until it is within drawing range; that update throws six drops into other
 * slots as blood::Bleed effects and starts the ring's counter. The ring then grows in height at
 * full width, and closes at half width until its slot empties. Drops and ring share the slots and
 * record lists, so two helpers tell them apart.
 */
#include "core/effects/splash.h"

#include <gtest/gtest.h>

#include "core/effects/effects.h"
#include "tests/support/actor_world.h"
#include "tests/support/printers.h"

namespace morvek_core::effects {
namespace {

using morvek_test::EffectWorld;

// Works for billboards and drawings alike, since both have a graphic and a scale. The records of
// the drops are skipped.
template <class T>
std::vector<std::array<int32_t, 2>> ring_scales(const std::vector<T>& records) {
    std::vector<std::array<int32_t, 2>> out;
    for (const T& r : records)
        if (std::holds_alternative<RingImage>(r.graphic)) out.push_back(r.scale);
    return out;
}

size_t particles(const Effects& e) {
    size_t n = 0;
    // The left side of && guards an empty slot, and the resulting bool adds 0 or 1.
    for (const auto& slot : e.active_slots()) n += slot && std::holds_alternative<blood::Bleed>(*slot);
    return n;
}

TEST(EffectSplash, OpensThenClosesAtHalfWidth) {
    // Depth4 750: the ring's full draw size is (81, 33).
    EffectWorld world;
    world.effects.splash({morvek_test::kWaterX, 0, 3000}, 200, 80, 4);
    struct Row {
        std::array<int32_t, 2> billboard, drawing;
    };
    // With duration 4 the height rises by quarters, 80 x k / 4 for k = 0 to 3, then falls from 80
    // to 20 at half width. Drawings round down: 33 / 4 gives 8 and 81 / 2 gives 40.
    const Row rows[] = {
        {{200, 0}, {81, 0}},   {{200, 20}, {81, 8}},  {{200, 40}, {81, 16}}, {{200, 60}, {81, 24}},
        {{100, 80}, {40, 33}}, {{100, 60}, {40, 24}}, {{100, 40}, {40, 16}}, {{100, 20}, {40, 8}},
    };
    for (size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(k + 1);
        ASSERT_TRUE(world.tick().ok());
        EXPECT_EQ(ring_scales(world.effects.billboards), (std::vector{rows[k].billboard}));
        EXPECT_EQ(ring_scales(world.effects.drawings), (std::vector{rows[k].drawing}));
        // Its six drops come with the first update, with all their draws.
        EXPECT_EQ(world.random.calls, 24u);
        EXPECT_EQ(particles(world.effects), 6u);
        // The ring lasts twice its duration, 8 updates. The eighth still records it and then
        // empties the slot.
        EXPECT_EQ(world.effects.slots[1].has_value(), k + 1 < std::size(rows));
    }
}

TEST(EffectSplash, DropsAreWaterAroundTheRing) {
    EffectWorld world;
    const Vector3<int32_t> ring{morvek_test::kWaterX, 0, 3000};
    world.effects.splash(ring, 200, 80, 4);
    ASSERT_TRUE(world.tick().ok());
    for (const auto& slot : world.effects.active_slots()) {
        if (!slot || !std::holds_alternative<blood::Bleed>(*slot)) continue;
        const auto& drop = std::get<blood::Bleed>(*slot);
        // Stepped once in the same pass: moved by (0, -20, 0), then gravity.
        EXPECT_EQ(drop.velocity, (std::array<int16_t, 3>{0, -19, 0}));
        EXPECT_EQ(drop.colour, (Colour{144, 152, 160}));
        // The drops spread over half the ring's width of 200 to either side.
        EXPECT_GE(drop.position.x, ring.x - 100);
        EXPECT_LT(drop.position.x, ring.x + 100);
        // The span is 100 to either side of the ring, shifted by the first move of -20.
        EXPECT_GE(drop.position.y, ring.y - 120);
        EXPECT_LT(drop.position.y, ring.y + 80);
        EXPECT_GE(drop.life, 2);  // 30 / 8 + 0..26, less one
        EXPECT_LE(drop.life, 28);
    }
}

// Out of range the ring leaves a flat billboard in each update but no drawing. Its counter stands
// still, so the whole splash is yet to come when it is seen.
TEST(EffectSplash, WaitsOutOfRangeUntilFirstSeen) {
    EffectWorld world;
    world.effects.splash({0, 0, 100}, 200, 80, 4);  // depth4 25
    for (int k = 0; k < 10; ++k) ASSERT_TRUE(world.tick().ok());
    EXPECT_EQ(ring_scales(world.effects.billboards), (std::vector<std::array<int32_t, 2>>{{200, 0}}));
    EXPECT_TRUE(world.effects.drawings.empty());
    const auto& waiting = std::get<splash::Splash>(*world.effects.slots[1]);
    EXPECT_EQ(waiting.mode, 0);
    EXPECT_EQ(waiting.counter, 0);
    EXPECT_EQ(world.random.calls, 0u);

    // Moving the waiting ring into range is enough to start it on the next update.
    std::get<splash::Splash>(*world.effects.slots[1]).position.z = 3000;
    ASSERT_TRUE(world.tick().ok());
    EXPECT_EQ(std::get<splash::Splash>(*world.effects.slots[1]).mode, 1);
    EXPECT_EQ(particles(world.effects), 6u);
}

// The drops are thrown before the duration is checked, so they outlive the error, while the ring's
// own slot is emptied.
TEST(EffectSplash, ZeroDurationFailsAfterThrowingItsDrops) {
    EffectWorld world;
    world.effects.splash({0, 0, 3000}, 200, 80, 0);
    const auto status = world.tick();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Zero splash duration");
    EXPECT_EQ(particles(world.effects), 6u);
    EXPECT_FALSE(world.effects.slots[1]);
}

}  // namespace
}  // namespace morvek_core::effects
