#include "core/math/math.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "assets/wrap.h"

#include "assets/codec_json.h"
#include "core/math/angle.h"
#include "tests/support/math_tables.h"
#include "tests/support/printers.h"
#include "tests/support/x87.h"

namespace morvek_core::math {
namespace {

using morvek_assets::executable::MathTables;
using V16 = Vector3<int16_t>;
using V32 = Vector3<int32_t>;

const Math& synthetic() { return morvek_test::synthetic_math(); }

// The synthetic tables with some entries replaced.
Math with_entries(const std::vector<std::pair<size_t, std::array<int16_t, 2>>>& sin_cos,
                  const std::vector<std::pair<size_t, int16_t>>& square_root = {}) {
    MathTables t = morvek_test::synthetic_math_tables();
    for (const auto& [k, e] : sin_cos) t.sin_cos[k] = e;
    for (const auto& [k, e] : square_root) t.square_root[k] = e;
    return Math::create(std::move(t)).value();
}

// ---------------------------------------------------------------------------
// Vector3

TEST(Vector3, AxesMapAndFromFn) {
    V32 v{1, -2, 3};
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], -2);
    EXPECT_EQ(v[2], 3);
    v[1] = 7;
    EXPECT_EQ(v, (V32{1, 7, 3}));

    const V16 narrowed = V32{70000, -1, 5}.map([](int32_t c) { return int16_t(c & 0x7FFF); });
    EXPECT_EQ(narrowed, (V16{int16_t(70000 & 0x7FFF), 0x7FFF, 5}));

    std::vector<size_t> order;
    const auto built = V32::from_fn([&](size_t axis) {
        order.push_back(axis);
        return int32_t(axis * 10);
    });
    EXPECT_EQ(built, (V32{0, 10, 20}));
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2}));
}

TEST(Vector3DeathTest, AxisOutsideRangeIsAProgrammingError) {
    V32 v{};
    EXPECT_DEATH(v[3], "Vector axis 3 outside 0..3");
}

