/*
 * Runs parse_int over tables of texts and compares the printed value or the error message with the
 * one expected. The first test covers decimal limits and signs for several integer types, the
 * second hexadecimal and binary text read as int16_t.
 */
#include "assets/parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvek_assets {
namespace {

// The flag beside a case picks the type: true reads the text as int16_t, false as uint64_t.
TEST(Parse, StandardTexts) {
    struct Case {
        std::string text;
        std::string want;  // the value printed, or the message
    };
    // Value and message are folded into one string, so a single comparison covers both outcomes.
    auto u64 = [](const std::string& t) {
        auto r = parse_int<uint64_t>(t);
        return r.ok() ? std::to_string(*r) : r.error();
    };
    auto i16 = [](const std::string& t) {
        auto r = parse_int<int16_t>(t);
        return r.ok() ? std::to_string(*r) : r.error();
    };
    // A minus sign is a bad digit for an unsigned type, not a number too small. Leading zeros and
    // one plus sign are accepted. 18446744073709551615 is the largest 64-bit value, and one more
    // overflows.
    const std::vector<std::pair<Case, bool>> cases = {
        {{"", "cannot parse integer from empty string"}, false},
        {{"+", "invalid digit found in string"}, false},
        {{"-", "invalid digit found in string"}, false},
        {{"-1", "invalid digit found in string"}, false},
        {{"+10", "10"}, false},
        {{"++1", "invalid digit found in string"}, false},
        {{" 1", "invalid digit found in string"}, false},
        {{"1a", "invalid digit found in string"}, false},
        {{"000003", "3"}, false},
        {{"18446744073709551615", "18446744073709551615"}, false},
        {{"18446744073709551616", "number too large to fit in target type"}, false},
        {{"-32768", "-32768"}, true},
        {{"32767", "32767"}, true},
        {{"32768", "number too large to fit in target type"}, true},
        {{"-32769", "number too small to fit in target type"}, true},
        {{"-", "invalid digit found in string"}, true},
        {{"+-1", "invalid digit found in string"}, true},
    };
    for (const auto& [c, is_i16] : cases) EXPECT_EQ(is_i16 ? i16(c.text) : u64(c.text), c.want) << c.text;
    EXPECT_EQ(parse_int<uint16_t>("65536").error(), "number too large to fit in target type");
    EXPECT_EQ(*parse_int<uint8_t>("255"), 255);
}

TEST(Parse, OtherBases) {
    struct Case {
        const char* text;
        unsigned base;
        const char* want;
    };
    // The sign applies to the magnitude, not to a bit pattern: 8000 is 32768 and too large for
    // int16_t, while -8000 is -32768 and just fits. A 0x prefix is not skipped, so its x is a bad
    // digit.
    const Case cases[] = {
        {"7fff", 16, "32767"},
        {"7FFF", 16, "32767"},
        {"-8000", 16, "-32768"},
        {"+1a", 16, "26"},
        {"8000", 16, "number too large to fit in target type"},
        {"-8001", 16, "number too small to fit in target type"},
        {"0x10", 16, "invalid digit found in string"},
        {"1g", 16, "invalid digit found in string"},
        {"-", 16, "invalid digit found in string"},
        {"101", 2, "5"},
        {"12", 2, "invalid digit found in string"},
    };
    for (const Case& c : cases) {
        auto r = parse_int<int16_t>(c.text, c.base);
        EXPECT_EQ(r.ok() ? std::to_string(*r) : r.error(), c.want) << c.text << " base " << c.base;
    }
}

}  // namespace
}  // namespace morvek_assets
