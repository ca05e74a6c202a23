#include "core/roster/reinforcement.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "tests/support/python_json.h"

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
    EXPECT_EQ(codec::decode<ReinforcementCall>(Bytes{0x80, 0x80, 0x04, 0, 0}).error(),
              "Variable-length integer exceeds 16 bits");
}

TEST(ReinforcementCall, WriterEmitsEveryKeyOnceInFieldOrder) {
    const auto read = morvek_test::python_json_pairs({codec::to_json_text(ReinforcementCall{}),
                                                      codec::to_json_text(ReinforcementCall{0, true, true})});
    if (read.empty()) GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(read[0], R"([["count",1],["random",false],["witnessed_kills",false]])");
    EXPECT_EQ(read[1], R"([["count",0],["random",true],["witnessed_kills",true]])");
}

}  // namespace
}  // namespace morvek_core::roster
