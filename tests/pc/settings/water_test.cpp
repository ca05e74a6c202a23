/*
 * Checks that Water is read from JSON with defaults for absent values, lowered to its maximums by
 * validate(), and written back with its keys in a fixed order.
 */
#include "pc/settings/water.h"

#include <gtest/gtest.h>

#include "tests/support/json_checks.h"

namespace morvek_pc::settings::water {
namespace {

namespace codec = morvek_assets::codec;

// The group an empty object gives, value by value.
constexpr Water kEmpty{.enabled = false,
                       .reflective = false,
                       .ripples = 60,
                       .reflections = 50,
                       .flow = 100,
                       .foam = 50,
                       .spray = 60,
                       .detail = 1};

TEST(WaterRead, ObjectsAndArrays) {
    // Reading does not limit numbers: detail 9 arrives as 9, although validate() would lower it to
    // 2. The unknown key mirror is skipped without an error.
    morvek_test::expect_json_reads<Water>({
        {"{}", kEmpty},
        {"[]", kEmpty},
        {"[true, true, 2, 3, 4, 5, 6, 7]", Water{true, true, 2, 3, 4, 5, 6, 7}},
        {R"({"detail": 9, "mirror": true})", Water{false, false, 60, 50, 100, 50, 60, 9}},
    });
}

TEST(WaterRead, Refusals) {
    // Eight elements fill the struct, so the ninth, at column 32, is refused.
    morvek_test::expect_json_refused<Water>({
        {"[true, true, 2, 3, 4, 5, 6, 7, 8]", "trailing characters at line 1 column 32"},
        {R"({"enabled": true, "enabled": false})", "duplicate field `enabled` at line 1 column 27"},
        {R"({"flow": null})", "invalid type: null, expected u16 at line 1 column 13"},
        {R"({"reflective": null})", "invalid type: null, expected a boolean at line 1 column 19"},
        {"7", "invalid type: integer `7`, expected struct Water at line 1 column 1"},
    });
}

TEST(WaterValidate, LowersToTheMaximums) {
    // Each number starts above its maximum, for example flow 300 against 200 and foam 65535
    // against 100.
    Water w{true, true, 150, 101, 300, 65535, 101, 3};
    w.validate();
    EXPECT_EQ(w, (Water{true, true, 100, 100, 200, 100, 100, 2}));
    // Values exactly at the maximums must stay as they are.
    Water top{false, false, 100, 100, 200, 100, 100, 2};
    top.validate();
    EXPECT_EQ(top, (Water{false, false, 100, 100, 200, 100, 100, 2}));
}

TEST(WaterWrite, EveryKeyInOrder) {
    EXPECT_EQ(codec::compact(codec::to_json(kEmpty)),
              R"({"enabled":false,"reflective":false,"ripples":60,"reflections":50,"flow":100,"foam":50,)"
              R"("spray":60,"detail":1})");
    // The indented form must read back to the same values.
    EXPECT_EQ(codec::read_json<Water>(std::string_view(codec::pretty(codec::to_json(kEmpty)))).value_or(Water{}),
              kEmpty);
}

}  // namespace
}  // namespace morvek_pc::settings::water
