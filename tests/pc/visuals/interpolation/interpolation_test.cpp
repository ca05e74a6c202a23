/*
 * Tests the path from recorded snapshots to a blended frame, from the bottom up. Part keys and
 * their order come first, then the blending of single matrices and camera views, then the history
 * that decides whether two snapshots may be blended at all, and last the binary forms. Matrices
 * are stored in 4.12 fixed point, blended as floats and converted back, so many expected values
 * turn on rounding and clamping. The history tests build their input with snapshot() and pair(),
 * which need consecutive ticks for a previous snapshot to survive.
 */
#include "pc/visuals/interpolation/interpolation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assets/codec.h"
#include "pc/visuals/death/blood.h"
#include "tests/support/codec_checks.h"

namespace {

namespace ip = morvek_pc::visuals::interpolation;
namespace part = ip::part;
using morvek_core::math::Matrix;
using morvek_core::math::Rotation;
using morvek_core::math::kIdentityRotation;
using Point = morvek_core::math::vector::Vector3<int32_t>;

// NaN fails every ordered comparison, so a range check on the blend factor can let it slip
// through. The tests pass it both as a factor and as a matrix entry.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// A turn about Y by the angle in degrees, rounded to 4.12.
Rotation about_y(double degrees) {
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    // Rounding to nearest matters for the exact comparisons: 45 degrees gives 0.70711 * 4096 =
    // 2896.3, stored as 2896.
    const auto c = int16_t(std::lround(std::cos(radians) * 4096));
    const auto s = int16_t(std::lround(std::sin(radians) * 4096));
    return {{{c, 0, s}, {0, 4096, 0}, {int16_t(-s), 0, c}}};
}

// Takes raw 4.12 values instead of an angle, so a test can build scaled turns that no angle gives;
// 32767 is just under 8. The value s must not be -32768, whose negation does not fit in 16 bits.
Rotation about_z(int16_t c, int16_t s) { return {{{c, int16_t(-s), 0}, {s, c, 0}, {0, 0, 4096}}}; }

// The tolerance counts 4.12 steps, so 1 allows an error of 1/4096 in each entry.
void expect_rotation_near(const Rotation& got, const Rotation& want, int tolerance) {
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[r][c], want[r][c], tolerance) << r << "," << c;
}

// The list covers each rule of the order: the variant outranks all fields, the first field
// outranks later ones, so {0, 9, 5, true} precedes {1, 0, -1, false}, negative numbers sort below
// zero, and false sorts before true.
TEST(InterpolationPart, OrderedByVariantThenFieldByField) {
    // Each key sorts before the next.
    const std::vector<ip::Part> sorted = {
        part::StageObject{0},
        part::StageObject{1000},
        part::Actor{0, 9, 5, true},
        part::Actor{1, 0, -1, false},
        part::Actor{1, 0, 0, false},
        part::Actor{1, 0, 0, true},
        part::Actor{1, 1, -5, false},
        part::Hinged{0, 1, 0},
        part::Hinged{1, 0, 0},
        part::Appearance{0, 0, true},
        part::Appearance{1, 0, false},
    };
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        // Testing both directions catches a comparison that calls two different keys equal or puts
        // each before the other. Either would break the sorted containers that use these keys.
        EXPECT_LT(sorted[i], sorted[i + 1]) << i;
        EXPECT_FALSE(sorted[i + 1] < sorted[i]) << i;
    }
    EXPECT_EQ(ip::owner(part::Actor{7, 1, 2, false}), 7u);
    EXPECT_EQ(ip::owner(part::Appearance{8, 1, false}), 8u);
    // The 7 in a hinged key is a prop, not an actor, so it must not be reported as an owner.
    EXPECT_EQ(ip::owner(part::Hinged{7, 1, 2}), std::nullopt);
}

TEST(InterpolationPart, BinaryForm) {
    const ip::Part key = part::Actor{300, 2, -1, true};
    const auto bytes = morvek_assets::codec::encode(key);
    // The first byte is the variant index of Actor. 300 takes two bytes, seven bits at a time from
    // the low end: 300 = 2 * 128 + 44, giving 0xAC (44 with the continuation bit) and 0x02. Signed
    // fields are zigzag coded, so -1 becomes 1, and the last byte is the flag.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 0xAC, 0x02, 2, 1, 1}));
    EXPECT_EQ(morvek_assets::codec::decode<ip::Part>(bytes).value(), key);
    // Each entry gives a name, the offset of the byte to replace, its new value and the expected
    // error. With four variants numbered from 0, index 4 is the first unknown one.
    morvek_test::expect_refused<ip::Part>(bytes, {{"variant 4", 0, 4, "Unknown variant index 4"},
                                                  {"rendered 2", 5, 2, "Invalid bool byte 2"}});
    morvek_test::expect_truncations_end_early<ip::Part>(bytes);
}

