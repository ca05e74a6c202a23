#include "core/ai/escalation.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "tests/support/python_json.h"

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
    const auto read = morvek_test::python_json_pairs({
        codec::to_json_text(Settings{}),
        codec::to_json_text(Settings{250, 1000}),
        codec::to_json_text(Encounters{300, true}),
    });
    if (read.empty()) GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(read[0], R"([["increment",0],["maximum",100]])");
    EXPECT_EQ(read[1], R"([["increment",250],["maximum",1000]])");
    EXPECT_EQ(read[2], R"([["detections",300],["ready",true]])");
}

}  // namespace
}  // namespace morvek_core::ai::escalation
