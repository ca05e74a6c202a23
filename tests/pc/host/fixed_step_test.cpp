// The fixed step's arithmetic alone: scaled time into update units, the
// frame limit, rewind playback's pace, the walking rules and the scheme
// remap.
#include "pc/host/fixed_step.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "pc/walking/walking.h"

namespace morvek_pc::host::fixed_step {
namespace {

// All 128 bits set, the largest value the type holds. The saturation cases below expect exactly
// this value instead of a sum that wrapped round.
constexpr unsigned __int128 kMax = ~(unsigned __int128)0;

TEST(FixedStepArithmetic, ScaledTimeIntoUnits) {
    struct Case {
        // Printed through SCOPED_TRACE when a case fails, so the failing row can be told apart
        // inside the loop.
        const char* name;
        double seconds;
        uint16_t percent;
        uint16_t factor;
        unsigned __int128 want;
    };
    // At 100 percent an update is 1/30 s and one nanosecond is worth 30 units. So 2 s make 60
    // updates, while 33,333,333 ns × 30 = 999,999,990, ten units short of one update. Time that is
    // not a number or runs backwards counts as nothing, and time too large for the type saturates.
    const Case cases[] = {
        {"2 s at 100", 2.0, 100, 1, 60 * kUpdateUnits},
        {"1/30 s is 33,333,333 ns", 1.0 / 30.0, 100, 1, kUpdateUnits - 10},
        // An integer percent × factor ÷ 100 would give 0 here.
        {"2 s at 50", 2.0, 50, 1, 30 * kUpdateUnits},
        {"2 s at 1", 2.0, 1, 1, 6 * kUpdateUnits / 10},
        {"cutscene factor 4", 0.025, 100, 4, 3 * kUpdateUnits},
        {"NaN", std::nan(""), 100, 1, 0},
        {"negative", -1.0, 100, 1, 0},
        {"beyond the range", 1e300, 65535, 65535, kMax},
        {"infinite", std::numeric_limits<double>::infinity(), 100, 1, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Subtracting the smaller from the larger keeps the unsigned difference from wrapping when
        // the result lies just below the wanted value.
        const unsigned __int128 got = scaled_units(c.seconds, c.percent, c.factor);
        // Nanoseconds from a double may miss by one unit of 30.
        const unsigned __int128 diff = got > c.want ? got - c.want : c.want - got;
        EXPECT_LE(uint64_t(diff), 30u);
    }
    // One second adds far more than the 5 units left, so the sum has to stop at the maximum. A
    // wrapped sum would fall back to about 30 updates.
    EXPECT_EQ(accumulate(kMax - 5, 1.0, 100, 1), kMax);
    EXPECT_EQ(accumulate(7, std::nan(""), 100, 1), 7u);
}

TEST(FixedStepArithmetic, RewindPlaybackPace) {
    double acc = 0;
    // The percentage comes before the seconds here, the reverse of scaled_units. 30 updates a
    // second × 0.1 s × 200 % = 6, with nothing left in the accumulator.
    EXPECT_EQ(rewind_updates(acc, 200, 0.1), 6u);
    EXPECT_EQ(acc, 0.0);
    // A frame longer than 0.1 s counts as 0.1 s.
    EXPECT_EQ(rewind_updates(acc, 200, 0.5), 6u);
    // Fractions carry over: 1.5 then 3.0.
    EXPECT_EQ(rewind_updates(acc, 100, 0.05), 1u);
    // The call before returned 1 and left 0.5 in the accumulator. Adding 1.5 gives 2.0, hence two
    // updates.
    EXPECT_EQ(rewind_updates(acc, 100, 0.05), 2u);
    EXPECT_EQ(rewind_updates(acc, 100, std::nan("")), 0u);
    // Even with no time added, a large accumulator must be limited before it becomes an integer,
    // since converting an out-of-range double is undefined in C++.
    double huge = 1e30;
    EXPECT_EQ(rewind_updates(huge, 0, 0), std::numeric_limits<uint64_t>::max());

    // The flag selects the direction. Going back stops at tick 0 (4 - 6 gives 0), and going
    // forward stops at the largest tick instead of wrapping.
    EXPECT_EQ(rewind_target(100, 6, true), 94u);
    EXPECT_EQ(rewind_target(4, 6, true), 0u);
    EXPECT_EQ(rewind_target(100, 6, false), 106u);
    EXPECT_EQ(rewind_target(std::numeric_limits<uint64_t>::max() - 2, 6, false),
              std::numeric_limits<uint64_t>::max());
}

TEST(FixedStepArithmetic, WalkingAndTheDeadZone) {
    struct Walk {
        const char* name;
        uint16_t mask;
        float magnitude;
        uint16_t threshold;
        bool was_walking;
        bool want;
    };
    const float nan = std::nanf("");
    // Thresholds are percentages held within 25 to 95, with a margin of 0.03 on either side. A
    // runner starts walking below the threshold minus 0.03, and a walker runs above the threshold
    // plus 0.03, so a stick resting near 0.50 does not flicker between the two. The walk bit wins
    // over any magnitude, even NaN.
    const Walk walks[] = {
        {"walk bit", kWalkBit, 1.0f, 65, false, true},
        {"threshold 10 is 25: 0.21 walks", 0, 0.21f, 10, false, true},
        {"threshold 10 is 25: 0.23 runs", 0, 0.23f, 10, false, false},
        {"threshold 99 is 95: 0.91 walks", 0, 0.91f, 99, false, true},
        {"threshold 99 is 95: 0.93 runs", 0, 0.93f, 99, false, false},
        {"running at 0.49 stays running (0.47)", 0, 0.49f, 50, false, false},
        {"walking at 0.49 stays walking (0.53)", 0, 0.49f, 50, true, true},
        {"walking at 0.54 runs", 0, 0.54f, 50, true, false},
        {"no magnitude", 0, 0.0f, 50, true, false},
        {"negative", 0, -0.5f, 50, true, false},
        {"NaN", 0, nan, 50, true, false},
        {"infinite", 0, std::numeric_limits<float>::infinity(), 50, true, false},
        {"NaN with the walk bit", kWalkBit, nan, 50, false, true},
        {"threshold 25: 0.23 walking stays (0.28)", 0, 0.23f, 25, true, true},
        {"threshold 25: 0.23 running stays (0.22)", 0, 0.23f, 25, false, false},
        {"threshold 100 is 95: 0.93 walking", 0, 0.93f, 100, true, true},
    };
    for (const Walk& w : walks)
        EXPECT_EQ(morvek_pc::walking::requested(w.mask, w.magnitude, w.threshold, w.was_walking), w.want) << w.name;

    // Dead zone 0 behaves as 5 %, 60 as 40 %.
    EXPECT_EQ(stick_magnitude(0.05f, 0), 0.0f);
    // What remains above the dead zone is stretched back to the full range: (0.525 - 0.05) / 0.95
    // = 0.5.
    EXPECT_NEAR(stick_magnitude(0.525f, 0), 0.5f, 1e-6);
    EXPECT_EQ(stick_magnitude(0.4f, 60), 0.0f);
    // With the zone held at 40 %, (0.7 - 0.4) / 0.6 = 0.5.
    EXPECT_NEAR(stick_magnitude(0.7f, 60), 0.5f, 1e-6);
    EXPECT_EQ(stick_magnitude(3.0f, 18), 1.0f);
    // An unusable reading counts as a stick at rest, so infinity gives 0 and not the full 1.0 that
    // an oversized finite value gives.
    EXPECT_EQ(stick_magnitude(nan, 18), 0.0f);
    EXPECT_EQ(stick_magnitude(std::numeric_limits<float>::infinity(), 18), 0.0f);
}

TEST(FixedStepArithmetic, TheSchemeRemapReadsTheMaskAsItWas) {
    std::array<std::array<uint16_t, 8>, 4> schemes{};
    // Zero entries name no button and have no effect on the masks tested here.
    schemes[0] = {0x10, 0x20, 0x40, 0x80, 0, 0, 0, 0};
    schemes[1] = {0x20, 0x10, 0x40, 0x80, 0, 0, 0, 0};  // two buttons exchanged
    // Read from the remapped mask, 0x10 would be set by i = 0 and cleared again.
    EXPECT_EQ(remap(0x10, schemes, 1), 0x20);
    EXPECT_EQ(remap(0x30, schemes, 1), 0x30);
    // Scheme 0 maps onto itself, and 0x1000, which is in no table, passes through unchanged.
    EXPECT_EQ(remap(0x1010, schemes, 0), 0x1010);
}

TEST(FixedStepArithmetic, TheFrameLimit) {
    struct Case {
        const char* name;
        unsigned __int128 before;
        double seconds;
        uint16_t percent;
        uint16_t factor;
        unsigned __int128 want;
    };
    const unsigned __int128 u = kUpdateUnits;
    // The limit is one second of scaled time, 30 updates at 100 percent, and it applies to the
    // carry and the new frame together: 100 + 15 updates come out as 30. Speed raises it, so 50 %
    // with factor 4 is 200 % and allows 60.
    const Case cases[] = {
        {"a frame under the limit", 0, 0.5, 100, 1, 15 * u},
        {"a 5 s load", 0, 5.0, 100, 1, 30 * u},
        {"a suspended machine", 0, 1e9, 100, 1, 30 * u},
        {"infinite", 0, std::numeric_limits<double>::infinity(), 100, 1, 30 * u},
        {"NaN", 7 * u, std::nan(""), 100, 1, 7 * u},
        {"a carry past the limit", 100 * u, 0.5, 100, 1, 30 * u},
        {"the limit is scaled time", 0, 5.0, 400, 1, 120 * u},
        {"cutscene factor 4 at 50", 0, 5.0, 50, 4, 60 * u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned __int128 got = accumulate_frame(c.before, c.seconds, c.percent, c.factor);
        const unsigned __int128 diff = got > c.want ? got - c.want : c.want - got;
        EXPECT_LE(uint64_t(diff), 30u);
    }
    // The same limit applied to a carry alone, with no frame time added. A carry of 3 updates is
    // below it and stays as it is.
    EXPECT_EQ(carried(kMax, 100, 1), 30 * u);
    EXPECT_EQ(carried(3 * u, 100, 1), 3 * u);
}

}  // namespace
}  // namespace morvek_pc::host::fixed_step