TEST(Vector3, CodecJsonAndDebugText) {
    const V32 v{-1, 2, INT32_MIN};
    EXPECT_EQ(morvek_assets::codec::encode(v), (std::vector<uint8_t>{0x01, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
    EXPECT_EQ(morvek_assets::codec::to_json(v).dump(), R"({"x":-1,"y":2,"z":-2147483648})");
    EXPECT_EQ(debug_text(V16{1, 2, 3}), "Vector3 { x: 1, y: 2, z: 3 }");
}

// ---------------------------------------------------------------------------
// Angle lookup and rotations

TEST(MathAngles, LookupByMagnitudeWithSignedSine) {
    const Math& m = synthetic();
    const auto& t = morvek_test::synthetic_math_tables().sin_cos;
    struct Case {
        int16_t angle;
        size_t entry;
        bool negated;
    };
    const Case cases[] = {
        {0, 0, false},     {1, 1, false},      {-1, 1, true},       {1024, 1024, false}, {-1024, 1024, true},
        {4097, 1, false},  {-4097, 1, true},   {-32768, 0, true},   {32767, 4095, false},
        {-3000, 3000, true},
    };
    for (const auto& c : cases) {
        const auto [s, co] = m.pair(c.angle);
        EXPECT_EQ(s, c.negated ? -t[c.entry][0] : t[c.entry][0]) << c.angle;
        EXPECT_EQ(co, t[c.entry][1]) << c.angle;
    }
    // Magnitude, not a & 4095: -1 is not entry 4095.
    const Math odd = with_entries({{1, {11, 22}}, {4095, {33, 44}}});
    EXPECT_EQ(odd.pair(-1), (std::pair<int32_t, int32_t>{-11, 22}));
    EXPECT_EQ(odd.pair(4095), (std::pair<int32_t, int32_t>{33, 44}));
}

TEST(MathAngles, Velocity) {
    const Math& m = synthetic();
    EXPECT_EQ(m.velocity(0, 10, 20), (V16{20, 0, -10}));
    EXPECT_EQ(m.velocity(1024, 10, 20), (V16{-10, 0, -20}));
    // Shifts floor: 2896 >> 12 is 0 but -2896 >> 12 is -1.
    EXPECT_EQ(m.velocity(512, 0, 1), (V16{0, 0, -1}));
    // Extreme inputs wrap instead of overflowing.
    const Math odd = with_entries({{7, {-32768, -32768}}});
    EXPECT_EQ(odd.velocity(7, -32768, -32768), (V16{0, 0, 0}));
}

TEST(MathAngles, RotationsOfZeroAreTheIdentity) {
    EXPECT_EQ(synthetic().rotate_xyz({0, 0, 0}), kIdentityRotation);
    EXPECT_EQ(synthetic().rotate_yxz({0, 0, 0}), kIdentityRotation);
}

TEST(MathAngles, RotationElements) {
    const Math& m = synthetic();
    // A quarter turn about Y.
    const Rotation yaw = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
    EXPECT_EQ(m.rotate_yxz({0, 1024, 0}), yaw);
    EXPECT_EQ(m.rotate_xyz({0, 1024, 0}), yaw);
    // An eighth turn about X: sine and cosine 2896.
    const Rotation pitch = {{{4096, 0, 0}, {0, 2896, -2896}, {0, 2896, 2896}}};
    EXPECT_EQ(m.rotate_xyz({512, 0, 0}), pitch);
    EXPECT_EQ(m.rotate_yxz({512, 0, 0}), pitch);

    // All three angles, with small table entries so every rounding step shows:
    // x: (s 1000, c 4000), y: (s 2000, c 3000), z: (s 3000, c 2000).
    const Math small = with_entries({{10, {1000, 4000}}, {20, {2000, 3000}}, {30, {3000, 2000}}});
    const Rotation xyz = {{{1464, -2198, 2000}, {3168, 1595, -733}, {-223, 1919, 2929}}};
    EXPECT_EQ(small.rotate_xyz({10, 20, 30}), xyz);
    const Rotation yxz = {{{1821, -1959, 1953}, {2929, 1953, -1000}, {-440, 1821, 2929}}};
    EXPECT_EQ(small.rotate_yxz({10, 20, 30}), yxz);
    // Negative angles negate only the sines, and the shifts then floor the
    // other way (-1954, not -1953).
    const Rotation yxz_neg = {{{1106, 2436, -1954}, {-2930, 1953, 1000}, {1513, 1106, 2929}}};
    EXPECT_EQ(small.rotate_yxz({-10, -20, -30}), yxz_neg);
}

TEST(MathAngles, XyzRoundsTheNegatedProduct) {
    // cy·sz = 4097: (-4097) >> 12 is -2, where negating after the shift gives -1.
    const Math m = with_entries({{5, {0, 1}}, {7, {4097, 0}}});
    EXPECT_EQ(m.rotate_xyz({0, 5, 7})[0][1], -2);
}

// ---------------------------------------------------------------------------
// Square roots and lengths

TEST(MathLengths, TableSquareRoot) {
    const Math& m = synthetic();
    struct Case {
        int32_t sum;
        int32_t root;
    };
    const Case cases[] = {
        {0, 0},       {-1, 0},          {1, 1},       {4, 2},     {25, 5},        {255, 15},
        {256, 16},    {10000, 99},      {250000, 499}, {1 << 24, 4096},  {0x7FFFFFFF, 46160},
    };
    for (const auto& c : cases) EXPECT_EQ(m.square_root(c.sum), c.root) << c.sum;
}

TEST(MathLengths, WrappedSumsReadTheLowEntries) {
    // 46341² wraps negative; its mantissa -128 reads entry 128.
    const Math m = with_entries({}, {{128, 30000}});
    EXPECT_EQ(m.length({46341, 0, 0}), (30000 << 15) >> 12);
    // -2 has mantissa -128 too, at the smallest scale.
    EXPECT_EQ(m.square_root(-2), 30000 >> 12);
    EXPECT_EQ(m.length({0, 0, 0}), 0);
    EXPECT_EQ(m.length({3, -4, 0}), 5);
}

TEST(MathLengths, LengthWide) {
    const Math& m = synthetic();
    EXPECT_EQ(m.length_wide({0, 0, 0}), 0);
    EXPECT_EQ(m.length_wide({3, 4, 0}), 5);
    EXPECT_EQ(m.length_wide({100, 0, 0}), 99);  // the table path, with its rounding
    // Sums of 2^31 and above take the exact root.
    EXPECT_EQ(m.length_wide({32768, 32768, 0}), 46340);
    EXPECT_EQ(m.length_wide({INT32_MAX, INT32_MAX, INT32_MAX}), INT32_MAX);
    EXPECT_EQ(m.length_wide({INT32_MIN, 0, 0}), INT32_MAX);
    EXPECT_EQ(m.length_wide({1000000, -1000000, 0}), 1414213);
    EXPECT_EQ(m.length_wide({-300000, 400000, 0}), 500000);
}

TEST(MathLengths, VectorDistance) {
    const Math& m = synthetic();
    EXPECT_EQ(m.vector_distance({4096, 0, 0}), 4096);
    EXPECT_EQ(m.vector_distance({0, -4096, 4096}), m.length({0, -4096, 4096}));
    // One past 4096 takes the reduced path: a multiple of 256.
    EXPECT_EQ(m.vector_distance({4097, 0, 0}), 4096);
    EXPECT_EQ(m.vector_distance({0, 0, -100000}) % 256, 0);
    EXPECT_EQ(m.vector_distance({0, 0, -100000}), 99584);
    // The wrapped |-2^31| counts as within range: the direct path.
    EXPECT_EQ(m.vector_distance({INT32_MIN, 1000, 0}), 999);
}

TEST(MathLengths, Normalisation) {
    const Math& m = synthetic();
    EXPECT_EQ(m.normalized_components({4096, 0, 0}), (V32{4096, 0, 0}));
    EXPECT_EQ(m.normalized_components({0, -1, 0}), (V32{0, -4096, 0}));
    EXPECT_EQ(m.normalized_components({3, 4, 0}), (V32{2457, 3277, 0}));
    EXPECT_EQ(m.normalized_components({0, 0, 0}), (V32{0, 0, 0}));
    EXPECT_EQ(m.normalize_short({0, 0, 0}), (V16{0, 0, 0}));
    EXPECT_EQ(m.normalize_short({-3, 0, 4}), (V16{-2458, 0, 3277}));
    // 32-bit components are cut to their low 16 bits first.
    EXPECT_EQ(m.normalize_vector({65536 + 3, 4, -65536}), (V32{2457, 3277, 0}));
    // Sums that wrap stay defined.
    EXPECT_EQ(m.normalized_components({-32768, -32768, -32768}), (V32{-4096, -4096, -4096}));
}

// ---------------------------------------------------------------------------
// Arctangent and directions

TEST(MathAtan2, TableOfCases) {
    const Math& m = synthetic();
    struct Case {
        int32_t y, x;
        int16_t angle;
    };
    const Case cases[] = {
        {0, 0, 0},       {0, 5, 0},          {0, -5, 2048},      {5, 0, 1024},   {-5, 0, -1024},
        {1, 1, 512},     {1, -1, 1536},      {-1, -1, -1536},    {1, 2, 302},    {2, 1, 722},
        {-1, 2, -302},   {1, -2, 1746},      {-1, -2, -1746},    {1 << 21, 1 << 22, 302},
        {INT32_MAX, INT32_MAX, 512},          {INT32_MAX, -1, 1024},
    };
    for (const auto& c : cases) {
        auto a = m.atan2(c.y, c.x);
        ASSERT_TRUE(a.ok()) << c.y << "," << c.x << ": " << a.error();
        EXPECT_EQ(*a, c.angle) << c.y << "," << c.x;
    }
}

TEST(MathAtan2, Overflows) {
    const Math& m = synthetic();
    EXPECT_EQ(m.atan2(INT32_MIN, 0).error(), "ratan2 y overflow");
    EXPECT_EQ(m.atan2(0, INT32_MIN).error(), "ratan2 x overflow");
    EXPECT_EQ(m.atan2(INT32_MIN, INT32_MIN).error(), "ratan2 y overflow");
}

// The plain arctangent gives atan2's angle, and its "none" exactly where
// atan2 fails: the none must stay outside every angle, -2048 and the
// wrapped 16-bit ones of a table read unsigned included.
TEST(MathAtan2, ThePlainAngleIsAtan2sAndNoneWhereItFails) {
    MathTables wide = morvek_test::synthetic_math_tables();
    wide.arctangent[0] = -1;  // 0xFFFF: wrapped angles
    const std::pair<const char*, MathTables> tables[] = {{"the tables", morvek_test::synthetic_math_tables()},
                                                         {"unsigned entries", wide}};
    const int32_t values[] = {0, 1, -1, 2, -2, 5, -100000, 100000, 1 << 21, -(1 << 21), (1 << 22) + 3,
                              INT32_MAX, -INT32_MAX, INT32_MIN};
    for (const auto& [name, t] : tables) {
        const Math m = Math::create(t).value();
        for (const int32_t y : values) {
            for (const int32_t x : values) {
                const int32_t plain = angle::arctangent(t, y, x);
                const auto full = m.atan2(y, x);
                if (full.ok()) {
                    EXPECT_EQ(plain, *full) << name << " " << y << "," << x;
                    EXPECT_NE(plain, angle::kNone) << name << " " << y << "," << x;
                } else {
                    EXPECT_EQ(plain, angle::kNone) << name << " " << y << "," << x << ": " << full.error();
                }
            }
        }
    }
    // The half turn back is an angle, not the none.
    EXPECT_EQ(angle::arctangent(morvek_test::synthetic_math_tables(), -1, -100000), -2048);
    const auto back = synthetic().atan2(-1, -100000);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, -2048);
    // A table too short for the slope (which Math refuses to hold) has no angle.
    MathTables short_table = morvek_test::synthetic_math_tables();
    short_table.arctangent.resize(512);
    EXPECT_EQ(angle::arctangent(short_table, 1, 3), synthetic().atan2(1, 3).value());  // entry 341
    EXPECT_EQ(angle::arctangent(short_table, 1, 2), angle::kNone);                    // entry 512
}

TEST(MathAtan2, ReadsTheTableUnsigned) {
    MathTables t = morvek_test::synthetic_math_tables();
    t.arctangent[0] = -1;  // 0xFFFF
    const Math m = Math::create(std::move(t)).value();
    EXPECT_EQ(m.atan2(0, 5).value(), -1);                       // 65535 as a 16-bit angle
    EXPECT_EQ(m.atan2(5, 0).value(), int16_t(1024 - 65535));  // 1024 - 65535, kept to 16 bits
}

TEST(MathDirection, MirrorsPastAHalfTurn) {
    const Math& m = synthetic();
    // (dx, dz) = (0, -5) faces angle 0, (0, 5) faces 2048.
    struct Case {
        int32_t dz;
        int16_t facing;
        int16_t turn;
    };
    const Case cases[] = {
        {-5, -3000, 1096},  // d = 3000: 4096 - d
        {-5, 3000, 1096},   // d = -3000: d + 4096
        {-5, -2049, 2047},  {-5, -2048, 2048}, {-5, 2047, -2047}, {-5, 2048, 2048},
        {-5, 0, 0},         {5, 100, 1948},
        {5, -31000, -28392},  // d wraps to -32488 first
    };
    for (const auto& c : cases) EXPECT_EQ(m.direction(0, c.dz, c.facing).value(), c.turn) << c.facing;
    EXPECT_EQ(m.direction(INT32_MIN, 0, 0).error(), "ratan2 y overflow");
    EXPECT_EQ(m.direction(0, INT32_MIN, 0).error(), "ratan2 x overflow");
}

TEST(MathDirection, VectorRotation) {
    const Math& m = synthetic();
    EXPECT_EQ(m.vector_rotation({0, 0, 0}, {0, 0, -100}).value(), (V16{0, 0, 0}));
    EXPECT_EQ(m.vector_rotation({10, 10, 10}, {-90, 10, 10}).value(), (V16{0, 1024, 0}));
    // The table root of 100² is 99, so a 99-unit rise over it is exactly 45°.
    EXPECT_EQ(m.vector_rotation({0, 0, 0}, {0, -99, -100}).value(), (V16{-512, 0, 0}));
    EXPECT_EQ(m.vector_rotation({0, 0, 0}, {INT32_MIN, 0, 0}).error(), "ratan2 y overflow");
    EXPECT_EQ(m.vector_rotation({1, 0, 0}, {1, INT32_MIN, 0}).error(), "ratan2 y overflow");
}

// ---------------------------------------------------------------------------
// Matrices

TEST(MatrixOps, Transform) {
    Matrix m;
    m.translation = {10, -20, INT32_MAX};
    EXPECT_EQ(m.transform({1, 2, 4096}), (V32{11, -18, INT32_MIN + 4095}));
    m.rotation = {{{2048, 0, 0}, {0, 2048, 0}, {32767, 32767, 32767}}};
    m.translation = {};
    // Floors: 2048·-1 >> 12 = -1.
    EXPECT_EQ(m.transform({-1, 1, 0}), (V32{-1, 0, 0}));
    EXPECT_EQ(m.transform({32767, 32767, 32767}), (V32{16383, 16383, 786384}));
}

TEST(MatrixOps, ApplyLargeMatchesFloorDivisionBelowTwoToThirty) {
    EXPECT_EQ(Matrix::identity().apply_large({100000, -100000, 40000}), (V32{100000, -100000, 40000}));
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 2000; ++i) {
        Matrix m;
        for (auto& row : m.rotation)
            for (auto& e : row) e = int16_t(next() >> 16);
        V32 v;
        for (size_t k = 0; k < 3; ++k) v[k] = int32_t(next() % 0x7FFFFFFFu) - 0x3FFFFFFF;
        const V32 got = m.apply_large(v);
        for (size_t r = 0; r < 3; ++r) {
            int64_t sum = 0;
            for (size_t k = 0; k < 3; ++k) sum += int64_t(m.rotation[r][k]) * v[k];
            const int64_t floor = sum >= 0 ? sum / 4096 : -((-sum + 4095) / 4096);
            ASSERT_EQ(got[r], int32_t(uint32_t(uint64_t(floor)))) << i << " row " << r;
        }
    }
}

TEST(MatrixOps, ApplyLargeHighPartWrapsAtTwoToThirty) {
    EXPECT_EQ(Matrix::identity().apply_large({1 << 30, 0, 0}), (V32{-(1 << 30), 0, 0}));
    EXPECT_EQ(Matrix::identity().apply_large({(1 << 30) - 1, 0, 0}), (V32{(1 << 30) - 1, 0, 0}));
}

TEST(MatrixOps, Compose) {
    Matrix child;
    child.rotation = {{{100, -200, 300}, {-400, 500, -600}, {700, -800, 900}}};
    child.translation = {100000, -100000, 40000};
    EXPECT_EQ(Matrix::compose(Matrix::identity(), child), child);

    Matrix parent;
    parent.rotation = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
    parent.translation = {10, 20, 30};
    Matrix moved;
    moved.translation = {100, 0, 0};
    const Matrix c = Matrix::compose(parent, moved);
    EXPECT_EQ(c.rotation, parent.rotation);
    EXPECT_EQ(c.translation, (V32{10, 20, -70}));

    // Products beyond 16 bits saturate.
    Matrix big;
    big.rotation = {{{32767, 32767, 0}, {-32768, -32768, 0}, {0, 0, 4096}}};
    const Matrix s = Matrix::compose(big, big);
    EXPECT_EQ(s.rotation[0][0], -8);  // (32767·32767 + 32767·-32768) >> 12
    EXPECT_EQ(s.rotation[1][0], 8);
    Matrix twice;
    twice.rotation = {{{8192, 8192, 0}, {0, 4096, 0}, {0, 0, 4096}}};
    EXPECT_EQ(Matrix::compose(big, twice).rotation[0][0], 32767);
    EXPECT_EQ(Matrix::compose(big, twice).rotation[1][0], -32768);

    // An identity factor keeps the other rotation as it is, extreme entries
    // included; one unit off the identity is a real product.
    EXPECT_EQ(Matrix::compose(big, Matrix::identity()).rotation, big.rotation);
    EXPECT_EQ(Matrix::compose(Matrix::identity(), big).rotation, big.rotation);
    Matrix nearly;
    nearly.rotation = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4095}}};
    EXPECT_EQ(Matrix::compose(big, nearly).rotation[2][2], 4095);
    EXPECT_EQ(Matrix::compose(nearly, big).rotation[0][0], 32767);
    EXPECT_EQ(Matrix::compose(nearly, nearly).rotation[2][2], 4094);  // 4095 · 4095 >> 12

    // Every entry of a general product in its place, against the product
    // written out entry by entry.
    Matrix left;
    left.rotation = {{{4000, -300, 120}, {250, 3900, -800}, {-100, 790, 3950}}};
    left.translation = {-70000, 5, 123456};
    for (const Matrix& right : {child, big, twice}) {
        const Matrix product = Matrix::compose(left, right);
        for (size_t r = 0; r < 3; ++r)
            for (size_t k = 0; k < 3; ++k) {
                int64_t sum = 0;
                for (size_t j = 0; j < 3; ++j) sum += int64_t(left.rotation[r][j]) * right.rotation[j][k];
                EXPECT_EQ(product.rotation[r][k], morvek_assets::wrap::sat16(sum >> 12)) << r << " " << k;
            }
        const V32 moved = left.apply_large(right.translation);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(product.translation[k], morvek_assets::wrap::add32(left.translation[k], moved[k])) << k;
    }
}

