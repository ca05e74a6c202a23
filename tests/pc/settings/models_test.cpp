/*
 * Checks how Models is read from JSON and then brought into range, which are two separate steps.
 * Reading accepts an object or an array and fills in defaults, while validate, called afterwards,
 * lowers the two levels.
 */
#include "pc/settings/models.h"

#include <gtest/gtest.h>

#include "tests/support/json_checks.h"

namespace morvek_pc::settings::models {
namespace {

using morvek_test::expect_json_reads;
using morvek_test::expect_json_refused;

TEST(ModelsRead, DefaultsAndGivenKeys) {
    Models heroes;
    heroes.heroes = true;
    Models all{.heroes = true, .characters = 2, .foliage = 4, .variation = true, .grapple = true};
    Models foliage;
    foliage.foliage = 9;
    // Array elements fill the fields in declaration order, and a short array leaves the rest at
    // their defaults. Unknown keys are skipped along with their nested values. Foliage 9 is kept
    // as read, since only validate lowers it to 4.
    expect_json_reads<Models>({
        {"{}", Models{false, 0, 0, false, false}},
        {"[]", Models{false, 0, 0, false, false}},
        {"[true]", heroes},
        {"[true, 2, 4, true, true]", all},
        {R"({"foliage": 9, "newer": {"a": [null]}})", foliage},
    });
}

TEST(ModelsRead, Refusals) {
    // A repeated key is refused at the end of its second name, even with an equal value. Surplus
    // array elements are reported where the first one starts, here the sixth at column 26.
    expect_json_refused<Models>({
        {"null", "invalid type: null, expected struct Models at line 1 column 4"},
        {"1", "invalid type: integer `1`, expected struct Models at line 1 column 1"},
        {R"("x")", "invalid type: string \"x\", expected struct Models at line 1 column 3"},
        {R"({"characters": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 17"},
        {R"({"foliage": 70000})", "invalid value: integer `70000`, expected u16 at line 1 column 17"},
        {R"({"grapple": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 13"},
        {R"({"heroes": true, "heroes": true})", "duplicate field `heroes` at line 1 column 25"},
        {"[true, 0, 0, true, true, true]", "trailing characters at line 1 column 26"},
    });
}

// The caps are 2 for characters and 4 for foliage; values at or under them, zero included, stay as
// they are.
TEST(ModelsValidate, LowersLevelsOnly) {
    Models m{.heroes = true, .characters = 3, .foliage = 9, .variation = true, .grapple = false};
    m.validate();
    EXPECT_EQ(m, (Models{.heroes = true, .characters = 2, .foliage = 4, .variation = true, .grapple = false}));
    Models low{.characters = 1, .foliage = 0};
    low.validate();
    EXPECT_EQ(low.characters, 1);
    EXPECT_EQ(low.foliage, 0);
}

}  // namespace
}  // namespace morvek_pc::settings::models
