#include "core/effects/wire.h"

#include <gtest/gtest.h>

#include <climits>

#include "assets/codec.h"
#include "core/effects/effects.h"
#include "tests/support/actor_world.h"
#include "tests/support/printers.h"

namespace morvek_core::effects {
namespace {

using morvek_test::EffectWorld;
using V = Vector3<int32_t>;

// A point `length` (as the tables measure it) beyond `from` along +z.
V along(const V& from, int32_t length) {
    const int32_t d = morvek_test::exact_span(length);
    EXPECT_GE(d, 0) << length;
    return {from.x, from.y, from.z + d};
}

TEST(EffectWire, HangingRopeShapes) {
    struct Case {
        const char* what;
        int32_t from_z, length;
        size_t points;
        size_t segments;
        bool hook;
        uint8_t status;
    };
    const Case cases[] = {
        // Shorter than one piece: the start alone.
        {"298 units", 3000, 298, 1, 0, false, 2},
        // One piece: its only sample is the start itself.
        {"300 units", 3000, 300, 2, 1, true, 0},
        {"near", 3000, 1503, 6, 5, true, 0},
        {"far", 6000, 1503, 6, 5, true, 1},
        // The last sample (5/6 of the way) lies beyond view depth 20015.
        {"beyond the draw distance", 19000, 2048, 7, 6, true, 2},
        // Behind the eye nothing is on screen.
        {"behind the eye", -4500, 1503, 6, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EffectWorld world;
        const V from{0, 0, c.from_z};
        const auto status = world.effects.wire(from, along(from, c.length), world.math, world.view());
        ASSERT_TRUE(status.ok());
        EXPECT_EQ(*status, c.status);
        ASSERT_EQ(world.effects.wires.size(), 1u);
        const wire::Wire& rope = world.effects.wires[0];
        EXPECT_EQ(rope.points.size(), c.points);
        EXPECT_EQ(rope.points.front(), from);
        EXPECT_EQ(rope.segments.size(), c.segments);
        EXPECT_EQ(rope.hook.has_value(), c.hook);
        EXPECT_EQ(rope.drawn_hook.has_value(), c.status != 2);
        if (rope.hook) {
            EXPECT_EQ(rope.hook->translation, rope.points.back());
        }
        EXPECT_EQ(world.random.calls, 0u);
    }
}

TEST(EffectWire, ThreeHundredUnitsSampleTheStartTwice) {
    EffectWorld world;
    const V from{0, 0, 3000};
    ASSERT_TRUE(world.effects.wire(from, along(from, 300), world.math, world.view()).ok());
    const wire::Wire& rope = world.effects.wires[0];
    EXPECT_EQ(rope.points, (std::vector<V>{from, from}));
    ASSERT_EQ(rope.segments.size(), 1u);
    EXPECT_EQ(rope.segments[0].first[0], rope.segments[0].first[1]);
    // Depth 3000: depth4 750, ordering depth 187.
    EXPECT_EQ(rope.segments[0].second, 187);
    EXPECT_EQ(rope.hook->translation, from);
}

TEST(EffectWire, HangingRopeSagsByAThirtySecond) {
    EffectWorld world;
    const int32_t d = morvek_test::exact_span(3197);
    const V from{0, -d, 3000}, to{0, 0, 3000};
    ASSERT_TRUE(world.effects.wire(from, to, world.math, world.view()).ok());
    // The control point: the midpoint lowered by 3197 / 32 = 99.
    const V control{0, -d / 2 + 99, 3000};
    const wire::Wire expected = wire::sample(from, to, control, 10, 4096,
                                             world.math.rotate_yxz(*world.math.vector_rotation(from, to)), world.view());
    EXPECT_EQ(world.effects.wires[0], expected);
    // The fourth sample after the start (t = 1228 / 4096): weights 2008 (from), 368 (to), 1720 (control).
    EXPECT_EQ(world.effects.wires[0].points[4].y, (2008 * -d + 1720 * control.y) / 4096);
}

TEST(EffectWire, AngleErrorsPassThrough) {
    EffectWorld world;
    // x differs by -2^31: its square wraps to 0, so the rope measures about
    // 3000 and its yaw cannot be taken.
    const V from{0, 0, 3000}, to{INT32_MIN, 0, 6000};
    EXPECT_EQ(world.effects.wire(from, to, world.math, world.view()).error(), "ratan2 y overflow");
    // The thrown rope has already taken its slot and drawn its jitter.
    const auto thrown = world.effects.fly_wire(from, to, world.math, world.random);
    EXPECT_EQ(thrown.error(), "ratan2 y overflow");
    EXPECT_EQ(world.random.calls, 3u);
    EXPECT_EQ(world.effects.cursor, 2u);
    EXPECT_FALSE(world.effects.slots[1]);
}

TEST(EffectWire, ThrownRopeDrawsThreeTimesWhetherOrNotItFlies) {
    struct Case {
        int32_t length;
        int16_t result;
        uint64_t draws;
    };
    // Lengths as the tables measure them.
    const Case cases[] = {{15, 0, 0}, {16, 0, 3}, {997, 0, 3}, {1001, 6, 3}, {3999, 8, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EffectWorld world;
        const V from{0, 0, 3000};
        const auto thrown = world.effects.fly_wire(from, along(from, c.length), world.math, world.random);
        ASSERT_TRUE(thrown.ok());
        EXPECT_EQ(*thrown, c.result);
        EXPECT_EQ(world.random.calls, c.draws);
        // A slot is taken first in every case; only a flying rope fills it.
        EXPECT_EQ(world.effects.cursor, 2u);
        EXPECT_EQ(world.effects.slots[1].has_value(), c.result != 0);
    }
}

TEST(EffectWire, ThrownRopeControlPointIsRaisedAndJittered) {
    EffectWorld world;
    const V from{0, 0, 3000}, to = along(from, 3999);
    random::Random replay = world.random;
    ASSERT_EQ(*world.effects.fly_wire(from, to, world.math, world.random), 3 + 5);
    const auto& fly = std::get<wire::FlyWire>(*world.effects.slots[1]);
    const int32_t t = 3999 / 16;
    const int32_t r1 = replay.next(), r2 = replay.next(), r3 = replay.next();
    const int32_t mz = (from.z + to.z) / 2;
    EXPECT_EQ(fly.middle, (V{0, 0, mz}));
    EXPECT_EQ(fly.control, (V{-t + r1 % (2 * t), -t + r2 % t, mz - t + r3 % (2 * t)}));
    EXPECT_EQ(fly.duration, 3);
    EXPECT_EQ(fly.sections, 13);
    EXPECT_EQ(fly.progress, 0);
    EXPECT_EQ(fly.landed, 0);
    EXPECT_EQ(fly.rotation, world.math.rotate_yxz(*world.math.vector_rotation(from, to)));
}

// 1001 units, the nearest length to 1000 the tables measure.
TEST(EffectWire, ThousandUnitRopeFliesLandsAndStraightens) {
    EffectWorld world;
    world.player = {111, -222, 333};
    const V from{0, -500, 3000}, to = along(from, 1001);
    ASSERT_EQ(*world.effects.fly_wire(from, to, world.math, world.random), 6);
    const wire::FlyWire thrown = std::get<wire::FlyWire>(*world.effects.slots[1]);
    const View view = world.view();

    // Update 1: the whole rope is out.
    ASSERT_TRUE(world.tick().ok());
    ASSERT_EQ(world.effects.wires.size(), 1u);
    EXPECT_EQ(world.effects.wires[0],
              wire::sample(from, to, thrown.control, 3, 4096, thrown.rotation, view));
    EXPECT_EQ(std::get<wire::FlyWire>(*world.effects.slots[1]).progress, 4096);

    // Update 2: the hook lands with ten yellow sparks and the sound at the player.
    const uint64_t before = world.random.calls;
    ASSERT_TRUE(world.tick().ok());
    EXPECT_TRUE(world.effects.wires.empty());
    EXPECT_EQ(world.effects.sounds, (std::vector<Sound>{{world.player, 49}}));
    size_t sparks = 0;
    for (const auto& slot : world.effects.active_slots())
        if (slot && std::holds_alternative<blood::Bleed>(*slot)) {
            EXPECT_EQ(std::get<blood::Bleed>(*slot).colour, (Colour{255, 255, 0}));
            ++sparks;
        }
    EXPECT_EQ(sparks, 10u);
    EXPECT_GT(world.random.calls, before);
    const auto& landed = std::get<wire::FlyWire>(*world.effects.slots[1]);
    EXPECT_EQ(landed.landed, 1);
    EXPECT_EQ(landed.progress, 0);

    // Six straightening updates, from the raised control point to the line.
    for (int32_t k = 0; k <= 5; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(world.tick().ok());
        const V control = V::from_fn([&](size_t a) { return (thrown.control[a] * (5 - k) + thrown.middle[a] * k) / 5; });
        bool found = false;
        for (const wire::Wire& w : world.effects.wires)
            found = found || w == wire::sample(from, to, control, 3, 4096, thrown.rotation, view);
        EXPECT_TRUE(found);
        EXPECT_EQ(world.effects.slots[1].has_value(), k < 5);
    }
    EXPECT_EQ(world.effects.wires.back().points,
              wire::sample(from, to, thrown.middle, 3, 4096, thrown.rotation, view).points);
}

TEST(EffectWire, FlyingRopeGrowsByItsDuration) {
    EffectWorld world;
    const V from{0, 0, 3000}, to = along(from, 3197);
    ASSERT_EQ(*world.effects.fly_wire(from, to, world.math, world.random), 8);
    std::vector<size_t> drawn;
    for (int n = 0; n < 4; ++n) {
        ASSERT_TRUE(world.tick().ok());
        drawn.push_back(world.effects.wires.empty() ? 0 : world.effects.wires[0].points.size());
    }
    // 4096 / 3 = 1365 per update over ten pieces: 3, 6, 9 samples out, then the landing.
    EXPECT_EQ(drawn, (std::vector<size_t>{1 + 3, 1 + 6, 1 + 9, 0}));
}

TEST(EffectWire, SampleBelowOneStepHoldsTheStartAlone) {
    EffectWorld world;
    const wire::Wire w = wire::sample({1, 2, 3000}, {1, 2, 9000}, {1, 2, 6000}, 20, 204, math::kIdentityRotation,
                                      world.view());
    EXPECT_EQ(w.points, (std::vector<V>{{1, 2, 3000}}));
    EXPECT_TRUE(w.segments.empty());
    EXPECT_FALSE(w.hook);
    EXPECT_FALSE(w.drawn_hook);
}

}  // namespace
}  // namespace morvek_core::effects