TEST(InterpolationFrame, TransformTakesTheFramesMatrixWhereItHasOne) {
    const Matrix live{morvek_core::math::kIdentityRotation, {1, 2, 3}};
    const Matrix blended{morvek_core::math::kIdentityRotation, {4, 5, 6}};
    ip::Frame frame;
    frame.parts[part::Hinged{1, 0, 3}] = blended;
    // The whole key has to match. A key that differs only in its second field falls back to the
    // live matrix, and so does a null frame, so callers need no check of their own.
    EXPECT_EQ(ip::Frame::transform(&frame, part::Hinged{1, 0, 3}, live), blended);
    EXPECT_EQ(ip::Frame::transform(&frame, part::Hinged{1, 1, 3}, live), live);
    EXPECT_EQ(ip::Frame::transform(nullptr, part::Hinged{1, 0, 3}, live), live);
}

// ---------------------------------------------------------------------------
// Blending

TEST(InterpolationBlend, EndsAreReturnedBitForBit) {
    // A singular first matrix makes the blend return b at t = 0.5, as the table below shows.
    // Getting it back unchanged at t = 0 therefore proves that the ends are decided before any
    // decomposition.
    const Matrix singular{{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {1, 2, 3}};
    const Matrix b{about_y(30), {-7, 8, 2147483647}};
    for (const float t : {0.0f, -0.5f, -kInfinity}) EXPECT_EQ(ip::blend(singular, b, t), singular) << t;
    for (const float t : {1.0f, 1.5f, kInfinity}) EXPECT_EQ(ip::blend(singular, b, t), b) << t;
}

TEST(InterpolationBlend, Table) {
    const Rotation quarter = about_y(90);
    const Rotation mirror = {{{-4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}};
    const Rotation quarter_mirrored = {{{0, 0, 4096}, {0, 4096, 0}, {4096, 0, 0}}};  // quarter with x negated
    struct Case {
        const char* what;
        Matrix a, b;
        float t;
        Rotation rotation;
        Point translation;
        int tolerance;
    };
    // Halves round away from zero, so half of 3001 is 1500.5 and becomes 1501. In the saturation
    // case 2147483600 is not representable as a float and becomes 2147483648, as does the other
    // end, so the midpoint lies one past the largest int32 and is clamped to it.
    const std::vector<Case> cases = {
        {"eighth turn and mid translation", {kIdentityRotation, {0, 0, 0}}, {quarter, {100, -200, 3001}}, 0.5f,
         {{{2896, 0, 2896}, {0, 4096, 0}, {-2896, 0, 2896}}}, {50, -100, 1501}, 0},
        {"mirroring kept", {mirror, {}}, {quarter_mirrored, {}}, 0.5f,
         {{{-2896, 0, 2896}, {0, 4096, 0}, {2896, 0, 2896}}}, {}, 0},
        // 170 and -170 degrees: the short way passes 180, the long way 0.
        {"shorter arc", {about_y(170), {}}, {about_y(-170), {}}, 0.5f,
         {{{-4096, 0, 0}, {0, 4096, 0}, {0, 0, -4096}}}, {}, 2},
        // One unit of turn: the quaternions' dot product lies above the
        // linear threshold, where a spherical blend would divide by ~0.
        {"nearly equal", {kIdentityRotation, {}}, {{{{4096, 0, 1}, {0, 4096, 0}, {-1, 0, 4096}}}, {}}, 0.5f,
         kIdentityRotation, {}, 1},
        {"singular a gives b", {{{{0, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, {5, 5, 5}}, {quarter, {9, 9, 9}}, 0.5f,
         quarter, {9, 9, 9}, 0},
        {"singular b gives b", {quarter, {9, 9, 9}}, {{{{4096, 0, 0}, {4096, 0, 0}, {0, 0, 4096}}}, {1, 1, 1}}, 0.5f,
         {{{4096, 0, 0}, {4096, 0, 0}, {0, 0, 4096}}}, {1, 1, 1}, 0},
        // Scale 11.3 at 45 and 135 degrees about Z: at 90 the entries pass 8.
        {"rotation clamps", {about_z(32767, 32767), {}}, {about_z(-32767, 32767), {}}, 0.5f,
         {{{0, -32768, 0}, {32767, 0, 0}, {0, 0, 4096}}}, {}, 1},
        {"translation saturates", {kIdentityRotation, {2147483600, -2147483600, 0}},
         {kIdentityRotation, {kMax, kMin, 5}}, 0.5f, kIdentityRotation, {kMax, kMin, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Matrix got = ip::blend(c.a, c.b, c.t);
        // A tolerance loosens the rotation only; the translation is compared exactly in every
        // case.
        if (c.tolerance == 0)
            EXPECT_EQ(got.rotation, c.rotation);
        else
            expect_rotation_near(got.rotation, c.rotation, c.tolerance);
        EXPECT_EQ(got.translation, c.translation);
    }
}

TEST(InterpolationBlend, CollapsedScaleInEitherUpdateGivesB) {
    // The determinant is 0.00005 * 200 * 1 = 0.01, so a test for singularity alone would accept
    // this matrix. The tiny x scale has to be noticed by itself, and in either argument position
    // the result is then the second argument.
    ip::Transform collapsed = ip::to_float(Matrix{});
    collapsed[0] = {0.00005f, 0, 0, 0};
    collapsed[1] = {0, 200.0f, 0, 0};  // determinant 0.01: not singular
    const ip::Transform b = ip::to_float(Matrix{about_y(40), {1, 2, 3}});
    EXPECT_EQ(ip::blend_affine(collapsed, b, 0.5f), b);
    EXPECT_EQ(ip::blend_affine(b, collapsed, 0.5f), collapsed);
}

TEST(InterpolationBlend, ConversionBackRoundsClampsAndSaturates) {
    struct Case {
        float value;
        int16_t rotation;  // of value as column 0, row 0
        int32_t translation;
    };
    // Rotations are multiplied by 4096, translations are not, and both round halves away from
    // zero. 8.0 gives 32768, one too many for 16 bits, and is clamped to 32767, while -8.0 gives
    // -32768 and just fits. 2147483520 is the largest float below 2^31 and passes unchanged; the
    // next one saturates. NaN becomes 0.
    const std::vector<Case> cases = {
        {0.5f, 2048, 1},        {-0.5f, -2048, -1},    {2.5f, 10240, 3},      {-2.5f, -10240, -3},
        {0.5f / 4096, 1, 0},    {-0.5f / 4096, -1, 0}, {8.0f, 32767, 8},     {-8.0f, -32768, -8},
        {2147483520.0f, 32767, 2147483520},            {2147483648.0f, 32767, kMax},
        {-2147483648.0f, -32768, kMin},                {-3e9f, -32768, kMin},
        {kInfinity, 32767, kMax}, {-kInfinity, -32768, kMin}, {kNaN, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ip::Transform m = ip::to_float(Matrix{});
        // The value goes in at two places to catch a missing transposition: the float form is
        // indexed by column and then row, the fixed form by row and then column, so m[2][1] must
        // arrive in rotation[1][2].
        m[0][0] = c.value;
        m[2][1] = c.value;  // column 2, row 1
        m[3] = {c.value, 0, 0, 1};
        const Matrix got = ip::to_fixed(m);
        EXPECT_EQ(got.rotation[0][0], c.rotation);
        EXPECT_EQ(got.rotation[1][2], c.rotation);
        EXPECT_EQ(got.translation.x, c.translation);
    }
    // Nine different entries make any swap of two elements visible in the round trip.
    const Matrix sample{{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}, {-10, 11, -12}};
    const ip::Transform f = ip::to_float(sample);
    EXPECT_EQ(f[1][0], 2.0f / 4096);  // y axis, x component: row 0, column 1
    EXPECT_EQ(f[3][3], 1.0f);
    EXPECT_EQ(ip::to_fixed(f), sample);
}

TEST(InterpolationBlend, DecompositionCarriesTheMirrorInTheXScale) {
    // The axis lengths are 8192 / 4096 = 2, then 1, then 2, and the determinant is -4. A
    // quaternion cannot express a reflection, so the sign moves into the x scale and leaves a
    // proper rotation behind.
    const Matrix mirrored{{{{0, 0, 8192}, {0, 4096, 0}, {8192, 0, 0}}}, {4, 5, 6}};
    const ip::Decomposition d = ip::decompose(ip::to_float(mirrored));
    EXPECT_FLOAT_EQ(d.scale[0], -2.0f);
    EXPECT_FLOAT_EQ(d.scale[1], 1.0f);
    EXPECT_FLOAT_EQ(d.scale[2], 2.0f);
    EXPECT_EQ(d.translation, (std::array<float, 3>{4, 5, 6}));
    EXPECT_EQ(ip::to_fixed(ip::compose(d)), mirrored);
}

// A camera-to-world transform: the eye at e, turned about Y.
ip::Transform camera(double degrees, Point eye) {
    ip::Transform m = ip::to_float(Matrix{about_y(degrees), {}});
    m[3] = {float(eye.x), float(eye.y), float(eye.z), 1.0f};
    return m;
}

TEST(InterpolationBlendView, EyeMovesOnTheLineAndTranslationIsMinusRe) {
    // At a quarter of the way the eye is at 1000 + 0.25 * 2000 = 1500, 200 + 50 = 250 and -500 +
    // 250 = -250, and the turn is 10 + 5 = 15 degrees. The inputs map camera to world but the
    // result maps world to camera, hence the -15 below.
    const ip::Transform before = camera(10, {1000, 200, -500});
    const ip::Transform after = camera(30, {3000, 400, 500});
    const Matrix view = ip::blend_view(before, after, 0.25f);
    // Inverting the resulting view recovers the eye. The margin of 1.5 covers the rounding of the
    // view to fixed point.
    const ip::Transform eye = ip::inverse(ip::to_float(view));
    EXPECT_NEAR(eye[3][0], 1500.0f, 1.5f);
    EXPECT_NEAR(eye[3][1], 250.0f, 1.5f);
    EXPECT_NEAR(eye[3][2], -250.0f, 1.5f);
    // The rotation is the 15 degree turn's inverse.
    expect_rotation_near(view.rotation, about_y(-15), 2);
    const std::array<double, 3> e = {1500, 250, -250};
    for (size_t i = 0; i < 3; ++i) {
        double re = 0;
        // Computes row i of R * e from the rounded rotation that was returned. The translation
        // must be its negative, otherwise the rotation and translation of the view would describe
        // different eye positions.
        for (size_t j = 0; j < 3; ++j) re += view.rotation[i][j] / 4096.0 * e[j];
        EXPECT_NEAR(view.translation[i], -re, 1.0) << i;
    }
}

TEST(InterpolationBlendView, InverseOfAnAffineTransform) {
    const ip::Transform m = camera(33, {100, -20, 7});
    const ip::Transform i = ip::inverse(m);
    const ip::Transform back = ip::inverse(i);
    for (size_t c = 0; c < 4; ++c)
        for (size_t r = 0; r < 4; ++r) EXPECT_NEAR(back[c][r], m[c][r], 1e-3f) << c << "," << r;
    const ip::Quaternion q = ip::rotation(m);
    // A quaternion holds the sine of half the angle, and the turn is about Y, so its y component
    // is sin(16.5 degrees). The sign is ignored because q and -q describe the same rotation.
    EXPECT_NEAR(std::fabs(q[1]), std::sin(33 * 3.14159265 / 360), 1e-4);
}

// The mend: a singular stored view inverts to infinities; the blend falls
// back to it and its inverse is all not-a-number, which the conversion
// back makes 0 instead of an undefined conversion.
TEST(InterpolationBlendView, SingularViewGivesFiniteEntries) {
    const Matrix zero_column{{{{0, 0, 4096}, {0, 4096, 0}, {0, 0, 0}}}, {10, 20, 30}};
    const ip::Transform eye_then = camera(5, {0, 0, 0});
    const ip::Transform eye_now = ip::inverse(ip::to_float(zero_column));
    EXPECT_TRUE(std::isinf(eye_now[0][0]) || std::isnan(eye_now[0][0]));
    const Matrix view = ip::blend_view(eye_then, eye_now, 0.5f);
    EXPECT_EQ(view, (Matrix{{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0, 0, 0}}));
    ip::Transform nan{};
    for (auto& column : nan) column.fill(kNaN);
    EXPECT_EQ(ip::to_fixed(nan), (Matrix{{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0, 0, 0}}));
}

TEST(InterpolationClose, SquaredDistanceAgainstTheLimit) {
    // The limit itself still counts as close, and all axes count together: 1200^2 + 1600^2 is
    // exactly 2000^2. In the last case the difference is 4294967295, which overflows 32 bits, and
    // its square overflows a signed 64-bit integer, so the distance needs a wider or floating
    // type.
    EXPECT_TRUE(ip::close({0, 0, 0}, {2000, 0, 0}, 2000));
    EXPECT_FALSE(ip::close({0, 0, 0}, {2001, 0, 0}, 2000));
    EXPECT_TRUE(ip::close({-1200, 0, 1600}, {0, 0, 0}, 2000));
    EXPECT_FALSE(ip::close({kMin, 0, 0}, {kMax, 0, 0}, 2000));
}

// ---------------------------------------------------------------------------
// History

constexpr size_t kOwner = 7;
// One key for each way of blending: the arm belongs to an actor and depends on that actor's root,
// while the door and the crate have no owner. The door's last field, 41, is the key under which a
// frame lists it among its hinges.
const ip::Part kArm = part::Actor{kOwner, 3, 900, false};
const ip::Part kDoor = part::Hinged{2, 0, 41};
const ip::Part kCrate = part::StageObject{5};
const Matrix kViewThen{about_y(0), {0, 0, 100}};
const Matrix kViewNow{about_y(10), {0, 0, 200}};

// Each part moves along a different axis, so a matrix filed under the wrong key shows up in the
// result.
ip::Snapshot snapshot(uint64_t tick, int32_t x, Point root) {
    ip::Snapshot s;
    s.tick = tick;
    s.parts[kArm] = Matrix{kIdentityRotation, {x, 0, 0}};
    s.parts[kDoor] = Matrix{kIdentityRotation, {0, x, 0}};
    s.parts[kCrate] = Matrix{kIdentityRotation, {0, 0, x}};
    s.roots[kOwner] = root;
    // Odd and even ticks get different views, so two consecutive snapshots always differ in view
    // and a blend between them can be seen.
    s.view = tick % 2 ? kViewNow : kViewThen;
    return s;
}

// Goes through record(), so the rules for a continuation apply: unless the ticks follow each other
// and the cinematic state matches, the result has no previous snapshot and cannot be sampled.
ip::History pair(ip::Snapshot then, ip::Snapshot now) {
    ip::History h;
    h.record(std::move(then));
    h.record(std::move(now));
    return h;
}

TEST(InterpolationHistory, RecordKeepsPreviousOnlyForAContinuation) {
    struct Case {
        const char* what;
        uint64_t tick;
        bool cinematic;
        int16_t cinematic_id;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"next tick", 11, false, 3, true},       {"same tick", 10, false, 3, false},
        {"gap of two", 12, false, 3, false},     {"cinematic change", 11, true, 3, false},
        {"cinematic number change", 11, false, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ip::History h;
        h.record(snapshot(9, 0, {}));
        ip::Snapshot first = snapshot(10, 0, {});
        first.cinematic_id = 3;
        // The snapshot of tick 10 is the one to be kept or dropped. Only a next snapshot with tick
        // 11, the same cinematic flag and the same number 3 moves it to previous; the next one
        // becomes current in every case.
        h.record(first);
        ip::Snapshot next = snapshot(c.tick, 0, {});
        next.cinematic = c.cinematic;
        next.cinematic_id = c.cinematic_id;
        h.record(next);
        EXPECT_EQ(h.previous.has_value(), c.kept);
        if (c.kept) {
            EXPECT_EQ(h.previous->tick, 10u);
        }
        EXPECT_EQ(h.current, next);
    }
    ip::History h = pair(snapshot(1, 0, {}), snapshot(2, 0, {}));
    // Tick 3 would continue tick 2, yet reset_to drops the previous snapshot, so nothing is left
    // to blend from and sampling gives no frame.
    h.reset_to(snapshot(3, 0, {}));
    EXPECT_FALSE(h.previous);
    EXPECT_EQ(h.current->tick, 3u);
    EXPECT_FALSE(h.sample(3, 0.5f));
}

TEST(InterpolationHistory, SampleOnlyAtTheCurrentTickBetweenTheEnds) {
    // Only tick 5 can be sampled, since that is the current one. A factor of 1, infinity or NaN
    // gives no frame at all, while zero or a negative factor gives the previous snapshot's parts
    // and view.
    const ip::History h = pair(snapshot(4, 0, {0, 0, 0}), snapshot(5, 1000, {0, 0, 0}));
    EXPECT_FALSE(h.sample(4, 0.5f));
    EXPECT_FALSE(h.sample(6, 0.5f));
    EXPECT_FALSE(h.sample(5, 1.0f));
    EXPECT_FALSE(h.sample(5, kNaN));
    EXPECT_FALSE(h.sample(5, kInfinity));
    EXPECT_FALSE(ip::History{}.sample(0, 0.5f));

    for (const float t : {0.0f, -0.25f}) {
        SCOPED_TRACE(t);
        const auto frame = h.sample(5, t);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->parts, h.previous->parts);
        EXPECT_EQ(frame->view, kViewThen);
    }
    const auto mid = h.sample(5, 0.5f);
    ASSERT_TRUE(mid);
    EXPECT_EQ(mid->parts.at(kArm).translation, (Point{500, 0, 0}));
    EXPECT_EQ(mid->parts.at(kDoor).translation, (Point{0, 500, 0}));
    EXPECT_EQ(mid->parts.at(kCrate).translation, (Point{0, 0, 500}));
    ASSERT_EQ(mid->hinges.size(), 1u);
    // A hinge entry holds the leaf's key, its matrix in the current snapshot and the blended
    // matrix to draw, so that a frame can be searched by the live matrix.
    EXPECT_EQ(mid->hinges[0], std::make_tuple(size_t(41), h.current->parts.at(kDoor), mid->parts.at(kDoor)));
    expect_rotation_near(mid->view.rotation, about_y(5), 1);
}

TEST(InterpolationHistory, ActorPartsBlendOnlyWhileTheRootStaysClose) {
    struct Case {
        const char* what;
        Point then_root;
        bool root_then, root_now;
        bool blends;
    };
    const std::vector<Case> cases = {
        {"2000 away", {2000, 0, 0}, true, true, true},
        {"2001 away", {0, 0, 2001}, true, true, false},
        {"missing before", {}, false, true, false},
        {"missing now", {}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stage objects and leaves blend whatever the distance.
        ip::Snapshot then = snapshot(1, 0, c.then_root);
        ip::Snapshot now = snapshot(2, 100000, {0, 0, 0});
        // Removing the root leaves the arm itself in the snapshot, so the test shows that a
        // missing root in either update is enough to stop the blend.
        if (!c.root_then) then.roots.clear();
        if (!c.root_now) now.roots.clear();
        const auto frame = pair(then, now).sample(2, 0.5f);
        ASSERT_TRUE(frame);
        // A blended arm lies halfway at 50000; one that is not blended takes its current place at
        // 100000, not the earlier one.
        EXPECT_EQ(frame->parts.at(kArm).translation.x, c.blends ? 50000 : 100000);
        EXPECT_EQ(frame->parts.at(kDoor).translation.y, 50000);
        EXPECT_EQ(frame->parts.at(kCrate).translation.z, 50000);
    }
}

TEST(InterpolationHistory, PartsNewOrGone) {
    ip::Snapshot then = snapshot(1, 0, {});
    ip::Snapshot now = snapshot(2, 10, {});
    const ip::Part gone = part::StageObject{1};
    const ip::Part fresh = part::Actor{kOwner, 9, 900, true};
    then.parts[gone] = Matrix{};
    now.parts[fresh] = Matrix{kIdentityRotation, {77, 0, 0}};
    // A frame has exactly the parts of the current snapshot. One that exists only in the previous
    // snapshot disappears, and a new one is drawn at its current matrix because there is nothing
    // to blend it from.
    const auto frame = pair(then, now).sample(2, 0.5f);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->parts.contains(gone));
    EXPECT_EQ(frame->parts.at(fresh), now.parts.at(fresh));
    EXPECT_EQ(frame->parts.size(), now.parts.size());
}

TEST(InterpolationHistory, ViewCuts) {
    struct Case {
        const char* what;
        Matrix view_then, view_now;
        uint32_t mode_now;
        bool cinematic;
        bool blends;
    };
    // Pairs on both sides of each limit place the distance cut between 2999 and 3001 units and the
    // angle cut between 44 and 46 degrees. With identity rotations the eye is just the negated
    // translation, so the numbers in the matrices are the distances.
    const std::vector<Case> cases = {
        {"blends", kViewThen, kViewNow, 0, false, true},
        {"cinematic", kViewThen, kViewNow, 0, true, false},
        {"camera mode", kViewThen, kViewNow, 1, false, false},
        {"equal views", kViewNow, kViewNow, 0, false, false},
        {"3001 apart", {kIdentityRotation, {0, 0, 0}}, {kIdentityRotation, {3001, 0, 0}}, 0, false, false},
        {"2999 apart", {kIdentityRotation, {0, 0, 0}}, {kIdentityRotation, {2999, 0, 0}}, 0, false, true},
        {"46 degrees", {about_y(0), {}}, {about_y(46), {}}, 0, false, false},
        {"44 degrees", {about_y(0), {}}, {about_y(44), {}}, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ip::Snapshot then = snapshot(1, 0, {});
        ip::Snapshot now = snapshot(2, 100, {});
        then.view = c.view_then;
        now.view = c.view_now;
        now.camera_mode = c.mode_now;
        // Both snapshots get the flag. Setting it on one alone would be a cinematic change, which
        // drops the previous snapshot, and there would be no frame to look at.
        then.cinematic = now.cinematic = c.cinematic;
        const auto frame = pair(then, now).sample(2, 0.5f);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->parts.at(kArm).translation.x, 50);  // parts blend regardless
        if (c.blends)
            EXPECT_NE(frame->view, c.view_now);
        else
            EXPECT_EQ(frame->view, c.view_now);
    }
}

TEST(InterpolationHistory, SingularStoredViewBlendsToFiniteEntries) {
    ip::Snapshot then = snapshot(1, 0, {});
    then.view = Matrix{{{{0, 0, 4096}, {0, 4096, 0}, {0, 0, 0}}}, {10, 20, 30}};
    const auto frame = pair(then, snapshot(2, 10, {})).sample(2, 0.5f);
    ASSERT_TRUE(frame);  // whatever view comes out, the conversion stays defined
}

TEST(InterpolationHistory, Root) {
    // The root moves by 1000 on two axes, about 1414 in all and so within the 2000 limit. At 0.25
    // the x value is 250.
    const ip::History h = pair(snapshot(1, 0, {0, 100, 0}), snapshot(2, 0, {1000, 100, -1000}));
    using F3 = std::array<float, 3>;
    EXPECT_EQ(h.root(2, kOwner, 0.25f), (F3{250, 100, -250}));
    EXPECT_EQ(h.root(2, kOwner, -1.0f), (F3{0, 100, 0}));
    // Unlike sample(), which gives no frame here, root() answers a factor above 1 or NaN with the
    // current position. Only a wrong tick or an unknown owner gives nothing.
    EXPECT_EQ(h.root(2, kOwner, 2.0f), (F3{1000, 100, -1000}));
    EXPECT_EQ(h.root(2, kOwner, kNaN), (F3{1000, 100, -1000}));
    EXPECT_EQ(h.root(1, kOwner, 0.5f), std::nullopt);
    EXPECT_EQ(h.root(2, kOwner + 1, 0.5f), std::nullopt);

    // Three reasons to take the current position without blending: the root moved 2001 units,
    // there is no previous snapshot, or the previous one lacks this owner.
    const ip::History far = pair(snapshot(1, 0, {0, 0, 0}), snapshot(2, 0, {0, 2001, 0}));
    EXPECT_EQ(far.root(2, kOwner, 0.5f), (F3{0, 2001, 0}));
    ip::History alone;
    alone.reset_to(snapshot(2, 0, {3, 4, 5}));
    EXPECT_EQ(alone.root(2, kOwner, 0.5f), (F3{3, 4, 5}));
    ip::Snapshot missing = snapshot(1, 0, {});
    missing.roots.clear();
    EXPECT_EQ(pair(missing, snapshot(2, 0, {3, 4, 5})).root(2, kOwner, 0.5f), (F3{3, 4, 5}));
}

ip::SharedPresented presented(uint64_t coordinate) {
    auto blood = std::make_shared<morvek_pc::visuals::death::blood::Presented>();
    blood->coordinate = coordinate;
    blood->resting = true;
    blood->position = {1, -2, 3};
    return blood;
}

TEST(InterpolationHistory, PresentMergesIntoTheCurrentSnapshot) {
    ip::History h = pair(snapshot(1, 0, {}), snapshot(2, 100, {}));
    const ip::History before = h;
    ip::Frame death;
    const ip::Part body = part::Actor{kOwner, 40, 900, false};
    // The arm is already in the snapshot and gets replaced, the body is new and gets added, and
    // the door is not mentioned and has to keep its matrix. The previous snapshot stays untouched.
    death.parts[kArm] = Matrix{kIdentityRotation, {-5, 0, 0}};
    death.parts[body] = Matrix{kIdentityRotation, {6, 0, 0}};
    death.presented = presented(12);

    h.present(1, death);  // another tick: nothing
    EXPECT_EQ(h, before);
    h.present(2, death);
    EXPECT_EQ(h.previous, before.previous);
    EXPECT_EQ(h.current->parts.at(kArm), death.parts.at(kArm));
    EXPECT_EQ(h.current->parts.at(body), death.parts.at(body));
    EXPECT_EQ(h.current->parts.at(kDoor), before.current->parts.at(kDoor));
    ASSERT_TRUE(h.current->presented);
    EXPECT_EQ(h.current->presented->get(), death.presented->get());  // shared, not copied
    const auto frame = h.sample(2, 0.5f);
    ASSERT_TRUE(frame && frame->presented);
    EXPECT_EQ(frame->presented->get(), death.presented->get());

    // A frame without presented blood clears what an earlier call stored, so the state always
    // follows the latest call.
    h.present(2, ip::Frame{});
    EXPECT_FALSE(h.current->presented);
}

TEST(InterpolationFrame, HingedFindsTheFirstEntryWithTheKeyAndTheLiveMatrix) {
    const Matrix live{kIdentityRotation, {1, 2, 3}};
    Matrix other = live;
    // One step of 1/4096 in a single entry is enough to make the matrix a different one, because
    // the search compares exactly.
    other.rotation[2][2] = 4095;
    const Matrix drawn{kIdentityRotation, {4, 5, 6}};
    const Matrix second{kIdentityRotation, {7, 8, 9}};
    ip::Frame frame;
    // Each entry is a key, a live matrix and the matrix to draw. Asking for 3 with the live matrix
    // skips the first entry, whose matrix differs, and stops at the third. When no entry has both
    // the key and the matrix, the matrix passed in comes back.
    frame.hinges = {{3, other, drawn}, {4, live, drawn}, {3, live, drawn}, {3, live, second}};
    EXPECT_EQ(frame.hinged(3, live), drawn);
    EXPECT_EQ(frame.hinged(4, other), other);
    EXPECT_EQ(frame.hinged(5, live), live);
    // Index 2 is the entry that matched before; with it gone the search goes on to the last one.
    frame.hinges.erase(frame.hinges.begin() + 2);
    EXPECT_EQ(frame.hinged(3, live), second);
}

// ---------------------------------------------------------------------------
// Binary forms

TEST(InterpolationRecords, SnapshotBinaryForm) {
    ip::Snapshot s;
    s.tick = 5;
    s.parts[part::StageObject{2}] = Matrix{kIdentityRotation, {1, -1, 0}};
    s.roots[7] = {0, 0, -2};
    s.cinematic = true;
    s.cinematic_id = -1;
    s.camera_mode = 300;
    // 4096 is zigzag coded as 8192 = 64 * 128, which takes the bytes 0x80 and 0x40. Each zero
    // entry takes one byte, so an identity rotation is 12 bytes long.
    const std::vector<uint8_t> identity = {0x80, 0x40, 0, 0, 0, 0x80, 0x40, 0, 0, 0, 0x80, 0x40};
    // Tick 5, one part, variant 0 and its number 2. After the rotation come the translation 1, -1,
    // 0 as 2, 1, 0, then one root for owner 7, whose -2 is written as 3.
    std::vector<uint8_t> want = {5, 1, 0, 2};
    want.insert(want.end(), identity.begin(), identity.end());
    want.insert(want.end(), {2, 1, 0, 1, 7, 0, 0, 3});
    want.insert(want.end(), identity.begin(), identity.end());
    // These follow the view's rotation: three zeros for its translation, the cinematic flag, -1 as
    // 1, the camera mode 300 in two bytes, and 0 for no presented blood.
    want.insert(want.end(), {0, 0, 0, 1, 1, 0xAC, 0x02, 0});
    const auto bytes = morvek_assets::codec::encode(s);
    EXPECT_EQ(bytes, want);
    EXPECT_EQ(morvek_assets::codec::decode<ip::Snapshot>(bytes).value(), s);
    // The last two offsets count from the end: the option byte is the final one, and the flag sits
    // before the one-byte number and the two-byte camera mode, at end - 5.
    const size_t end = bytes.size();
    morvek_test::expect_refused<ip::Snapshot>(bytes, {{"variant 4", 2, 4, "Unknown variant index 4"},
                                                      {"cinematic 2", end - 5, 2, "Invalid bool byte 2"},
                                                      {"presented 2", end - 1, 2, "Invalid option byte 2"}});
}

TEST(InterpolationRecords, PresentedBinaryForm) {
    const auto blood = presented(300);
    std::vector<uint8_t> want = {0xAC, 0x02};
    const auto effects = morvek_assets::codec::encode(morvek_core::effects::Effects{});
    want.insert(want.end(), effects.begin(), effects.end());
    // The resting flag, then the position 1, -2, 3 in zigzag form.
    want.insert(want.end(), {1, 2, 3, 6});
    const auto bytes = morvek_assets::codec::encode(*blood);
    EXPECT_EQ(bytes, want);
    EXPECT_EQ(morvek_assets::codec::decode<morvek_pc::visuals::death::blood::Presented>(bytes).value(), *blood);
}

// Fills the optional pieces too, both a previous snapshot and presented blood, so that the round
// trip and the truncation test go through them.
ip::History full_history() {
    ip::History h = pair(snapshot(1, 0, {9, 9, 9}), snapshot(2, 100, {10, 10, 10}));
    ip::Frame death;
    death.presented = presented(4);
    h.present(2, death);
    return h;
}

TEST(InterpolationRecords, HistoryAndFrameRoundTrip) {
    const ip::History h = full_history();
    const auto bytes = morvek_assets::codec::encode(h);
    const auto back = morvek_assets::codec::decode<ip::History>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    // The decoded history has its own blood object, so this equality cannot rest on both sides
    // sharing one pointer. Encoding again must also give the same bytes, which shows that nothing
    // was lost or reordered.
    EXPECT_EQ(back.value(), h);
    EXPECT_EQ(morvek_assets::codec::encode(back.value()), bytes);

    const auto frame = h.sample(2, 0.5f);
    ASSERT_TRUE(frame && frame->presented && !frame->hinges.empty());
    const auto frame_bytes = morvek_assets::codec::encode(*frame);
    const auto frame_back = morvek_assets::codec::decode<ip::Frame>(frame_bytes);
    ASSERT_TRUE(frame_back.ok()) << frame_back.error();
    EXPECT_EQ(frame_back.value(), *frame);
    EXPECT_EQ(morvek_assets::codec::encode(frame_back.value()), frame_bytes);
}

TEST(InterpolationRecords, HistoryRefusals) {
    const auto bytes = morvek_assets::codec::encode(full_history());
    // previous: option, tick, part count, then the first key's variant.
    morvek_test::expect_refused<ip::History>(bytes, {{"previous option 2", 0, 2, "Invalid option byte 2"},
                                                     {"variant 4", 3, 4, "Unknown variant index 4"}});
    // After the option byte come ten bytes that each announce another one. Ten groups of seven
    // bits already cover 64 bits, so the reader has to refuse an eleventh byte instead of shifting
    // past the end of the integer.
    std::vector<uint8_t> long_tick = {1};
    long_tick.insert(long_tick.end(), 10, 0x80);
    long_tick.push_back(0);
    EXPECT_EQ(morvek_assets::codec::decode<ip::History>(long_tick).error(),
              "Variable-length integer longer than 10 bytes");
    morvek_test::expect_truncations_end_early<ip::History>(bytes);
}

}  // namespace
