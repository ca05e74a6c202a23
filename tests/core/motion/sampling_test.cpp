/*
 * Checks keyframe interpolation of three-component values from the outside in: which inputs are
 * refused, which segment and basis row a time selects, how the tangents are built, and how the two
 * evaluators round. Tests that need the inner choices pass a recording evaluator to the sampler,
 * which leaves its arguments in a shared global before forwarding them. That global holds just the
 * latest call, so it is read straight after a sample that succeeded. The other tests compare
 * returned values with hand-worked numbers or with sums over the synthetic basis table.
 */
#include "core/motion/sampling.h"

#include <gtest/gtest.h>

#include <random>

#include "assets/wrap.h"
#include "tests/support/clip_builder.h"
#include "tests/support/math_tables.h"

namespace morvek_core::motion {
namespace {

using morvek_test::key;
using morvek_test::Track;
namespace wrap = morvek_assets::wrap;

using morvek_test::synthetic_motion_basis;

// What the last evaluator call was given.
struct Call {
    Key k0, k1;
    Tangents tangents;
    Weights weights;
};
// Holds copies, so the values outlive the references the evaluator was given. A sample that fails
// before evaluating would leave the previous call here.
Call last;
Value recording(const Key& k0, const Key& k1, const Tangents& t, const Weights& w) {
    last = {k0, k1, t, w};
    return evaluate(k0, k1, t, w);
}

// The basis row a call used; the synthetic rows are all different.
size_t row_of(const Weights& w) {
    for (size_t u = 0; u < synthetic_motion_basis().size(); ++u)
        if (synthetic_motion_basis()[u] == w) return u;
    // Matches none of the rows the tests expect, the highest being 32, so unknown weights fail the
    // comparison.
    return 99;
}

TEST(Sampling, Errors) {
    struct Case {
        const char* name;
        Track track;
        int16_t time, end;
        const char* message;
    };
    // An empty track is reported even at end 0, ahead of the rule that returns the first key
    // there. The last two cases have an ordered segment but an outer span of zero length, 0 - 0
    // and 5 - 5, which the tangents would have to divide by.
    const Case cases[] = {
        {"empty track", {}, 0, 10, "Empty animation track"},
        {"empty track at end 0", {}, 0, 0, "Empty animation track"},
        {"past the end", {key(0, 0, 0, 0), key(10, 0, 0, 0)}, 11, 10, "Animation time outside clip"},
        {"before the first key", {key(2, 0, 0, 0), key(10, 0, 0, 0)}, 1, 10, "Animation time outside clip"},
        {"one key", {key(0, 0, 0, 0)}, 3, 10, "Animation interval missing"},
        {"past the last key", {key(0, 0, 0, 0), key(5, 0, 0, 0)}, 7, 10, "Animation interval missing"},
        {"empty segment", {key(0, 0, 0, 0), key(0, 1, 0, 0), key(10, 0, 0, 0)}, 0, 10, "Invalid spline interval"},
        {"far key not after the segment", {key(0, 0, 0, 0), key(10, 0, 0, 0), key(0, 0, 0, 0)}, 5, 20,
         "Invalid spline interval"},
        {"key before not before the segment's end", {key(5, 0, 0, 0), key(3, 0, 0, 0), key(5, 0, 0, 0)}, 5, 10,
         "Invalid spline interval"},
    };
    for (const auto& c : cases) {
        auto got = sample(c.track, c.time, c.end, synthetic_motion_basis());
        ASSERT_FALSE(got.ok()) << c.name;
        EXPECT_EQ(got.error(), c.message) << c.name;
    }
}

// With end 0 the time is not looked at: -5 and 99 would be outside any other clip, yet give the
// first key.
TEST(Sampling, EndZeroGivesTheFirstKey) {
    const Track track = {key(0, 7, -8, 9), key(4, 100, 100, 100)};
    for (int16_t t : {int16_t(0), int16_t(3), int16_t(-5), int16_t(99)})
        EXPECT_EQ(sample(track, t, 0, synthetic_motion_basis()).value(), (Value{7, -8, 9})) << t;
}

// A segment owns its end time but not its start, except the first, which owns both. The row is
// (time - k0.time) × 32 / length, truncated: 29 gives 9 × 32 / 10 = 28.
TEST(Sampling, SegmentAndParameter) {
    const Track track = {key(0, 0, 0, 0), key(10, 1000, 0, 0), key(20, 3000, 0, 0), key(30, 0, 0, 0)};
    struct Case {
        int16_t time;
        int16_t k0_time;
        size_t u;
    };
    const Case cases[] = {
        {0, 0, 0},    // the first key's time: first segment, u = 0
        {10, 0, 32},  // a later key's time: the segment ending there, u = 32
        {20, 10, 32},
        {11, 10, 3},  // 1 × 32 / 10 truncated
        {29, 20, 28},
        {30, 20, 32},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(sample_with(track, c.time, 30, synthetic_motion_basis(), recording).ok()) << c.time;
        EXPECT_EQ(last.k0.time, c.k0_time) << c.time;
        EXPECT_EQ(row_of(last.weights), c.u) << c.time;
    }
}

TEST(Sampling, MatchesTheBasisRows) {
    // Keys 0, 1000, 0 at 0, 10, 20: at t = 5 the first tangent is the whole
    // rise (no key before time 0), the second spans both neighbours.
    const Track track = {key(0, 0, 0, 0), key(10, 1000, -1000, 50), key(20, 0, 0, 0)};
    const Weights& w = synthetic_motion_basis()[16];
    const int32_t d0 = 1000, d1 = 0;  // (1000 - 0) × 2560 / 10 >> 8; (0 - 0) × 2560 / 20 >> 8
    // w[0] is left out because the first key is zero on every axis.
    const int32_t x = ((w[1] * 1000 + w[2] * d0) >> 12) + ((w[3] * d1) >> 12);
    const int32_t y = ((w[1] * -1000 + w[2] * -d0) >> 12) + ((w[3] * -d1) >> 12);
    const int32_t z = ((w[1] * 50 + w[2] * 50) >> 12) + ((w[3] * 0) >> 12);
    EXPECT_EQ(sample(track, 5, 20, synthetic_motion_basis()).value(), (Value{int16_t(x), int16_t(y), int16_t(z)}));
    // The sums above take their weights from the table itself, so this literal also pins row 16:
    // 1000 / 2 from the key plus 1000 / 8 from the tangent.
    EXPECT_EQ(x, 625);  // the Hermite midpoint
}

// A window is the key before, the segment's two keys and the far key. Each tangent is a difference
// across two keys times D / (their time span), shifted right by 8, where D is the segment length's
// signed low byte × 256. The division truncates, -14336 / 200 = -71, but the shift floors: -71000
// >> 8 = -278 while 71000 >> 8 = 277.
TEST(Sampling, TangentRules) {
    const Key k0 = key(0, 0, 0, 0);
    struct Case {
        const char* name;
        Window window;
        int16_t end;
        Tangents want;
    };
    const Case cases[] = {
        // Length 100: D = 25600, both factors 256, so a tangent is the
        // difference itself.
        {"uniform", {k0, k0, key(100, 300, -300, 7), key(100, 300, -300, 7)}, 200, {{300, -300, 7}, {300, -300, 7}}},
        // Length 200's low byte is -56: D = -14336, factors -71.
        {"negative length byte", {k0, k0, key(200, 1000, -1000, 256), key(200, 1000, -1000, 256)}, 300,
         {{-278, 277, -71}, {-278, 277, -71}}},
        // A segment starting at time 0 uses itself as the key before.
        {"starts at 0", {key(0, 100, 0, 0), key(0, 0, 0, 0), key(10, 500, 0, 0), key(10, 500, 0, 0)}, 10,
         {{500, 0, 0}, {500, 0, 0}}},
        // Before the end the far key counts: f1 = 2560 / 20 = 128.
        {"far key kept", {k0, k0, key(10, 400, 0, 0), key(20, 1000, 0, 0)}, 20, {{400, 0, 0}, {500, 0, 0}}},
        // At the end the segment's own second key replaces it.
        {"far key replaced", {k0, k0, key(10, 400, 0, 0), key(20, 1000, 0, 0)}, 10, {{400, 0, 0}, {400, 0, 0}}},
        // A key before the segment: f0 = 2560 / 20 = 128.
        {"key before", {key(10, 0, 0, 0), key(20, 100, 0, 0), key(30, 600, 0, 0), key(40, 700, 0, 0)}, 40,
         {{300, 0, 0}, {300, 0, 0}}},
    };
    for (const auto& c : cases) {
        auto got = tangents(c.window, c.end);
        ASSERT_TRUE(got.ok()) << c.name << ": " << got.error();
        EXPECT_EQ(got->first, c.want.first) << c.name;
        EXPECT_EQ(got->second, c.want.second) << c.name;
    }

    // Sampling a track whose second key is at 200 uses that negative D.
    const Track track = {k0, key(200, 1000, -1000, 256)};
    ASSERT_TRUE(sample_with(track, 50, 300, synthetic_motion_basis(), recording).ok());
    EXPECT_EQ(last.tangents.first, (Value{-278, 277, -71}));
}

TEST(Sampling, EvaluatorsDifferOnlyInRounding) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::uniform_int_distribution<size_t> row(0, synthetic_motion_basis().size() - 1);
    const auto triple = [&] { return Value{int16_t(any(rng)), int16_t(any(rng)), int16_t(any(rng))}; };
    size_t equal = 0, one_less = 0;
    for (int i = 0; i < 4000; ++i) {
        const Value a = triple(), b = triple();
        const Key k0{{a.x, a.y, a.z}, 0}, k1{{b.x, b.y, b.z}, 10};
        const Tangents t{triple(), triple()};
        const Weights& w = synthetic_motion_basis()[row(rng)];
        const Value fast = evaluate(k0, k1, t, w), scalar = evaluate_scalar(k0, k1, t, w);
        for (size_t c = 0; c < 3; ++c) {
            // The difference is kept to 16 bits because full-range inputs can wrap: scalar -32768
            // against fast 32767 counts as 1. One is what flooring two partial sums can lose: 2048
            // >> 12 twice gives 0, 4096 >> 12 gives 1.
            const int16_t diff = wrap::sub16(scalar[c], fast[c]);
            ASSERT_TRUE(diff == 0 || diff == 1) << i << " component " << c << ": " << scalar[c] << " vs " << fast[c];
            (diff == 0 ? equal : one_less) += 1;
        }
    }
    // Both outcomes must occur; two identical evaluators would pass the loop with one_less at 0.
    EXPECT_GT(equal, 0u);
    EXPECT_GT(one_less, 0u);
}

TEST(Sampling, ScalarSamplerUsesTheScalarSum) {
    // Values that are not round leave low bits for the two roundings to treat differently. One
    // differing component over the 21 times is enough to show that the samplers do not share an
    // evaluator.
    const Track track = {key(0, 0, 0, 0), key(10, 1001, -999, 333), key(20, 7, 5, -3)};
    size_t differ = 0;
    for (int16_t t = 0; t <= 20; ++t) {
        const Value fast = sample(track, t, 20, synthetic_motion_basis()).value();
        const Value scalar = sample_scalar(track, t, 20, synthetic_motion_basis()).value();
        for (size_t c = 0; c < 3; ++c) differ += fast[c] != scalar[c];
    }
    EXPECT_GT(differ, 0u);
}

}  // namespace
}  // namespace morvek_core::motion
