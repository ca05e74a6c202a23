/*
 * Checks how the effects settings are read from JSON, limited and written back. Reading fills
 * absent keys with the values in kEmpty and keeps any density that fits u16; validate() then
 * lowers the densities to their own maximums. Written text must have a fixed key order and read
 * back to the same group.
 */
#include "pc/settings/effects.h"

#include <gtest/gtest.h>

#include "tests/support/json_checks.h"

namespace morvek_pc::settings::effects {
namespace {

namespace codec = morvek_assets::codec;

// The group an empty object gives, value by value.
constexpr Effects kEmpty{.sparks = false,
                         .lightning = false,
                         .gunfire = false,
                         .spark_density = 100,
                         .splashes = false,
                         .scatter = false,
                         .leaves = false,
                         .leaf_density = 70};

TEST(EffectsRead, ObjectsAndArrays) {
    // 900 is kept although validate() would lower it. Arrays fill the fields in declaration order,
    // so 3 lands in spark_density and 7 in leaf_density.
    morvek_test::expect_json_reads<Effects>({
        {"{}", kEmpty},
        {"[]", kEmpty},
        {R"({"lightning": true, "leaf_density": 900})", Effects{false, true, false, 100, false, false, false, 900}},
        {"[true, true, true, 3, true, true, true, 7]", Effects{true, true, true, 3, true, true, true, 7}},
    });
}

TEST(EffectsRead, Refusals) {
    // The group has eight members, so the ninth array element, the 8 at column 44, is reported as
    // trailing text.
    morvek_test::expect_json_refused<Effects>({
        {R"({"lightning": 0})", "invalid type: integer `0`, expected a boolean at line 1 column 15"},
        {"[true, true, true, 3, true, true, true, 7, 8]", "trailing characters at line 1 column 44"},
        {R"({"spark_density": 70000})", "invalid value: integer `70000`, expected u16 at line 1 column 23"},
        {R"({"spark_density": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 20"},
        {"true", "invalid type: boolean `true`, expected struct Effects at line 1 column 4"},
    });
}

TEST(EffectsValidate, LowersTheDensities) {
    Effects e{true, true, true, 400, true, false, true, 250};
    e.validate();
    // The inner parentheses keep the commas of the braced list from splitting the macro's
    // arguments. The two limits differ: 400 drops to 300 for sparks, 250 to 200 for leaves.
    EXPECT_EQ(e, (Effects{true, true, true, 300, true, false, true, 200}));
    // Values exactly at the limits must stay as they are.
    Effects top{false, false, false, 300, false, false, false, 200};
    top.validate();
    EXPECT_EQ(top, (Effects{false, false, false, 300, false, false, false, 200}));
}

TEST(EffectsWrite, EveryKeyInOrder) {
    EXPECT_EQ(codec::compact(codec::to_json(kEmpty)),
              R"({"sparks":false,"lightning":false,"gunfire":false,"spark_density":100,"splashes":false,)"
              R"("scatter":false,"leaves":false,"leaf_density":70})");
    // The temporary string lives until the end of the full expression, so the view stays valid
    // while it is being read.
    EXPECT_EQ(codec::read_json<Effects>(std::string_view(codec::pretty(codec::to_json(kEmpty)))).value_or(Effects{}),
              kEmpty);
}

}  // namespace
}  // namespace morvek_pc::settings::effects
