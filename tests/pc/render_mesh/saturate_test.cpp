/*
 * Pins a double to integer conversion that drops the fraction, clamps to the target's range and
 * turns NaN into 0, where a plain cast of NaN or an out-of-range value is undefined in C++.
 */
#include "pc/render_mesh/saturate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using morvek_pc::renderer::saturate;

TEST(Saturate, WholePartsWithinTheRangeAndNotANumberAsZero) {
    struct Case {
        double v;
        int32_t i;
        uint32_t u;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // 2147483648.0 is one past the int32_t maximum, so it clamps there but fits uint32_t.
    const Case cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
        {3.7, 3, 3},
        {-3.7, -3, 0},
        {-0.5, 0, 0},
        {2147483647.5, 2147483647, 2147483647u},
        {2147483648.0, 2147483647, 2147483648u},
        {4294967295.9, 2147483647, 4294967295u},
        {1e20, 2147483647, 4294967295u},
        {-1e20, -2147483647 - 1, 0},
        {inf, 2147483647, 4294967295u},
        {-inf, -2147483647 - 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saturate<int32_t>(c.v), c.i) << c.v;
        EXPECT_EQ(saturate<uint32_t>(c.v), c.u) << c.v;
    }
}

}  // namespace
