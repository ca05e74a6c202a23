#include "core/actor/sight.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/codec_json.h"

namespace morvek_core::actor::sight {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(SightRecords, StoredForms) {
    EXPECT_EQ(codec::to_json(Detection::Glimpse), codec::Json("Glimpse"));
    EXPECT_EQ(codec::encode(Detection::None), (Bytes{2}));
    EXPECT_EQ(codec::decode<Detection>(Bytes{4}).value(), Detection::Glimpse);
    EXPECT_EQ(codec::decode<Detection>(Bytes{5}).error(), "Unknown variant index 5");

    const Sight extremes{INT32_MIN, INT16_MAX};
    EXPECT_EQ(codec::encode(Sight{-1, 1}), (Bytes{1, 2}));
    EXPECT_EQ(codec::decode<Sight>(codec::encode(extremes)).value(), extremes);
    // An angle of 32768 does not fit 16 bits.
    EXPECT_EQ(codec::decode<Sight>(Bytes{0, 0x80, 0x80, 0x04}).error(), "Variable-length integer exceeds 16 bits");
    EXPECT_EQ(codec::decode<Sight>(Bytes{0x80}).error(), "Binary record ends early");
}

}  // namespace
}  // namespace morvek_core::actor::sight