// Products of rotations with entries around ±16384, where the exact
// 32-bit sums end, and at the extremes, against the entries written out
// in 64 bits.
TEST(MatrixOps, ComposeMatchesWideProductsAroundTheNarrowLimit) {
    uint32_t seed = 5;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const std::array<int16_t, 10> edges = {16384, -16384, 16385, -16385, 32767, -32768, 4096, -4096, 0, 1};
    const auto rotation = [&](int mode) {
        Rotation r{};
        for (auto& row : r)
            for (auto& e : row) {
                if (mode == 0)
                    e = edges[next() % edges.size()];
                else if (mode == 1)
                    e = int16_t(int32_t(next() % 32769) - 16384);  // every entry narrow
                else
                    e = int16_t(next() >> 16);
            }
        return r;
    };
    for (int i = 0; i < 6000; ++i) {
        Matrix left, right;
        left.rotation = rotation(i % 3);
        right.rotation = rotation((i / 3) % 3);
        const Matrix product = Matrix::compose(left, right);
        for (size_t r = 0; r < 3; ++r)
            for (size_t k = 0; k < 3; ++k) {
                int64_t sum = 0;
                for (size_t j = 0; j < 3; ++j) sum += int64_t(left.rotation[r][j]) * right.rotation[j][k];
                ASSERT_EQ(product.rotation[r][k], morvek_assets::wrap::sat16(sum >> 12)) << i << " " << r << k;
            }
    }
    // All at the limit: each row's sum is 3 · 2^28, the most the narrow
    // path takes.
    Matrix most;
    for (auto& row : most.rotation) row = {-16384, -16384, -16384};
    EXPECT_EQ(Matrix::compose(most, most).rotation[1][2], 32767);
}

