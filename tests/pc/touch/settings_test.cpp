// The "touch" settings as read on their own: every member optional, the
// array form, and the reader's refusals. The percentages are not clamped
// when read (the overlay clamps them where it uses them).
#include "pc/touch/settings.h"

#include <gtest/gtest.h>

#include "tests/support/json_checks.h"

namespace morvek_pc::touch {
namespace {

TEST(TouchSettings, Reading) {
    morvek_test::expect_json_reads<Settings>({
        {"{}", Settings{}},
        {"[]", Settings{}},
        {R"(["Always"])", Settings{Visibility::Always, 100, 55, false}},
        {R"(["Hidden", 80, 30, true])", Settings{Visibility::Hidden, 80, 30, true}},
        {R"({"left_handed": true, "unknown": [1], "opacity": 5})", Settings{Visibility::Auto, 100, 5, true}},
        {R"({"size": 65535, "opacity": 0})", Settings{Visibility::Auto, 65535, 0, false}},
        {R"({"visibility": {"Always": null}})", Settings{Visibility::Always, 100, 55, false}},
    });
}

TEST(TouchSettings, Refusals) {
    morvek_test::expect_json_refused<Settings>({
        {R"(["Auto", 100, 55, false, 1])", "trailing characters at line 1 column 26"},
        {R"({"size": 90, "size": 100})", "duplicate field `size` at line 1 column 19"},
        {R"({"visibility": "Never"})",
         "unknown variant `Never`, expected one of `Auto`, `Always`, `Hidden` at line 1 column 22"},
        {R"({"size": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 11"},
        {R"({"opacity": 65536})", "invalid value: integer `65536`, expected u16 at line 1 column 17"},
        {R"({"left_handed": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 17"},
    });
}

}  // namespace
}  // namespace morvek_pc::touch
