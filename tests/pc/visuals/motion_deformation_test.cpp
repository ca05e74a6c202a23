/*
 * Checks how motion rules bend single vertices: a Deformation is created from bound rules, one
 * offset per rule and the part's matrix, and is then applied to a vertex in place. Each rule
 * weighs its offset by how far the vertex lies along the rule's axis, and the weighted offsets add
 * up. The normal is corrected by the gradient of that weight and normalised. Creation fails for a
 * matrix that is close to singular, so tests check the result before using it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "pc/visuals/motion.h"

namespace morvek_pc::visuals::motion {
namespace {

using morvek_core::math::Matrix;
using Vec = std::array<float, 3>;

Vec unit(Vec v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / l, v[1] / l, v[2] / l};
}

// One rule along +y from 100 to 200.
BoundRule along_y(bool absolute = false, std::optional<std::vector<uint32_t>> materials = std::nullopt) {
    // The limit has no effect in these tests: an offset of -100 at half weight moves a vertex by
    // the full 50.
    return {Rule{.kind = Kind::Cloth, .axis = {0, 1, 0}, .start = 100, .end = 200, .limit = 25, .absolute = absolute,
                 .materials = {}},
            std::move(materials)};
}

render_mesh::Vertex at(Vec position, Vec normal = {0, 0, 1}, uint32_t material = 1) {
    render_mesh::Vertex v;
    v.position = position;
    v.normal = normal;
    v.material = material;
    return v;
}

// Compares within a tolerance because expected normals go through a square root and a division.
void expect_near(const Vec& a, const Vec& b) {
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 1e-5f) << "component " << c;
}

// Halfway along the rule the weight is 0.5 and its gradient g is (0, 0.015, 0), steeper than a
// straight ramp's 0.01. The normal n becomes n - g (n·d) / (1 + g·d) for an offset d. With d = (0,
// 0, 10), n·d is 10, so (0, 0, 1) turns to (0, -0.15, 1) before normalising.
TEST(Deformation, OneRuleAlongY) {
    const Offsets push_z{{{0, 0, 10}, {}, {}, {}}};
    struct Case {
        const char* what;
        std::vector<BoundRule> rules;
        Offsets offsets;
        render_mesh::Vertex vertex;
        Vec position;
        Vec normal;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Outside the range the weight is flat at 0 or 1, so the gradient is zero and the normal is
    // only normalised. In the floored case n·d is -60, so y becomes 0.6 + 0.015 * 60 / 0.25 = 4.2.
    const Case cases[] = {
        {"below the start", {along_y()}, push_z, at({3, 50, 0}, {0, 0, 2}), {3, 50, 0}, {0, 0, 1}},
        {"beyond the end", {along_y()}, push_z, at({0, 250, 1}, {1, 0, 1}), {0, 250, 11}, unit({1, 0, 1})},
        {"midway", {along_y()}, push_z, at({0, 150, 0}), {0, 150, 5}, unit({0, -0.15f, 1})},
        {"absolute, the other side", {along_y(true)}, push_z, at({0, -150, 0}), {0, -150, 5}, unit({0, 0.15f, 1})},
        {"absolute, this side", {along_y(true)}, push_z, at({0, 150, 0}), {0, 150, 5}, unit({0, -0.15f, 1})},
        {"no displacement", {along_y()}, Offsets{}, at({0, 150, 0}, {0, 3, 4}), {0, 150, 0}, {0, 0.6f, 0.8f}},
        {"another material", {along_y(false, std::vector<uint32_t>{2, 3})}, push_z, at({0, 150, 0}, {0, 0, 5}, 1),
         {0, 150, 0}, {0, 0, 1}},
        {"its material", {along_y(false, std::vector<uint32_t>{2, 3})}, push_z, at({0, 150, 0}, {0, 0, 1}, 3),
         {0, 150, 5}, unit({0, -0.15f, 1})},
        // 1 + g·d = 1 - 1.5 is floored at 0.25.
        {"the floored denominator", {along_y()}, Offsets{{{0, -100, 0}, {}, {}, {}}}, at({0, 150, 0}, {0, 0.6f, 0.8f}),
         {0, 100, 0}, unit({0, 4.2f, 0.8f})},
        {"two rules add up", {along_y(), along_y()}, Offsets{{{0, 0, 10}, {2, 0, 0}, {}, {}}}, at({0, 250, 0}),
         {2, 250, 10}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto d = Deformation::create(c.rules, c.offsets, Matrix::identity());
        ASSERT_TRUE(d);
        render_mesh::Vertex v = c.vertex;
        // The return value reports a usable normal, not a moved vertex: it is true even in the
        // cases where no rule applies.
        EXPECT_TRUE(d->vertex(v));
        expect_near(v.position, c.position);
        expect_near(v.normal, c.normal);
        EXPECT_EQ(v.material, c.vertex.material);
    }
    // A NaN displacement is not zero: it is applied.
    const auto d = Deformation::create(std::vector{along_y()}, Offsets{{{nan, 0, 0}, {}, {}, {}}}, Matrix::identity());
    render_mesh::Vertex v = at({0, 150, 0});
    d->vertex(v);
    EXPECT_TRUE(std::isnan(v.position[0]));
}

TEST(Deformation, TheGradientAtMinusZeroPointsBackwards) {
    // An absolute rule whose region starts below its plane bends a vertex
    // at +0 and one at -0 apart.
    BoundRule rule = along_y(true);
    // The range is centred on zero, so a vertex in the plane gets weight 0.5 and a nonzero
    // gradient. With the usual start at 100 the gradient there would be zero and the sign could
    // not show.
    rule.rule.start = -50;
    rule.rule.end = 50;
    const auto d = Deformation::create(std::vector{rule}, Offsets{{{0, 0, 10}, {}, {}, {}}}, Matrix::identity());
    // Every product and sum of the local position keeps the sign of zero
    // only when all three coordinates are -0.
    render_mesh::Vertex plus = at({0.0f, 0.0f, 0.0f}), minus = at({-0.0f, -0.0f, -0.0f});
    d->vertex(plus);
    d->vertex(minus);
    // Floating-point comparison treats +0 and -0 as equal, so this holds although the sign bits
    // may differ.
    EXPECT_EQ(plus.position, minus.position);
    // w is 0.5 on both; the gradient is (0, 0.015, 0) at +0 and its
    // opposite at -0.
    expect_near(plus.normal, unit({0, -0.15f, 1}));
    expect_near(minus.normal, unit({0, 0.15f, 1}));
}

TEST(Deformation, WorksInThePartsOwnSpace) {
    // A quarter turn about z (local y is world -x), moved.
    Matrix m;
    m.rotation = {{{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}}};
    m.translation = {1000, 20, -5};
    const auto d = Deformation::create(std::vector{along_y()}, Offsets{{{0, 0, 10}, {}, {}, {}}}, m);
    ASSERT_TRUE(d);
    render_mesh::Vertex v = at({1000 - 150, 20, -5});  // local (0, 150, 0)
    EXPECT_TRUE(d->vertex(v));
    // In local space the vertex is halfway along the rule, so z rises by 5, from -5 to 0; a turn
    // about z leaves that offset as it is. The local normal (0, -0.15, 1) turns back to (0.15, 0,
    // 1).
    expect_near(v.position, {850, 20, 0});
    expect_near(v.normal, unit({0.15f, 0, 1}));
}

// There are four offsets, one for each rule that counts, so further rules would have none to use.
// At y = 300 each weight is 1, and the offsets sum to 1 + 2 + 3 + 4 = 10.
TEST(Deformation, OnlyTheFirstFourRulesCount) {
    const Offsets offsets{{{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}}};
    std::vector<BoundRule> six(6, along_y());
    const auto d = Deformation::create(six, offsets, Matrix::identity());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->rules.size(), 4u);
    render_mesh::Vertex v = at({0, 300, 0});
    d->vertex(v);
    EXPECT_EQ(v.position, (Vec{0, 300, 10}));
}

TEST(Deformation, ASingularPartIsNotDeformed) {
    Matrix flat;
    // 41 / 4096 is about 0.01, so the determinant is 0.01 * 0.01 * 0.5. The two matrices bracket
    // the smallest determinant accepted, which lies between 0.00005 and 0.0004.
    flat.rotation = {{{41, 0, 0}, {0, 41, 0}, {0, 0, 2048}}};  // determinant 0.00005
    EXPECT_FALSE(Deformation::create(std::vector{along_y()}, Offsets{}, flat));
    flat.rotation = {{{82, 0, 0}, {0, 82, 0}, {0, 0, 4096}}};  // 0.0004
    // The offsets are zero here too, so it is the matrix alone that decides whether a deformation
    // is created.
    EXPECT_TRUE(Deformation::create(std::vector{along_y()}, Offsets{}, flat));
    flat.rotation = {};
    EXPECT_FALSE(Deformation::create(std::vector{along_y()}, Offsets{}, flat));
}

TEST(Deformation, AZeroNormalEndsZero) {
    // An empty rule list is valid and still yields a deformation, unlike a singular matrix.
    const auto none = Deformation::create({}, Offsets{}, Matrix::identity());
    ASSERT_TRUE(none);
    render_mesh::Vertex v = at({0, 150, 0}, {0, 0, 0});
    // A zero normal cannot be normalised, so the call returns false and leaves it at zero instead
    // of dividing by its length.
    EXPECT_FALSE(none->vertex(v));
    EXPECT_EQ(v.normal, (Vec{0, 0, 0}));
    EXPECT_EQ(v.position, (Vec{0, 150, 0}));
    // Without rules the normal is still normalised.
    render_mesh::Vertex w = at({0, 0, 0}, {0, 0, -7});
    EXPECT_TRUE(none->vertex(w));
    EXPECT_EQ(w.normal, (Vec{0, 0, -1}));
}

}  // namespace
}  // namespace morvek_pc::visuals::motion