// The products leave the x87 registers empty: a compiler that passes the
// entries through MMX registers and leaves them taken breaks every later
// long double operation of the thread (the texture atlas's sizes among
// them) until something clears them.
TEST(MatrixOps, ComposeLeavesTheX87RegistersEmpty) {
    if (!morvek_test::kHasX87) GTEST_SKIP() << "no x87 unit";
    ASSERT_TRUE(morvek_test::x87_registers_empty());
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    uint32_t sum = 0;  // keeps the products in use
    for (int i = 0; i < 300; ++i) {
        Matrix left, right;
        for (auto& row : left.rotation)
            for (auto& e : row) e = int16_t(int32_t(next() % 8193) - 4096);  // the narrow products
        for (auto& row : right.rotation)
            for (auto& e : row) e = int16_t(next() >> 16);
        right.translation = {int32_t(next()), int32_t(next()), int32_t(next())};
        sum += uint32_t(Matrix::compose(left, right).rotation[i % 3][1]) +
               uint32_t(Matrix::compose(right, left).translation.x);
    }
    EXPECT_TRUE(morvek_test::x87_registers_empty()) << sum;
    morvek_test::free_x87_registers();
}

// Through an identity parent the child's translation is moved as
// apply_large moves it, whole below 2^30 and wrapped from there on.
TEST(MatrixOps, ComposeWithAnIdentityParentMovesAsApplyLarge) {
    uint32_t seed = 11;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    std::vector<V32> moves = {{(1 << 30) - 1, -(1 << 30) + 1, 0}, {1 << 30, 0, 0},  {0, -(1 << 30), 0},
                              {0, 0, INT32_MAX},                   {INT32_MIN, 1, -1}, {0, 0, 0}};
    for (int i = 0; i < 3000; ++i) {
        V32 v;
        // Mostly below 2^30, sometimes anywhere.
        for (size_t k = 0; k < 3; ++k) v[k] = i % 4 == 0 ? int32_t(next()) : int32_t(next() % 0x7FFFFFFFu) - 0x3FFFFFFF;
        moves.push_back(v);
    }
    for (const V32& v : moves) {
        Matrix parent;
        parent.translation = {int32_t(next()), int32_t(next()), int32_t(next())};
        Matrix child;
        for (auto& row : child.rotation)
            for (auto& e : row) e = int16_t(next() >> 16);
        child.translation = v;
        const V32 moved = Matrix::identity().apply_large(v);
        const Matrix c = Matrix::compose(parent, child);
        ASSERT_EQ(c.rotation, child.rotation);
        for (size_t k = 0; k < 3; ++k)
            ASSERT_EQ(c.translation[k], morvek_assets::wrap::add32(parent.translation[k], moved[k]))
                << debug_text(child);
    }
}

