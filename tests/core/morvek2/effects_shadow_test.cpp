#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>

#include "core/morvek2/effects/shadow.h"
#include "core/visibility.h"
#include "tests/support/math_tables.h"

namespace morvek_core::morvek2::effects::shadow {
namespace {

using math::Vector3;
using V16 = Vector3<int16_t>;

world::Foot foot(int32_t x, int32_t y, int32_t z, std::optional<int32_t> floor = std::nullopt) {
    return world::Foot{{x, y, z}, floor};
}

std::optional<Shadow> of(const world::Foot& a, const world::Foot& b, int16_t radius = 120) {
    return Shadow::create({a, b}, radius, morvek_test::synthetic_math());
}

TEST(Morvek2Shadow, FeetFarApartSetTheLength) {
    const auto s = of(foot(0, 0, 0, 0), foot(400, 0, 0, 0));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->corners[3], (V16{300, 0, 0}));
    EXPECT_EQ(s->corners[0], (V16{-300, 0, 0}));
    // The sides come from the radius along the feet's direction, halved.
    EXPECT_EQ(s->corners[1], (V16{0, 0, -60}));
    EXPECT_EQ(s->corners[2], (V16{0, 0, 60}));
    EXPECT_EQ(s->centre, (Vector3<int32_t>{200, 0, 0}));
}

TEST(Morvek2Shadow, FeetCloseTogetherSpanTheRadius) {
    // Diagonal feet 40 apart: the half-axis is the scaled unit vector.
    const auto s = of(foot(0, 0, 0), foot(28, 0, -28));
    ASSERT_TRUE(s);
    const V16 l = s->corners[3];
    const int32_t length2 = int32_t(l.x) * l.x + int32_t(l.z) * l.z;
    EXPECT_NEAR(length2, 120 * 120, 2 * 120 * 2);
    EXPECT_GT(l.x, 0);
    EXPECT_LT(l.z, 0);
    EXPECT_EQ(l.y, 0);
    // The sides are perpendicular: (-hz, 0, -hx) with hx = U.x >> 1, hz = -U.z >> 1.
    EXPECT_EQ(s->corners[2], (V16{int16_t(-l.z >> 1), 0, int16_t(l.x >> 1)}));
    EXPECT_EQ(s->centre, (Vector3<int32_t>{14, 0, -14}));
}

TEST(Morvek2Shadow, FeetAboveTheirFloorDropToIt) {
    // The first foot 500 above a floor at 0 is dropped to it; the second,
    // 300 below its floor level, keeps its height.
    const auto s = of(foot(0, -500, 0, 0), foot(400, 300, 0, 0));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->centre, (Vector3<int32_t>{200, 150, 0}));
    EXPECT_EQ(s->corners[3], (V16{300, 225, 0}));
    // Without a floor the foot keeps its own height.
    EXPECT_EQ(of(foot(0, -500, 0), foot(400, 300, 0))->centre, (Vector3<int32_t>{200, -100, 0}));
}

TEST(Morvek2Shadow, FeetTooFarApartInHeightCastNone) {
    struct Case {
        int32_t drop;
        bool shadow;
    };
    // The shift rounds toward minus infinity: 3 x -1366 >> 2 is -1025.
    for (const Case c : {Case{1366, true}, Case{1367, false}, Case{-1365, true}, Case{-1366, false}})
        EXPECT_EQ(of(foot(0, 0, 0), foot(100, c.drop, 0)).has_value(), c.shadow) << c.drop;
}

// A shadow whose front end lies `front` from a centre on the camera's axis.
Shadow ahead(int32_t depth, V16 front) {
    Shadow s;
    s.centre = {0, 0, depth};
    s.corners[3] = front;
    return s;
}

// The front end, offset along `axis` only, that projects at screen
// coordinate `wanted` on that axis, found through the projection itself.
V16 front_projecting_at(int32_t depth, size_t axis, int16_t wanted) {
    const int16_t step = wanted < 0 ? -1 : 1;
    for (int16_t o = 0; o > -4000 && o < 4000; o = int16_t(o + step)) {
        V16 v{};
        (axis == 0 ? v.x : v.y) = o;
        math::Matrix at;
        at.translation = {0, 0, depth};
        const auto screen = ::morvek_core::visibility::project(at, {v.x, v.y, v.z});
        if ((axis == 0 ? screen.screen_x() : screen.screen_y()) == wanted) return v;
    }
    ADD_FAILURE() << "no offset projects at " << wanted;
    return {};
}

TEST(Morvek2Shadow, VisibleOnlyInsideTheScreenAndRange) {
    const math::Matrix camera;
    constexpr int32_t kDepth = 4000;
    constexpr int32_t kFar = 20000;
    EXPECT_TRUE(Shadow::visible(ahead(kDepth, {}), camera, kFar));
    for (const auto& [axis, edge] : {std::pair{size_t(0), int16_t(192)}, std::pair{size_t(1), int16_t(152)}}) {
        for (const int16_t side : {int16_t(1), int16_t(-1)}) {
            const int16_t at_edge = int16_t(side * edge);
            const int16_t past_edge = int16_t(side * (edge + 1));
            EXPECT_TRUE(Shadow::visible(ahead(kDepth, front_projecting_at(kDepth, axis, at_edge)), camera, kFar))
                << at_edge;
            EXPECT_FALSE(Shadow::visible(ahead(kDepth, front_projecting_at(kDepth, axis, past_edge)), camera, kFar))
                << past_edge;
        }
    }
    // Depth 0 (at the eye) and beyond far >> 4 are not visible; far >> 4 itself is.
    EXPECT_FALSE(Shadow::visible(ahead(0, {}), camera, kFar));
    EXPECT_TRUE(Shadow::visible(ahead(kFar, {}), camera, kFar));
    EXPECT_FALSE(Shadow::visible(ahead(kFar + 16, {}), camera, kFar));
}

}  // namespace
}  // namespace morvek_core::morvek2::effects::shadow
