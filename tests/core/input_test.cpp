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

}  // namespace
}  // namespace morvek_core::input