// The product of two rotations entry by entry in 64 bits, saturated.
Rotation written_out(const Rotation& a, const Rotation& b) {
    Rotation out{};
    for (size_t r = 0; r < 3; ++r)
        for (size_t k = 0; k < 3; ++k) {
            int64_t sum = 0;
            for (size_t j = 0; j < 3; ++j) sum += int64_t(a[r][j]) * b[j][k];
            out[r][k] = morvek_assets::wrap::sat16(sum >> 12);
        }
    return out;
}

// The translation of a product moves as apply_large moves it, and the
// rotation is the product written out, around every limit of the lanes:
// entries at and just past ±16384, translations at and just past ±2^30 and
// at the extremes (the rows' sums shifted down then pass 32 bits and are
// cut), halves at ±2^15. The padding after the entries comes out zero.
TEST(MatrixOps, ComposeMatchesWrittenOutFramesAroundTheLaneLimits) {
    uint32_t seed = 13;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const std::array<int16_t, 9> entries = {16384, -16384, 16385, -16385, 4096, 0, -1, 32767, -32768};
    const std::array<int32_t, 14> coordinates = {(1 << 30) - 1, -(1 << 30) + 1, 1 << 30, -(1 << 30),
                                                 INT32_MAX,     INT32_MIN,      0,       -1,
                                                 32767,         32768,          -32768,  -32769,
                                                 (1 << 29) + 4095, -(1 << 29) - 4097};
    const auto rotation = [&](int mode) {
        Rotation r = kIdentityRotation;
        if (mode == 3) return r;
        for (auto& row : r)
            for (auto& e : row) {
                if (mode == 0)
                    e = entries[next() % entries.size()];
                else if (mode == 1)
                    e = int16_t(int32_t(next() % 32769) - 16384);
                else
                    e = next() % 2 ? int16_t(16384) : int16_t(-16384);  // the largest narrow sums
            }
        return r;
    };
    for (int i = 0; i < 8000; ++i) {
        Matrix parent, child;
        parent.rotation = rotation(i % 4);
        child.rotation = rotation((i / 4) % 4);
        for (size_t k = 0; k < 3; ++k) {
            parent.translation[k] = int32_t(next());
            child.translation[k] = i % 3 == 0 ? int32_t(next() % 0x7FFFFFFFu) - 0x3FFFFFFF
                                              : coordinates[next() % coordinates.size()];
        }
        const Matrix c = Matrix::compose(parent, child);
        ASSERT_EQ(c.rotation, written_out(parent.rotation, child.rotation)) << i;
        const V32 moved = parent.apply_large(child.translation);
        for (size_t k = 0; k < 3; ++k)
            ASSERT_EQ(c.translation[k], morvek_assets::wrap::add32(parent.translation[k], moved[k]))
                << i << " " << debug_text(parent) << " " << debug_text(child);
        uint16_t padding = 0xFFFF;
        std::memcpy(&padding, reinterpret_cast<const char*>(&c) + sizeof(Rotation), sizeof padding);
        ASSERT_EQ(padding, 0) << i;
    }
}

