/*
 * Checks effect surfaces and the frame that carries them: heights read off a Plane, the quads a
 * blood splat turns into as its shade drops, and the byte encoding of quads and whole frames. The
 * plane tests use literal divisors and slopes; the later ones share one splat() quad and alter
 * copies of it. Encoded values are decoded again and compared whole, so a field lost by the codec
 * shows up as a difference.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "assets/codec.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::effects {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::Bytes;
using math::Vector3;
using surface::Blend;
using surface::Plane;
using surface::Quad;

TEST(Morvek2Surface, PlaneHeights) {
    struct Case {
        const char* name;
        Plane plane;
        int32_t half;
        std::array<int16_t, 4> heights;
    };
    // A plane holds its x and z divisors first, then its slopes. A height is x * slope / divisor
    // plus the same for z: in the second case 600 * 50 / 200 gives 150 on the +x side.
    const Case cases[] = {
        {"flat", {{1, 1}, {0, 0}}, 250, {0, 0, 0, 0}},
        {"rising along x", {{200, 100}, {50, 0}}, 600, {-150, 150, -150, 150}},
        {"rising along z", {{4, 8}, {0, -6}}, 16, {12, 12, -12, -12}},
        // ∓700 / 3 and ±500 / 3, each truncated toward zero, then summed.
        {"both, truncated", {{3, 3}, {-7, 5}}, 100, {67, -399, 399, -67}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto corners = c.plane.corners(c.half);
        ASSERT_TRUE(corners.ok()) << corners.error();
        const int16_t h = int16_t(c.half);
        // x varies fastest: (-h, -h), (h, -h), (-h, h), (h, h). The heights of each case are
        // listed in this order.
        const std::array<std::array<int16_t, 2>, 4> at{{{int16_t(-h), int16_t(-h)}, {h, int16_t(-h)},
                                                         {int16_t(-h), h}, {h, h}}};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ((*corners)[i], (Vector3<int16_t>{at[i][0], c.heights[i], at[i][1]})) << "corner " << i;
    }
}

TEST(Morvek2Surface, PointTruncatesTowardZeroAndKeepsSixteenBits) {
    // 3 * -7 / 2 is -10.5, which must give -10; a flooring shift would give -11.
    EXPECT_EQ(Plane({{2, 1}, {-7, 0}}).point(3, 0).value(), (Vector3<int16_t>{3, -10, 0}));
    // x and z keep their low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(Plane({{1, 1}, {0, 0}}).point(70000, -70000).value(), (Vector3<int16_t>{4464, 0, -4464}));
    // A product past 32 bits wraps as the console's multiply does.
    EXPECT_EQ(Plane({{1, 1}, {2, 0}}).point(0x40000001, 0).value().y, int16_t(2));
}

TEST(Morvek2Surface, InvalidPlanesGiveTheMessage) {
    const Plane zero_x{{0, 1}, {5, 0}};
    // A zero divisor is refused even where the slope and the coordinate are zero too.
    const Plane zero_z{{1, 0}, {0, 0}};
    // INT32_MIN / -1 has no 32-bit result, so this plane fails at that coordinate.
    const Plane minus_one{{-1, 1}, {1, 0}};
    for (const auto& r : {zero_x.point(1, 1), zero_z.point(0, 0), minus_one.point(std::numeric_limits<int32_t>::min(), 0)})
        EXPECT_EQ(r.error(), "Invalid Morvek 2 effect surface");
    EXPECT_EQ(zero_x.corners(10).error(), "Invalid Morvek 2 effect surface");
    // The same plane away from the smallest value divides normally.
    EXPECT_EQ(minus_one.point(-5, 0).value().y, int16_t(5));
    // Here the product wraps first: INT32_MIN * -1 comes back as INT32_MIN, and dividing that by
    // -1 overflows.
    const auto overflow = Plane({{-1, 1}, {-1, 0}}).corners(std::numeric_limits<int32_t>::min());
    EXPECT_EQ(overflow.error(), "Invalid Morvek 2 effect surface");
}

Quad splat() {
    Quad q;
    q.mark = surface::Mark::Splat;
    q.sprite = 2;
    q.position = {100, -20, 300};
    q.node = 4;
    q.corners = {{{-5, 0, -5}, {5, 1, -5}, {-5, 2, 5}, {5, 3, 5}}};
    q.colour = {128, 128, 128};
    q.blend = Blend::Mode1;
    return q;
}

TEST(Morvek2Surface, BloodFadesByShade) {
    const Quad q = splat();
    struct Case {
        int32_t shade;
        std::vector<Quad> expected;
    };
    // Below 128 one quad becomes two, Mode2 before Mode3, both in the grey of the shade. From 128
    // up the quad is appended unchanged, and shade 0 still appends both.
    Quad mode2 = q, mode3 = q;
    mode2.blend = Blend::Mode2;
    mode3.blend = Blend::Mode3;
    mode2.colour = mode3.colour = {127, 127, 127};
    Quad zero2 = mode2, zero3 = mode3;
    zero2.colour = zero3.colour = {0, 0, 0};
    const Case cases[] = {{128, {q}}, {300, {q}}, {127, {mode2, mode3}}, {0, {zero2, zero3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shade);
        std::vector<Quad> quads{Quad{}};  // appended after what is there
        Quad::blood(q, c.shade, quads);
        ASSERT_EQ(quads.size(), 1 + c.expected.size());
        EXPECT_EQ(std::vector<Quad>(quads.begin() + 1, quads.end()), c.expected);
    }
}

TEST(Morvek2Surface, QuadsRoundTripWithAbsentMarkAndNode) {
    Quad paper = splat();
    paper.mark.reset();
    paper.node.reset();
    paper.secondary = true;
    for (const Quad& q : {paper, splat()}) {
        const Bytes bytes = codec::encode(q);
        EXPECT_EQ(codec::decode<Quad>(bytes).value(), q);
    }
    // Absent mark and node are one zero byte each.
    EXPECT_EQ(codec::encode(paper).size() + 2, codec::encode(splat()).size());
}

TEST(Morvek2EffectsFrame, EmptyFrameIsEightZeroLengths) {
    // Pins the layout: a further member that encodes to even one byte changes this length.
    EXPECT_EQ(codec::encode(Frame{}), Bytes(8, 0));
    EXPECT_EQ(morvek_test::FrameProbe::of(Frame{}), morvek_test::FrameProbe{});
}

TEST(Morvek2EffectsFrame, DropDrawingsCarryTheirBloodParticle) {
    Frame frame;
    sprites::Drawing sprite;
    sprite.sprite = 12;
    sprite.depth = 40;
    sprites::Drawing drop = sprite;
    // Only this drawing holds a particle, so the decoded pair shows that presence is stored per
    // drawing.
    drop.blood = blood::Particle{{3, -9, 1}, 0, int16_t(24)};
    drop.blend = Blend::Mode1;
    frame.sprites = {sprite, drop};
    frame.quads = {splat()};
    frame.landings = {{1, 2, 3}};
    const Bytes bytes = codec::encode(frame);
    const auto back = codec::decode<Frame>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, frame);
    EXPECT_FALSE(back->sprites[0].blood.has_value());
    EXPECT_EQ(back->sprites[1].blood->size, int16_t(24));
    EXPECT_EQ(morvek_test::FrameProbe::of(*back), (morvek_test::FrameProbe{.sprites = 2, .quads = 1, .landings = 1}));
}

}  // namespace
}  // namespace morvek_core::morvek2::effects
