/*
 * Fixes the binary and JSON forms of ReinforcementCall, including which malformed inputs are
 * refused and with what message.
 */
#include "core/roster/reinforcement.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "tests/support/json_checks.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace morvek_core::roster {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(ReinforcementCall, StoredForm) {
    EXPECT_EQ(codec::encode(ReinforcementCall{}), (Bytes{1, 0, 0}));
    const ReinforcementCall c{300, true, false};
    EXPECT_EQ(codec::encode(c), (Bytes{0xAC, 0x02, 1, 0}));
    EXPECT_EQ(codec::decode<ReinforcementCall>(codec::encode(c)).value(), c);
    EXPECT_EQ(codec::decode<ReinforcementCall>(Bytes{1, 0, 2}).error(), "Invalid bool byte 2");
    // The first three bytes carry 4 << 14 = 65536, one more than the 16-bit count can hold.
    EXPECT_EQ(codec::decode<ReinforcementCall>(Bytes{0x80, 0x80, 0x04, 0, 0}).error(),
              "Variable-length integer exceeds 16 bits");
}

TEST(ReinforcementCall, WriterEmitsEveryKeyOnceInFieldOrder) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    // Python hands the keys back as a list of pairs, so a repeated key or a changed order shows up
    // here, where a parsed object would hide it.
    const auto read = morvek_test::python_json_pairs({codec::to_json_text(ReinforcementCall{}),
                                                      codec::to_json_text(ReinforcementCall{0, true, true})});
    EXPECT_EQ(read[0], R"([["count",1],["random",false],["witnessed_kills",false]])");
    EXPECT_EQ(read[1], R"([["count",0],["random",true],["witnessed_kills",true]])");
}

TEST(ReinforcementCall, JsonForm) {
    // Absent keys and absent trailing array items take the defaults, count 1 and both flags false.
    // An unknown key such as keep_enemies_active is passed over.
    morvek_test::expect_json_reads<ReinforcementCall>({
        {"{}", {1, false, false}},
        {R"({"count": 0})", {0, false, false}},
        {R"({"witnessed_kills": true, "keep_enemies_active": true})", {1, false, true}},
        {"[5, true]", {5, true, false}},
        {"[32, false, true]", {32, false, true}},
    });
    // For a bad value the column is that of its last character: 15 is the final digit of 70000. A
    // duplicate is reported at the closing quote of the second key, column 20, and a surplus array
    // item at its first character, column 19.
    morvek_test::expect_json_refused<ReinforcementCall>({
        {"[1, false, false, true]", "trailing characters at line 1 column 19"},
        {"true", "invalid type: boolean `true`, expected struct ReinforcementCall at line 1 column 4"},
        {R"({"count": 70000})", "invalid value: integer `70000`, expected u16 at line 1 column 15"},
        {R"({"random": null})", "invalid type: null, expected a boolean at line 1 column 15"},
        {R"({"count": 1, "count": 2})", "duplicate field `count` at line 1 column 20"},
    });
}

}  // namespace
}  // namespace morvek_core::roster