// Only the identity itself is taken as a plain factor: one unit off it in
// any of the nine entries, on either side, is a real product.
TEST(MatrixOps, ComposeTakesOnlyTheIdentityAsPlain) {
    Matrix other;
    other.rotation = {{{8000, -9000, 12000}, {-7000, 15000, 6000}, {5000, -4500, 16000}}};
    for (size_t at = 0; at < 9; ++at)
        for (const int16_t step : {int16_t(1), int16_t(-1)}) {
            Matrix nearly;
            nearly.rotation[at / 3][at % 3] = int16_t(nearly.rotation[at / 3][at % 3] + step);
            EXPECT_EQ(Matrix::compose(other, nearly).rotation, written_out(other.rotation, nearly.rotation)) << at;
            EXPECT_EQ(Matrix::compose(nearly, other).rotation, written_out(nearly.rotation, other.rotation)) << at;
        }
    EXPECT_EQ(Matrix::compose(other, Matrix::identity()).rotation, other.rotation);
}

// Every byte of the nine entries and the translation tells two frames
// apart, one bit at a time; the two bytes of padding after the entries do
// not, nor do equal frames whose padding differs.
TEST(MatrixOps, EqualityReadsEveryEntryByteAndNoPadding) {
    Matrix base;
    base.rotation = {{{8000, -9000, 12000}, {-7000, 15000, 6000}, {5000, -4500, 16000}}};
    base.translation = {0x12345678, -0x1234567, 0x7FFFFFFF};
    static_assert(sizeof(Matrix) == 32);
    for (size_t byte = 0; byte < sizeof(Matrix); ++byte)
        for (const uint8_t bit : {uint8_t(0x01), uint8_t(0x80)}) {
            Matrix other = base;
            reinterpret_cast<unsigned char*>(&other)[byte] ^= bit;
            const bool padding = byte == 18 || byte == 19;
            EXPECT_EQ(other == base, padding) << "byte " << byte << " bit " << int(bit);
            EXPECT_EQ(base == other, padding) << "byte " << byte << " bit " << int(bit);
        }
    EXPECT_TRUE(base == base);
    EXPECT_FALSE(base == Matrix::identity());
}

