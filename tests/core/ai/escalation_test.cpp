#include "core/ai/escalation.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "tests/support/json_checks.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace morvek_core::ai::escalation {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(Escalation, StoredForms) {
    EXPECT_EQ(codec::encode(Settings{25, 100}), (Bytes{25, 100}));
    EXPECT_EQ(codec::encode(Settings{}), (Bytes{0, 100}));
    EXPECT_EQ(codec::encode(Encounters{300, true}), (Bytes{0xAC, 0x02, 0x01}));
    EXPECT_EQ(codec::encode(Encounters{}), (Bytes{0, 1}));

    // The stored form keeps values beyond the limits that applying enforces.
    const Settings wide{1000, 65535};
    EXPECT_EQ(codec::decode<Settings>(codec::encode(wide)).value(), wide);
    const Encounters saturated{65535, false};
    EXPECT_EQ(codec::decode<Encounters>(codec::encode(saturated)).value(), saturated);
}

TEST(Escalation, StoredFormRefusals) {
    EXPECT_EQ(codec::decode<Encounters>(Bytes{0xAC, 0x02, 0x02}).error(), "Invalid bool byte 2");
    EXPECT_EQ(codec::decode<Encounters>(Bytes{0x80, 0x80, 0x04, 0x01}).error(),
              "Variable-length integer exceeds 16 bits");
    EXPECT_EQ(codec::decode<Settings>(Bytes{25}).error(), "Binary record ends early");
}

TEST(Escalation, ResetIsANewActorsRecord) {
    Encounters e{7, false};
    e.reset();
    EXPECT_EQ(e, (Encounters{0, true}));
}

TEST(Escalation, WritersEmitEveryKeyOnceInFieldOrder) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    const auto read = morvek_test::python_json_pairs({
        codec::to_json_text(Settings{}),
        codec::to_json_text(Settings{250, 1000}),
        codec::to_json_text(Encounters{300, true}),
    });
    EXPECT_EQ(read[0], R"([["increment",0],["maximum",100]])");
    EXPECT_EQ(read[1], R"([["increment",250],["maximum",1000]])");
    EXPECT_EQ(read[2], R"([["detections",300],["ready",true]])");
}

TEST(Escalation, JsonForm) {
    morvek_test::expect_json_reads<Settings>({
        {"{}", {0, 100}},
        {R"({"increment": 250, "maximum": 1000})", {250, 1000}},  // clamped only when applied
        {R"({"maximum": 0, "other": [{}]})", {0, 0}},
        {"[25]", {25, 100}},
        {"[25, 400]", {25, 400}},
    });
    morvek_test::expect_json_refused<Settings>({
        {R"({"increment": 1, "increment": 1})", "duplicate field `increment` at line 1 column 28"},
        {R"({"maximum": 65536})", "invalid value: integer `65536`, expected u16 at line 1 column 17"},
        {"[1, 2, 3]", "trailing characters at line 1 column 8"},
        {R"("x")", "invalid type: string \"x\", expected struct Settings at line 1 column 3"},
    });
}

TEST(Escalation, ValidateLowersToTheLimits) {
    Settings s{150, 500};
    s.validate();
    EXPECT_EQ(s, (Settings{100, 400}));
    Settings kept{100, 0};
    kept.validate();
    EXPECT_EQ(kept, (Settings{100, 0}));
}

}  // namespace
}  // namespace morvek_core::ai::escalation
