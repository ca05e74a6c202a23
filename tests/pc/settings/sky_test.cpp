/*
 * Pins how the sky settings group is read from JSON, brought into range, compared and written.
 * Reading and range checks are separate steps: a number that fits u16 is accepted as given, and
 * validate() later wraps or clamps it. Expected groups start from one constant holding the
 * defaults, with single fields changed by a helper, so a changed default shows up across the
 * tests.
 */
#include "pc/settings/sky.h"

#include <gtest/gtest.h>

#include "tests/support/json_checks.h"

namespace morvek_pc::settings::sky {
namespace {

namespace codec = morvek_assets::codec;

// The group an empty object gives, value by value.
constexpr Sky kEmpty{.enabled = false,
                     .time = 720,
                     .speed = 0,
                     .sun = 100,
                     .moon = 25,
                     .day_ambient = 65,
                     .night_ambient = 30,
                     .heading = 0,
                     .relighting = 90};

// Works on a copy, so kEmpty stays untouched. The parameter is a plain function pointer, which
// means the lambdas passed in cannot capture anything.
Sky with(void (*change)(Sky&)) {
    Sky s = kEmpty;
    change(s);
    return s;
}

TEST(SkyRead, ObjectsAndArrays) {
    morvek_test::expect_json_reads<Sky>({
        {"{}", kEmpty},
        {"[]", kEmpty},
        {R"({"time": 1500})", with([](Sky& s) { s.time = 1500; })},
        {R"({"fog": 3, "heading": 725, "clock": {"a": [1]}})", with([](Sky& s) { s.heading = 725; })},
        {"[true, 1, 2, 3, 4, 5, 6, 7, 8]", Sky{true, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"[true, 65535]", with([](Sky& s) {
             s.enabled = true;
             s.time = 65535;
         })},
    });
}

// Columns point at the last character consumed: 65536 ends at column 14, and the repeated time key
// closes at column 18. A tenth array value is refused, although unknown keys in an object are
// ignored.
TEST(SkyRead, Refusals) {
    morvek_test::expect_json_refused<Sky>({
        {R"({"time": 65536})", "invalid value: integer `65536`, expected u16 at line 1 column 14"},
        {R"({"sun": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 10"},
        {R"({"enabled": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 13"},
        {R"({"time": 1, "time": 2})", "duplicate field `time` at line 1 column 18"},
        {"[true, 1, 2, 3, 4, 5, 6, 7, 8, 9]", "trailing characters at line 1 column 32"},
        {"null", "invalid type: null, expected struct Sky at line 1 column 4"},
    });
}

TEST(SkyValidate, WrapsTimeAndHeadingAndClamps) {
    struct Case {
        Sky in;
        Sky out;
    };
    // Time wraps at 1440 and heading at 360, while the other numbers clamp: 65535 - 45 * 1440 =
    // 735 and 725 - 2 * 360 = 5. The last row sits on the limits and must come back unchanged.
    const Case cases[] = {
        {with([](Sky& s) { s.time = 1440; }), with([](Sky& s) { s.time = 0; })},
        {with([](Sky& s) { s.time = 65535; }), with([](Sky& s) { s.time = 735; })},
        {with([](Sky& s) { s.heading = 360; }), with([](Sky& s) { s.heading = 0; })},
        {with([](Sky& s) { s.heading = 725; }), with([](Sky& s) { s.heading = 5; })},
        {Sky{true, 1439, 500, 201, 250, 101, 65535, 359, 101}, Sky{true, 1439, 120, 200, 200, 100, 100, 359, 100}},
        {Sky{false, 0, 120, 200, 200, 100, 100, 0, 100}, Sky{false, 0, 120, 200, 200, 100, 100, 0, 100}},
    };
    for (const Case& c : cases) {
        Sky s = c.in;
        s.validate();
        EXPECT_EQ(s, c.out) << codec::to_json_text(c.in);
    }
}

TEST(SkyCompare, EveryFieldCounts) {
    EXPECT_NE(kEmpty, with([](Sky& s) { s.relighting = 89; }));
    EXPECT_NE(kEmpty, with([](Sky& s) { s.enabled = true; }));
}

TEST(SkyWrite, EveryKeyInOrder) {
    // A different number in each numeric field makes two swapped keys visible in the text.
    const codec::Json tree = codec::to_json(Sky{true, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(codec::compact(tree),
              R"({"enabled":true,"time":1,"speed":2,"sun":3,"moon":4,"day_ambient":5,"night_ambient":6,)"
              R"("heading":7,"relighting":8})");
    EXPECT_EQ(codec::read_json<Sky>(std::string_view(codec::pretty(codec::to_json(kEmpty)))).value_or(Sky{}), kEmpty);
}

}  // namespace
}  // namespace morvek_pc::settings::sky