TEST(MatrixOps, Dot) {
    EXPECT_EQ(dot({32767, 32767, 32767}, {-32768, -32768, -32768}), -3LL * 32767 * 32768);
    EXPECT_EQ(dot({1, 2, 3}, {4, -5, 6}), 12);
}

TEST(MatrixOps, BinaryJsonAndDebugForms) {
    Matrix m;
    m.translation = {1, -1, 0};
    // Three rotation rows, then the translation, as zig-zag varints.
    const std::vector<uint8_t> bytes = {0x80, 0x40, 0x00, 0x00, 0x00, 0x80, 0x40, 0x00,
                                        0x00, 0x00, 0x80, 0x40, 0x02, 0x01, 0x00};
    EXPECT_EQ(morvek_assets::codec::encode(m), bytes);
    EXPECT_EQ(morvek_assets::codec::decode<Matrix>(bytes).value(), m);
    EXPECT_EQ(morvek_assets::codec::to_json(m).dump(),
              R"({"rotation":[[4096,0,0],[0,4096,0],[0,0,4096]],"translation":{"x":1,"y":-1,"z":0}})");
    EXPECT_EQ(debug_text(m),
              "Matrix { rotation: [[4096, 0, 0], [0, 4096, 0], [0, 0, 4096]], "
              "translation: Vector3 { x: 1, y: -1, z: 0 } }");
}

