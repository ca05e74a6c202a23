/*
 * Checks that Walking is read from JSON objects and arrays with defaults for whatever is absent,
 * and that validate() afterwards brings the threshold into its range.
 */
#include "pc/settings/walking.h"

#include <gtest/gtest.h>

#include "tests/support/json_checks.h"

namespace morvek_pc::settings::walking {
namespace {

using morvek_test::expect_json_reads;
using morvek_test::expect_json_refused;

TEST(WalkingRead, DefaultsAndGivenKeys) {
    expect_json_reads<Walking>({
        {"{}", Walking{false, 65}},
        {"[]", Walking{false, 65}},
        {"[true]", Walking{true, 65}},
        {R"({"threshold": 0, "enabled": true})", Walking{true, 0}},
    });
}

TEST(WalkingRead, Refusals) {
    // The column is where the reader stopped: the second threshold key ends at column 29, and the
    // extra third array element stands at column 12.
    expect_json_refused<Walking>({
        {"null", "invalid type: null, expected struct Walking at line 1 column 4"},
        {"[true, 65, 1]", "trailing characters at line 1 column 12"},
        {R"({"threshold": 50, "threshold": 60})", "duplicate field `threshold` at line 1 column 29"},
        {R"({"threshold": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 16"},
        {R"({"threshold": 70000})", "invalid value: integer `70000`, expected u16 at line 1 column 19"},
        {R"({"enabled": null})", "invalid type: null, expected a boolean at line 1 column 16"},
    });
}

TEST(WalkingValidate, ThresholdIntoItsRange) {
    // Both ends belong to the range: 24 rises to 25, 25 and 95 stay, and 100 falls to 95.
    const std::pair<uint16_t, uint16_t> cases[] = {{0, 25}, {24, 25}, {25, 25}, {65, 65}, {95, 95}, {100, 95}};
    for (const auto& [in, want] : cases) {
        Walking w{true, in};
        w.validate();
        EXPECT_EQ(w, (Walking{true, want})) << in;
    }
}

}  // namespace
}  // namespace morvek_pc::settings::walking
