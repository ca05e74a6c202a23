/*
 * Pins integer helpers at edge inputs, such as overflow and division by zero, to one defined
 * result each.
 */
#include "assets/wrap.h"

#include <gtest/gtest.h>

namespace morvek_assets {
namespace {

TEST(Wrap, ConsoleArithmetic) {
    using namespace wrap;
    EXPECT_EQ(add16(32767, 1), -32768);
    EXPECT_EQ(sub16(-32768, 1), 32767);
    EXPECT_EQ(mul16(300, 300), int16_t(90000 - 65536));
    EXPECT_EQ(neg16(-32768), -32768);
    EXPECT_EQ(add32(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(mul32(65536, 65536), 0);
    EXPECT_EQ(neg32(INT32_MIN), INT32_MIN);
    EXPECT_EQ(sar32(-5, 1), -3);
    EXPECT_EQ(sar32(-5, 40), -1);
    // The count wraps at 32, so 33 shifts by 1 and -8 becomes -4.
    EXPECT_EQ(srav(-8, 33), -4);
    EXPECT_EQ(shl32(1, 31), INT32_MIN);
    EXPECT_EQ(div32(-7, 2), -3);
    EXPECT_EQ(rem32(-7, 2), -1);
    EXPECT_EQ(div32(INT32_MIN, -1), INT32_MIN);
    // A zero divisor gives -1 or 1, opposite to the dividend's sign; the remainder is the
    // dividend.
    EXPECT_EQ(div32(5, 0), -1);
    EXPECT_EQ(div32(-5, 0), 1);
    EXPECT_EQ(rem32(5, 0), 5);
    EXPECT_EQ(to_i16(0x18000), -32768);
    EXPECT_EQ(sat16(40000), 32767);
    EXPECT_EQ(sat16(-40000), -32768);
}

}  // namespace
}  // namespace morvek_assets
