/*
 * Pins the vertex's binary record and its flag bits, which saved bytes depend on. A record is 48
 * bytes of little-endian floats with four varints in the middle: page, palette, flags and
 * material. Encoding is checked byte by byte, then decoding is fed overlong, oversized and
 * truncated input. Lists put a varint count in front, and shared lists must write the same bytes
 * as plain ones.
 */
#include "pc/render_mesh/vertex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "assets/codec.h"
#include "tests/support/capture.h"

namespace {

namespace codec = morvek_assets::codec;
namespace rm = morvek_pc::render_mesh;
using ::testing::HasSubstr;

// A new flag belongs here and in the mask of the bit test below, which otherwise does not see it.
constexpr std::array<uint32_t, 28> kFlags{
    rm::TEXTURED, rm::SCREEN,   rm::TRANSLUCENT, rm::SCREEN_WIDE,  rm::DOUBLE_SIDED, rm::FOG,       rm::DEBUG,
    rm::XRAY,     rm::UI,       rm::EMITTER,     rm::SCENERY,      rm::ALPHA,        rm::STAIN,     rm::SKY,
    rm::SOFT,     rm::WATER,    rm::WATERFALL,   rm::FOLIAGE,      rm::FLUTTER,      rm::FOOTPRINT, rm::WET_CONTACT,
    rm::UNLIT,    rm::BLOOD_HD, rm::SNOW,        rm::WEAPON_METAL, rm::WEAPON_COAT,  rm::BAKED_FOG, rm::BLEND_ALL};

// The values force different varint lengths: page takes 5 bytes, palette 3 and material 1. With
// one byte of flags the record has 48 + 5 + 3 + 1 + 1 = 58 bytes.
rm::Vertex sample(uint32_t flags) {
    rm::Vertex v;
    v.position = {-128.0f, 64.5f, 3.0f};
    v.color = {1.0f, 0.5f, 0.25f};
    v.uv = {255.0f, 0.0f};
    v.page = 0x12345678;
    v.palette = 0x7FC0;
    v.flags = flags;
    v.material = 3;
    v.normal = {0.0f, -1.0f, 0.0f};
    v.opacity = 0.75f;
    return v;
}

TEST(Vertex, FlagsLeaveBits15And22Unassigned) {
    uint32_t all = 0;
    for (const uint32_t flag : kFlags) {
        // Subtracting 1 and masking clears the lowest set bit, so anything left means a second
        // bit.
        EXPECT_EQ(flag & (flag - 1), 0u) << "one bit each";
        EXPECT_EQ(all & flag, 0u) << "no bit twice";
        all |= flag;
    }
    // Thirty low bits less two leaves 28, one for each entry of the list.
    EXPECT_EQ(all, 0x3FFFFFFFu & ~(1u << 15) & ~(1u << 22));
}

TEST(Vertex, RecordIsFiftyTwoToSixtyEightBytes) {
    struct Case {
        const char* name;
        uint32_t page, palette, flags, material;
        size_t size;
    };
    // A varint holds 7 bits a byte, so 127 fits in one and 128 needs two. Four varints of 1 to 5
    // bytes on top of 48 give 52 to 68.
    for (const auto& c : {Case{"all below 128", 0, 127, 5, 0, 52}, Case{"one of two bytes", 128, 0, 0, 0, 53},
                          Case{"all at 0xFFFFFFFF", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 68}}) {
        rm::Vertex v;
        v.page = c.page;
        v.palette = c.palette;
        v.flags = c.flags;
        v.material = c.material;
        EXPECT_EQ(codec::encode(v).size(), c.size) << c.name;
    }
}

TEST(Vertex, RecordLayout) {
    rm::Vertex v;
    v.position = {1.0f, 0.0f, 0.0f};
    v.page = 300;
    v.flags = rm::TEXTURED;
    v.opacity = 1.0f;
    const auto bytes = codec::encode(v);
    std::vector<uint8_t> expected{0x00, 0x00, 0x80, 0x3F};            // position.x 1.0, little-endian
    expected.resize(32, 0);                                           // the rest of position, colour and uv
    // 300 is 2 * 128 + 44: the low part 44 is written first with the continuation bit, as 0xAC,
    // then 0x02.
    expected.insert(expected.end(), {0xAC, 0x02, 0x00, 0x01, 0x00});  // page 300, palette, flags, material
    expected.resize(expected.size() + 12, 0);                         // normal
    expected.insert(expected.end(), {0x00, 0x00, 0x80, 0x3F});        // opacity 1.0
    EXPECT_EQ(bytes, expected);
}

TEST(Vertex, ReaderRefusesBadRecords) {
    const auto good = codec::encode(sample(rm::FOG));
    ASSERT_EQ(good.size(), 58u);
    // The flags varint sits after 32 float bytes, page (5 bytes) and palette (3).
    constexpr size_t kFlagsAt = 32 + 5 + 3;
    // Replaces the single flags byte of the good record, hence the + 1, and leaves all other
    // fields as they were.
    auto with_flags = [&](std::vector<uint8_t> varint) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + kFlagsAt);
        bytes.insert(bytes.end(), varint.begin(), varint.end());
        bytes.insert(bytes.end(), good.begin() + kFlagsAt + 1, good.end());
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;  // nullptr: accepted
    };
    // Four bytes carry 28 bits, so the fifth may add only 4: 0x0F fills the 32 bits and 0x10 would
    // set bit 32. The six-byte form is refused for its length although its value is 0. The
    // truncated record lacks the last byte of the opacity.
    const std::vector<Case> cases{
        {"five-byte flags ending in 15", with_flags({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), nullptr},
        {"five-byte flags ending in 16", with_flags({0xFF, 0xFF, 0xFF, 0xFF, 0x10}), "exceeds 32 bits"},
        {"six-byte flags", with_flags({0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), "longer than 5 bytes"},
        {"truncated", {good.begin(), good.end() - 1}, "ends early"},
    };
    for (const auto& c : cases) {
        auto decoded = codec::decode<rm::Vertex>(c.bytes);
        if (!c.error) {
            ASSERT_TRUE(decoded) << c.name << ": " << decoded.error();
            EXPECT_EQ(decoded->flags, 0xFFFFFFFFu) << c.name;
        } else {
            EXPECT_THAT(decoded.error(), HasSubstr(c.error)) << c.name;
        }
    }
}

TEST(Vertex, ListCountIsCheckedAgainstTheBytesLeft) {
    // A saved state claiming 2^32 vertices with 100 bytes behind the count.
    codec::Writer crafted;
    crafted.varint(uint64_t(1) << 32);
    crafted.raw(std::vector<uint8_t>(100, 0));
    // The count must be refused before it is used to size the list, since 2^32 records would ask
    // for far more memory than the input justifies.
    EXPECT_EQ(codec::decode<std::vector<rm::Vertex>>(crafted.bytes).error(), "Binary record ends early");
    // Two records need at least 104 bytes; two smallest records fit exactly.
    const std::vector<rm::Vertex> two{sample(0), sample(rm::TEXTURED)};
    codec::Writer small;
    small.varint(2);
    for (auto v : two) {
        // With these at 0 and flags below 128, every varint takes one byte and the record shrinks
        // to its minimum of 52.
        v.page = v.palette = v.material = 0;
        codec::write(small, v);
    }
    ASSERT_EQ(small.bytes.size(), 1 + 104u);
    EXPECT_TRUE(codec::decode<std::vector<rm::Vertex>>(small.bytes));
    // Counts below 128 are a single byte, so the count can be changed in place. Three records need
    // at least 156 bytes and only 104 follow.
    small.bytes[0] = 3;
    EXPECT_EQ(codec::decode<std::vector<rm::Vertex>>(small.bytes).error(), "Binary record ends early");
}

TEST(Vertex, SharedListsRoundTripThroughCaptures) {
    std::vector<rm::Vertex> list;
    uint32_t all = 0;
    for (const uint32_t flag : kFlags) {
        list.push_back(sample(flag));
        all |= flag;
    }
    // Adds a vertex with all flags at once and the largest material, so long varints go through
    // the round trip too.
    list.push_back(sample(all));
    list.back().material = 0xFFFFFFFF;
    const rm::SharedVertices shared = std::make_shared<const std::vector<rm::Vertex>>(list);

    morvek_test::FlatCapture capture;
    ASSERT_TRUE(capture.shared_arc(shared));
    EXPECT_THAT(capture.log(), ::testing::ElementsAre("shared_arc"));
    // Sharing leaves no trace in the bytes: a capture can be read back as either a plain or a
    // shared list.
    EXPECT_EQ(capture.bytes(), codec::encode(list));
    auto restored = codec::decode<rm::SharedVertices>(capture.bytes());
    ASSERT_TRUE(restored) << restored.error();
    // The first star unwraps the decode result, the second the shared pointer, so contents are
    // compared and not addresses.
    EXPECT_EQ(**restored, list);
}

}  // namespace
