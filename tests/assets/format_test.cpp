/*
 * Pins the exact text format produces for plain placeholders, alignment, zero padding,
 * hexadecimal, floating point and escaped braces.
 */
#include "assets/format.h"

#include <gtest/gtest.h>

#include <string>

namespace morvek_assets {
namespace {

TEST(Format, PlaceholdersAndPadding) {
    EXPECT_EQ(format("{}+{}, length {}", 1, 4u, uint64_t{4}), "1+4, length 4");
    // Numbers right-aligned, texts left-aligned, never cut.
    EXPECT_EQ(format("[{:2}]", 3), "[ 3]");
    EXPECT_EQ(format("[{:2}]", 10), "[10]");
    EXPECT_EQ(format("[{:2}]", 123), "[123]");
    EXPECT_EQ(format("[{:12}]", "STAGE01"), "[STAGE01     ]");
    EXPECT_EQ(format("[{:4}]", "TOOLONGNAME"), "[TOOLONGNAME]");
    EXPECT_EQ(format("[{:>5}]", "ab"), "[   ab]");
    EXPECT_EQ(format("[{:<5}]", 7), "[7    ]");
    EXPECT_EQ(format("{:04x}", 0xab), "00ab");
    EXPECT_EQ(format("{:08x}", uint32_t{0xDEADBEEF}), "deadbeef");
    // Hexadecimal shows the bits at the argument's own width: -1 as int16_t gives four digits, not
    // the eight it would give once widened to int.
    EXPECT_EQ(format("{:04x}", int16_t{-1}), "ffff");
    EXPECT_EQ(format("{:x}", int32_t{-2}), "fffffffe");
    EXPECT_EQ(format("{:X}", 255), "FF");
    // The sign counts towards the width and stays ahead of the zeros: five characters in all.
    EXPECT_EQ(format("{:05}", -42), "-0042");
    EXPECT_EQ(format("{{}} {}", 'c'), "{} c");
    EXPECT_EQ(format("{} {}", true, std::string("s")), "true s");
    EXPECT_EQ(format("{} {} {}", 1.0, 0.1, 2.5f), "1 0.1 2.5");
    EXPECT_EQ(format("{:.2}", 3.14159), "3.14");
    EXPECT_EQ(format("{}", int64_t{INT64_MIN}), "-9223372036854775808");
}

}  // namespace
}  // namespace morvek_assets