// ---------------------------------------------------------------------------
// Math itself

TEST(MathTablesOwnership, BinaryFormIsThatOfTheTables) {
    const Math& m = synthetic();
    const auto bytes = morvek_assets::codec::encode(m);
    EXPECT_EQ(bytes, morvek_assets::codec::encode(morvek_test::synthetic_math_tables()));
    auto back = morvek_assets::codec::decode<Math>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, m);
    EXPECT_EQ(back->atan2(1, 2).value(), 302);

    MathTables short_table = morvek_test::synthetic_math_tables();
    short_table.square_root.resize(100);
    EXPECT_EQ(morvek_assets::codec::decode<Math>(morvek_assets::codec::encode(short_table)).error(),
              "Math table square_root has 100 entries, expected 512");
    EXPECT_EQ(Math::create(short_table).error(), "Math table square_root has 100 entries, expected 512");
}

TEST(MathTablesOwnership, DefaultHasZeroTablesOfTheRightSize) {
    const Math m;
    EXPECT_TRUE(m.validate().ok());
    EXPECT_EQ(m.length({100, 200, 300}), 0);
    EXPECT_EQ(m.pair(-5), (std::pair<int32_t, int32_t>{0, 0}));
    // Copies share the tables.
    const Math copy = synthetic();
    EXPECT_EQ(copy.shared_tables().get(), synthetic().shared_tables().get());
}

}  // namespace
}  // namespace morvek_core::math
