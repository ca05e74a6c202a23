/*
 * Checks that each title menu choice keeps its label, its one-byte binary index and its JSON name
 * in both directions of the codec, and that the binary decoder refuses an index past the last
 * choice or an empty record.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "assets/bytes.h"
#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "core/morvek2/title.h"

namespace morvek_core::morvek2::title {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::Bytes;

TEST(Morvek2Title, ChoicesHaveTheirLabelsAndAreStoredAsTheirIndex) {
    struct Case {
        Choice choice;
        std::string_view label;
        uint8_t index;
        const char* json;
    };
    for (const Case& c : {Case{Choice::Campaign, "Campaign", 0, R"("Campaign")"},
                          Case{Choice::MissionEditor, "Mission editor", 1, R"("MissionEditor")"},
                          Case{Choice::PcSettings, "PC settings", 2, R"("PcSettings")"}}) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(label(c.choice), c.label);
        EXPECT_EQ(codec::encode(c.choice), Bytes{c.index});
        EXPECT_EQ(codec::decode<Choice>(Bytes{c.index}).value(), c.choice);
        const std::string json = codec::compact(codec::to_json(c.choice));
        EXPECT_EQ(json, c.json);
        EXPECT_EQ(codec::read_json<Choice>(std::string_view(json)).value(), c.choice);
    }
}

TEST(Morvek2Title, AnIndexBeyondTheMenuIsRefused) {
    EXPECT_EQ(codec::decode<Choice>(Bytes{3}).error(), "Unknown variant index 3");
    // The index is read as a variable-length number, seven bits per byte, low bits first. 0x80
    // contributes 0 and says another byte follows, 0x01 contributes 1 shifted left by 7, so the
    // error names 128 and not a raw byte.
    EXPECT_EQ(codec::decode<Choice>(Bytes{0x80, 0x01}).error(), "Unknown variant index 128");
    EXPECT_EQ(codec::decode<Choice>(Bytes{}).error(), "Binary record ends early");
}

}  // namespace
}  // namespace morvek_core::morvek2::title
