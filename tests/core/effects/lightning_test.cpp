#include "core/effects/lightning.h"

#include <gtest/gtest.h>

#include "assets/wrap.h"
#include "core/effects/effects.h"
#include "tests/support/actor_world.h"
#include "tests/support/printers.h"

namespace morvek_core::effects {
namespace {

using morvek_test::EffectWorld;
using V = Vector3<int32_t>;
namespace w = morvek_assets::wrap;

TEST(EffectLightning, CornersByLength) {
    struct Case {
        int32_t length;
        size_t corners;
    };
    // Below 400 a straight bolt; n = length / 200 pieces, n - 1 corners from
    // n = 3 on and one below.
    // Lengths as the tables measure them.
    const Case cases[] = {{398, 0}, {400, 1}, {597, 1}, {600, 2}, {1001, 4}, {2048, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EffectWorld world;
        const int32_t d = morvek_test::exact_span(c.length);
        ASSERT_GE(d, 0);
        const V from{0, 0, 3000}, to{0, 0, 3000 + d};
        const uint32_t bytes = world.effects.lightning(from, to, 0x00FFEEDDu, world.math, world.view(), world.random);
        EXPECT_EQ(world.random.calls, 4 * c.corners);
        ASSERT_EQ(world.effects.bolts.size(), 1u);
        const lightning::Bolt& bolt = world.effects.bolts[0];
        EXPECT_EQ(bolt.from, from);
        EXPECT_EQ(bolt.to, to);
        EXPECT_EQ(bolt.colour, (Colour{0xDD, 0xEE, 0xFF}));
        ASSERT_EQ(bolt.points.size(), 1 + c.corners);
        EXPECT_EQ(bolt.points[0], from);
        // Every piece is on screen: one line and 20 bytes each.
        EXPECT_EQ(world.effects.lines.size(), c.corners);
        EXPECT_EQ(bytes, 20 * c.corners);
    }
}

TEST(EffectLightning, CornersStrayFromTheStraightLine) {
    EffectWorld world;
    const int32_t d = morvek_test::exact_span(1001);
    const V from{100, -2000, 3000}, to{100, -2000, 3000 + d};
    random::Random replay = world.random;
    world.effects.lightning(from, to, 0x112233u, world.math, world.view(), world.random);
    const auto& points = world.effects.bolts[0].points;
    ASSERT_EQ(points.size(), 5u);
    for (int32_t i = 1; i <= 4; ++i) {
        const int32_t jx = replay.next() % 160, jy = replay.next() % 160, jz = replay.next() % 160;
        replay.next();
        EXPECT_EQ(points[size_t(i)], (V{100 - 80 + jx, -2000 - 80 + jy, 3000 - 80 + jz + i * d / 5})) << i;
    }
    EXPECT_EQ(world.random, replay);
    // Each line runs from the previous corner to this one, at this one's depth.
    const View view = world.view();
    const Line& second = world.effects.lines[1];
    const View::Projection a = view.project(points[1]), b = view.project(points[2]);
    EXPECT_EQ(second, (Line{{a.screen, b.screen}, int16_t(b.depth4 / 4), {0x33, 0x22, 0x11}}));
}

// Corners along long bolts in every direction, the last one so long that
// i · span wraps at 32 bits, divide as the console does: toward zero.
TEST(EffectLightning, CornersDivideTheWrappedSpanTowardZero) {
    struct Case {
        const char* what;
        V from, to;
    };
    const Case cases[] = {
        {"down every axis", {5000, 3000, 9000}, {-7001, -4999, -3003}},
        {"mixed signs", {-2000, 0, 1000}, {9997, -6001, 15013}},
        {"wrapping products", {0, 0, 3000}, {-401, 700001, -1999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EffectWorld world;
        random::Random replay = world.random;
        world.effects.lightning(c.from, c.to, 0xFFFFFFu, world.math, world.view(), world.random);
        const auto& points = world.effects.bolts[0].points;
        const V span{c.to.x - c.from.x, c.to.y - c.from.y, c.to.z - c.from.z};
        const int32_t n = world.math.vector_distance({-span.x, -span.y, -span.z}) / 200;
        ASSERT_EQ(points.size(), size_t(n));  // n - 1 corners after the start
        for (int32_t i = 1; i < n; ++i) {
            const int32_t jx = replay.next() % 160, jy = replay.next() % 160, jz = replay.next() % 160;
            replay.next();
            const auto at = [&](int32_t start, int32_t jitter, int32_t d) {
                return w::add32(w::add32(w::sub32(start, 80), jitter), w::div32(w::mul32(i, d), n));
            };
            ASSERT_EQ(points[size_t(i)], (V{at(c.from.x, jx, span.x), at(c.from.y, jy, span.y), at(c.from.z, jz, span.z)}))
                << i;
        }
    }
}

TEST(EffectLightning, PiecesBehindTheEyeCostNothing) {
    EffectWorld world;
    // From behind the eye to in front of it: the first corners are not on screen.
    const V from{0, 0, -1000}, to{0, 0, -1000 + morvek_test::exact_span(2003)};
    const uint32_t bytes = world.effects.lightning(from, to, 0xFFFFFFu, world.math, world.view(), world.random);
    const auto& points = world.effects.bolts[0].points;
    ASSERT_EQ(points.size(), 10u);
    size_t visible = 0;
    const View view = world.view();
    for (size_t k = 1; k < points.size(); ++k)
        if (view.project(points[k - 1]).depth4 != 0 && view.project(points[k]).depth4 != 0) ++visible;
    EXPECT_LT(visible, 9u);
    EXPECT_EQ(world.effects.lines.size(), visible);
    EXPECT_EQ(bytes, 20 * visible);
}

}  // namespace
}  // namespace morvek_core::effects
