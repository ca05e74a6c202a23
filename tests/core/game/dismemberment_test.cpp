#include "core/game/dismemberment.h"

#include <gtest/gtest.h>

#include "assets/codec.h"

namespace morvek_core::game::dismemberment {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(DismembermentSettings, StoredForm) {
    EXPECT_EQ(codec::encode(Settings{}), (Bytes{0, 4, 4, 50, 50, 0, 4, 50, 50, 0, 4}));

    // Chances beyond 100 are clamped when applied, never refused on reading.
    const Settings s{true, 100, 0, 1, 2, true, 3, 65535, 5, true, HeadRest::Tumble};
    EXPECT_EQ(codec::encode(s), (Bytes{1, 100, 0, 1, 2, 1, 3, 0xFF, 0xFF, 0x03, 5, 1, 0}));
    EXPECT_EQ(codec::decode<Settings>(codec::encode(s)).value(), s);

    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    const Case refused[] = {
        {"head_rest 5", {0, 4, 4, 50, 50, 0, 4, 50, 50, 0, 5}, "Unknown variant index 5"},
        {"enabled 2", {2, 4, 4, 50, 50, 0, 4, 50, 50, 0, 4}, "Invalid bool byte 2"},
        {"execution_scene 2", {0, 4, 4, 50, 50, 0, 4, 50, 50, 2, 4}, "Invalid bool byte 2"},
        {"a chance of 65536", {0, 0x80, 0x80, 0x04, 4, 50, 50, 0, 4, 50, 50, 0, 4},
         "Variable-length integer exceeds 16 bits"},
        {"ends before head_rest", {0, 4, 4, 50, 50, 0, 4, 50, 50, 0}, "Binary record ends early"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codec::decode<Settings>(c.bytes).error(), c.message);
    }
}

TEST(DismembermentPart, StoredForm) {
    const Part p{6, uint64_t(300), {-1, 2, 0}, {1024, 0, -1}, true};
    const Bytes bytes = codec::encode(p);
    EXPECT_EQ(bytes, (Bytes{6, 1, 0xAC, 0x02, 1, 4, 0, 0x80, 0x10, 0, 1, 1}));
    EXPECT_EQ(codec::decode<Part>(bytes).value(), p);
    EXPECT_EQ(codec::encode(Part{}), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(codec::decode<Part>(Bytes{0, 2, 0, 0, 0, 0, 0, 0, 0}).error(), "Invalid option byte 2");
    EXPECT_EQ(codec::decode<Part>(Bytes{0, 0, 0, 0, 0, 0, 0, 0, 2}).error(), "Invalid bool byte 2");
}

TEST(DismembermentSettings, ValidateLowersTheSevenChances) {
    Settings s{true, 101, 200, 65535, 100, true, 300, 0, 1000, true, HeadRest::Left};
    s.validate();
    EXPECT_EQ(s, (Settings{true, 100, 100, 100, 100, true, 100, 0, 100, true, HeadRest::Left}));
}

}  // namespace
}  // namespace morvek_core::game::dismemberment
