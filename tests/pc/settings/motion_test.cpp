/*
 * Covers the same read-then-validate path for Motion: three switches followed by three unsigned
 * numbers. Reading refuses wrong types and numbers that do not fit 16 bits, and validate then
 * applies the narrower limits.
 */
#include "pc/settings/motion.h"

#include <gtest/gtest.h>

#include "tests/support/json_checks.h"

namespace morvek_pc::settings::motion {
namespace {

using morvek_test::expect_json_reads;
using morvek_test::expect_json_refused;

TEST(MotionRead, DefaultsAndGivenKeys) {
    const Motion standard{.hair = false, .cloth = false, .equipment = false, .strength = 100, .response = 50,
                          .wind = 0};
    Motion strong = standard;
    strong.strength = 250;
    strong.wind = 101;
    // Strength 250 and wind 101 exceed the limits validate applies, yet reading must return them
    // unchanged. The full array shows the positional order, with the switches first.
    expect_json_reads<Motion>({
        {"{}", standard},
        {"[]", standard},
        {R"({"strength": 250, "wind": 101})", strong},
        {"[true, false, true, 0, 100, 100]",
         Motion{.hair = true, .cloth = false, .equipment = true, .strength = 0, .response = 100, .wind = 100}},
    });
}

TEST(MotionRead, Refusals) {
    // 1e2 is a whole number in value, but its exponent form makes it floating point, so an integer
    // field refuses it. 70000 is refused for exceeding 65535, the largest 16-bit value.
    expect_json_refused<Motion>({
        {"null", "invalid type: null, expected struct Motion at line 1 column 4"},
        {"false", "invalid type: boolean `false`, expected struct Motion at line 1 column 5"},
        {R"({"wind": -5})", "invalid value: integer `-5`, expected u16 at line 1 column 11"},
        {R"({"strength": 70000})", "invalid value: integer `70000`, expected u16 at line 1 column 18"},
        {R"({"response": 1e2})", "invalid type: floating point `100.0`, expected u16 at line 1 column 16"},
        {R"({"wind": 1, "wind": 1})", "duplicate field `wind` at line 1 column 18"},
        {"[false, false, false, 1, 1, 1, 1]", "trailing characters at line 1 column 32"},
    });
}

TEST(MotionValidate, LowersNumbersOnly) {
    // Strength is capped at 200, response and wind at 100. Wind 101 is just past its cap, and
    // 65535 is the largest response the type can hold.
    Motion m{.hair = true, .cloth = false, .equipment = true, .strength = 250, .response = 65535, .wind = 101};
    m.validate();
    EXPECT_EQ(m, (Motion{.hair = true, .cloth = false, .equipment = true, .strength = 200, .response = 100,
                         .wind = 100}));
    // Zero is valid for all three numbers, so there is no lower limit to raise them to.
    Motion kept{.strength = 0, .response = 0, .wind = 0};
    kept.validate();
    EXPECT_EQ(kept, (Motion{.strength = 0, .response = 0, .wind = 0}));
}

}  // namespace
}  // namespace morvek_pc::settings::motion
