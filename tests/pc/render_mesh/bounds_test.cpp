/*
 * Pins how vertex lists become two optional boxes, casters and scenery, plus a foliage flag, and
 * how such a set is transformed and merged. A box stays absent until a vertex counts towards it,
 * so absent and a box at the origin are different results. A transformed box must never be too
 * small, hence the rounding margin on each side. The expected values are compared exactly, not
 * within a tolerance.
 */
#include "pc/render_mesh/bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/vertex_builder.h"

namespace {

namespace rm = morvek_pc::render_mesh;
using rm::bounds::Bounds;
using rm::bounds::Box;

// A power of two, so the small multiples below and their sums with the box sides are exact in
// float. That is what lets the tests use EXPECT_EQ.
constexpr float kMargin = 9.5367431640625e-7f;  // 2^-20

rm::Vertex at(std::array<float, 3> position, uint32_t flags) {
    rm::Vertex v;
    v.position = position;
    v.flags = flags;
    return v;
}

TEST(Bounds, CollectSortsVerticesIntoTheBoxes) {
    struct Case {
        const char* name;
        std::vector<rm::Vertex> vertices;
        std::optional<Box> casters;
        std::optional<Box> scenery;
        bool foliage;
    };
    // Water is kept out of the casters but still counts as scenery when it has that bit. SCREEN,
    // DEBUG and ALPHA drop the vertex from the casters, and ALPHA also keeps a FOLIAGE vertex from
    // setting the foliage flag. FOG excludes nothing. A SCENERY vertex without an excluding bit
    // lands in both boxes.
    const std::vector<Case> cases{
        {"nothing", {}, std::nullopt, std::nullopt, false},
        {"all water", {at({1, 2, 3}, rm::WATER), at({-1, 0, 0}, rm::WATER)}, std::nullopt, std::nullopt, false},
        {"water scenery", {at({1, 2, 3}, rm::WATER | rm::SCENERY)}, std::nullopt, Box{{1, 2, 3}, {1, 2, 3}}, false},
        {"each masked bit",
         {at({9, 9, 9}, rm::SCREEN), at({9, 9, 9}, rm::DEBUG), at({9, 9, 9}, rm::ALPHA), at({0, 0, 0}, rm::FOG)},
         Box{{0, 0, 0}, {0, 0, 0}},
         std::nullopt,
         false},
        {"foliage casting",
         {at({1, 0, 0}, rm::FOLIAGE), at({-2, 5, 1}, rm::SCENERY)},
         Box{{-2, 0, 0}, {1, 5, 1}},
         Box{{-2, 5, 1}, {-2, 5, 1}},
         true},
        {"alpha foliage",
         {at({1, 0, 0}, rm::FOLIAGE | rm::ALPHA), at({0, 0, 0}, 0)},
         Box{{0, 0, 0}, {0, 0, 0}},
         std::nullopt,
         false},
    };
    for (const auto& c : cases) {
        const Bounds b = Bounds::collect(c.vertices);
        EXPECT_EQ(b.casters, c.casters) << c.name;
        EXPECT_EQ(b.scenery, c.scenery) << c.name;
        EXPECT_EQ(b.foliage, c.foliage) << c.name;
    }
    // A lone vertex gives a box whose two corners coincide. The extra parentheses keep the commas
    // in the braces from splitting the macro's arguments.
    EXPECT_EQ(Bounds::collect(at({4, 5, 6}, 0)).casters, (Box{{4, 5, 6}, {4, 5, 6}}));
}

TEST(Bounds, IdentityTransformWidensByTheMargin) {
    Bounds b;
    b.casters = Box{{-2, 0, 1}, {3, -4, 1}};
    // The box now spans x -2 to 3, y 0 to 4 and z 1 to 1. The largest magnitudes 3, 4 and 1 give
    // the factors 4, 5 and 2 below.
    b.casters->max[1] = 4;
    b.foliage = true;
    const rm::bounds::Axes identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const Bounds t = b.transformed(identity, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    ASSERT_TRUE(t.casters);
    EXPECT_FALSE(t.scenery);
    EXPECT_TRUE(t.foliage);
    // Axis a widens by (max(|min|, |max|) + 1) * 2^-20 on both sides.
    const std::array<float, 3> widening{4 * kMargin, 5 * kMargin, 2 * kMargin};
    for (size_t a = 0; a < 3; ++a) {
        EXPECT_EQ(t.casters->min[a], b.casters->min[a] - widening[a]) << a;
        EXPECT_EQ(t.casters->max[a], b.casters->max[a] + widening[a]) << a;
        EXPECT_LT(t.casters->min[a], b.casters->min[a]) << "never by zero";
    }
}

TEST(Bounds, TransformMovesTheCornersAndAddsTheOffsets) {
    Bounds b;
    b.scenery = Box{{0, 0, 0}, {2, 1, 1}};
    // A quarter turn about z (x -> y, y -> -x), moved by (10, 0, 0).
    const rm::bounds::Axes turn{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    // The last two arguments stretch the box: the first of them is added to the minimum, the
    // second to the maximum. The turn sends y 0..1 to x -1..0, so x becomes 9..10 after the move
    // and 8..10 after the stretch.
    const Bounds t = b.transformed(turn, {10, 0, 0}, {-1, 0, 0}, {0, 0, 2});
    ASSERT_TRUE(t.scenery);
    // Each margin sums the magnitudes of both offsets, the move and the turned box sides, plus 1.
    // That makes 13 margins for x, 3 for y and 4 for z.
    const float eps_x = (1 + 0 + 10 + 2 * 0 + 1 * 1 + 1 * 0 + 1) * kMargin;
    const float eps_y = (0 + 0 + 0 + 2 * 1 + 1 * 0 + 1 * 0 + 1) * kMargin;
    const float eps_z = (0 + 2 + 0 + 0 + 0 + 1 * 1 + 1) * kMargin;
    EXPECT_EQ(t.scenery->min[0], 9.0f - 1.0f - eps_x);
    EXPECT_EQ(t.scenery->max[0], 10.0f + eps_x);
    EXPECT_EQ(t.scenery->min[1], 0.0f - eps_y);
    EXPECT_EQ(t.scenery->max[1], 2.0f + eps_y);
    EXPECT_EQ(t.scenery->min[2], 0.0f - eps_z);
    EXPECT_EQ(t.scenery->max[2], 1.0f + 2.0f + eps_z);
}

TEST(Bounds, NanSidesGiveWay) {
    Bounds b;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    b.casters = Box{{nan, 0, 0}, {2, 1, 1}};
    const rm::bounds::Axes identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const Bounds t = b.transformed(identity, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    // The NaN is left out of the magnitude too: the factor is 2 + 1 from the valid side.
    EXPECT_EQ(t.casters->max[0], 2.0f + 3 * kMargin);
    EXPECT_FALSE(std::isnan(t.casters->min[0]));
}

TEST(Bounds, MergeGrowsPresentBoxesAndOrsFoliage) {
    Bounds with;
    with.casters = Box{{0, 0, 0}, {1, 1, 1}};
    with.scenery = Box{{5, 5, 5}, {6, 6, 6}};
    Bounds absent;
    absent.foliage = true;
    Bounds merged = with;
    merged.merge(absent);
    EXPECT_EQ(merged.casters, with.casters);
    EXPECT_EQ(merged.scenery, with.scenery);
    EXPECT_TRUE(merged.foliage);

    // Merging into an empty set must copy the boxes, not stretch them to the origin.
    Bounds empty;
    empty.merge(with);
    EXPECT_EQ(empty, with);

    Bounds other;
    other.casters = Box{{-1, 0.5f, 0}, {0.5f, 3, 0.5f}};
    // Only x -1 and y 3 reach beyond the present box, so the other four sides stay.
    merged.merge(other);
    EXPECT_EQ(merged.casters, (Box{{-1, 0, 0}, {1, 3, 1}}));
}

}  // namespace
