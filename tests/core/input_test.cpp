#include "core/input.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/codec_json.h"

namespace morvek_core::input {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(CircleAction, StoredAsIndexWrittenAsName) {
    EXPECT_EQ(codec::encode(CircleAction::Guard), (Bytes{2}));
    EXPECT_EQ(codec::decode<CircleAction>(Bytes{1}).value(), CircleAction::Crouch);
    EXPECT_EQ(codec::decode<CircleAction>(Bytes{3}).error(), "Unknown variant index 3");
    EXPECT_EQ(codec::to_json(CircleAction::Moveset), codec::Json("Moveset"));
}

TEST(Pad, ZeroedAndStoredInOrder) {
    EXPECT_EQ(codec::encode(Pad{}), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const Pad p{0x8000, 0x0001, 0x8000, -2, {0x8000, 0, 0x0020, 1}, 0x0020'0003};
    const Bytes bytes = codec::encode(p);
    EXPECT_EQ(bytes, (Bytes{0x80, 0x80, 0x02, 1, 0x80, 0x80, 0x02, 3, 0x80, 0x80, 0x02, 0, 0x20, 1, 0x83, 0x80, 0x80, 0x01}));
    EXPECT_EQ(codec::decode<Pad>(bytes).value(), p);
}

}  // namespace
}  // namespace morvek_core::input
