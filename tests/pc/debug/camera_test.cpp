#include "pc/debug/camera.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::debug::camera {
namespace {

namespace codec = morvek_assets::codec;

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char digits[3];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        out += digits;
    }
    return out;
}

// Six little-endian singles in field order, as python3's struct module
// packs them.
TEST(CameraStoredForm, SixLittleEndianFloatsInFieldOrder) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    const Camera camera{{1.5f, -2250.25f, 320000.0f}, 0.75f, -1.56f, 62.6f};
    const auto packed = morvek_test::run(
        {"python3", "-c",
         "import struct, sys; sys.stdout.write(struct.pack('<6f', 1.5, -2250.25, 320000.0, 0.75, -1.56, "
         "62.6).hex())"});
    ASSERT_EQ(packed.status, 0) << packed.err;
    const std::vector<uint8_t> bytes = codec::encode(camera);
    EXPECT_EQ(bytes.size(), 24u);
    EXPECT_EQ(hex(bytes), packed.out);

    const auto back = codec::decode<Camera>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, camera);
}

TEST(CameraStoredForm, AnOptionalCameraIsPrefixedWithItsPresence) {
    EXPECT_EQ(codec::encode(std::optional<Camera>{}), std::vector<uint8_t>{0});
    const Camera camera{{0, 0, 0}, 0, 0, 44.0f};
    std::vector<uint8_t> want{1};
    const std::vector<uint8_t> bare = codec::encode(camera);
    want.insert(want.end(), bare.begin(), bare.end());
    EXPECT_EQ(codec::encode(std::optional<Camera>{camera}), want);
    EXPECT_EQ(want.size(), 25u);
}

TEST(SubjectStoredForm, IndexThenSerialAsVarints) {
    struct Case {
        const char* name;
        Subject subject;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"index 200", {200, 0}, {0xC8, 0x01, 0x00}},
        {"300 and the largest serial",
         {300, UINT64_MAX},
         {0xAC, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codec::encode(c.subject), c.bytes);
        const auto back = codec::decode<Subject>(c.bytes);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, c.subject);
    }
    std::vector<uint8_t> present{1, 0xC8, 0x01, 0x05};
    EXPECT_EQ(codec::encode(std::optional<Subject>{Subject{200, 5}}), present);
    EXPECT_EQ(codec::encode(std::optional<Subject>{}), std::vector<uint8_t>{0});
}

}  // namespace
}  // namespace morvek_pc::debug::camera
