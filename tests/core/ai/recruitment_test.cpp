/*
 * Ties each recruitment value to both of its written forms: its name in JSON and a single index
 * byte in the binary codec.
 */
#include "core/ai/recruitment.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/codec_json.h"

namespace morvek_core::ai {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(Recruitment, WrittenByNameStoredByNumber) {
    const std::pair<Recruitment, const char*> all[] = {
        {Recruitment::Available, "Available"},
        {Recruitment::Called, "Called"},
        {Recruitment::Reinforcement, "Reinforcement"},
        {Recruitment::Requested, "Requested"},
    };
    // The loop index doubles as the expected byte, so the table's order is part of the check:
    // Requested sits at position 3 and must encode as 3.
    for (size_t i = 0; i < std::size(all); ++i) {
        const auto [value, name] = all[i];
        EXPECT_EQ(codec::to_json(value), codec::Json(name));
        EXPECT_EQ(codec::encode(value), (Bytes{uint8_t(i)}));
        EXPECT_EQ(codec::decode<Recruitment>(Bytes{uint8_t(i)}).value(), value);
    }
    // 4 is the first index past the table.
    EXPECT_EQ(codec::decode<Recruitment>(Bytes{4}).error(), "Unknown variant index 4");
}

}  // namespace
}  // namespace morvek_core::ai
