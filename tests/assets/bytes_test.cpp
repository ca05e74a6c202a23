/*
 * Pins down the byte readers and writers: the values they give in each byte order and the exact
 * text of each refusal. The checked readers take a buffer and an offset and return a value or an
 * error, while the load and store functions work on a bare pointer and know no length.
 */
#include "assets/bytes.h"

#include <gtest/gtest.h>

namespace morvek_assets {
namespace {

TEST(FieldReaders, BoundsMessages) {
    const Bytes four{1, 2, 3, 4};
    EXPECT_EQ(*u32_le(four, 0), 0x04030201u);
    EXPECT_EQ(*u32_be(four, 0), 0x01020304u);
    struct Case {
        std::string got;
        std::string want;
    };
    // Two below 2^64, so adding a length of 4 wraps round to 2. A check that compared the wrapped
    // sum with the length would let such a read through.
    const uint64_t top = UINT64_MAX - 1;
    const std::vector<Case> cases = {
        {u32_le(four, 1).error(), "Missing asset bytes 1+4, length 4"},
        {u32_be(four, 1).error(), "Missing asset bytes 1+4, length 4"},
        {u16_le(four, 3).error(), "Missing asset bytes 3+2, length 4"},
        {i16_le(four, 4).error(), "Missing asset bytes 4+2, length 4"},
        {short3(four, 0).error(), "Missing asset bytes 0+6, length 4"},
        {slice(four, 2, 3).error(), "Missing asset bytes 2+3, length 4"},
        {u32_le(four, top).error(), "Missing asset bytes 18446744073709551614+4, length 4"},
        {slice(four, 1, UINT64_MAX).error(), "Missing asset bytes 1+18446744073709551615, length 4"},
        {check_span(top, 4, 100).error(), "Read outside data: 18446744073709551614+4, length 100"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    // An empty range may start exactly at the end.
    EXPECT_TRUE(slice(four, 4, 0).ok());
    EXPECT_TRUE(check_span(4, 0, 4).ok());
}

TEST(FieldReaders, Values) {
    const Bytes b{0x00, 0x80, 0xFF, 0xFF, 0x01, 0x00};
    // Three signed little-endian values: the bytes 00 80 are 0x8000, which is -32768.
    auto s = *short3(b, 0);
    EXPECT_EQ(s[0], -32768);
    EXPECT_EQ(s[1], -1);
    EXPECT_EQ(s[2], 1);
    EXPECT_EQ(*i16_le(b, 0), -32768);
    EXPECT_EQ(*u16_le(b, 0), 0x8000);
}

TEST(FieldWriters, ByteOrderAndAppend) {
    uint8_t b[4] = {};
    store_u32_le(b, 0x11223344);
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{0x44, 0x33, 0x22, 0x11}));
    store_u32_be(b, 0x11223344);
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{0x11, 0x22, 0x33, 0x44}));
    store_u16_le(b, 0xA1B2);
    store_u16_be(b + 2, 0xA1B2);
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{0xB2, 0xA1, 0xA1, 0xB2}));
    EXPECT_EQ(load_u16_le(b), 0xA1B2);
    EXPECT_EQ(load_u16_be(b + 2), 0xA1B2);

    Bytes out = {9};
    append_u16_le(out, 0x0102);
    append_u32_le(out, 0x03040506);
    EXPECT_EQ(out, (Bytes{9, 0x02, 0x01, 0x06, 0x05, 0x04, 0x03}));
}

TEST(FieldReaders, Relative) {
    Bytes data(100, 0);
    // The second argument is a base, the third the position of a 32-bit offset added to it. Here
    // the target is 100, and at least one byte must exist there, so it is refused until the buffer
    // grows to 101.
    EXPECT_EQ(relative(data, 100, 0).error(), "Missing asset bytes 100+1, length 100");
    data.push_back(0);
    EXPECT_EQ(*relative(data, 100, 0), 100u);
    Bytes one{1, 0, 0, 0};
    // The stored offset is 1, and UINT64_MAX + 1 does not fit.
    EXPECT_EQ(relative(one, UINT64_MAX, 0).error(), "Asset offset overflow");
    EXPECT_EQ(relative(one, 0, 2).error(), "Missing asset bytes 2+4, length 4");
}

TEST(FieldReaders, Text) {
    EXPECT_EQ(*text(Bytes{'A', 'B', 0, 'C'}), "AB");
    EXPECT_EQ(*text(Bytes{'A', 'B', 'C'}), "ABC");
    EXPECT_EQ(*text(Bytes{}), "");
    EXPECT_EQ(text(Bytes{0xFF}).error(), "Invalid asset name: invalid utf-8 sequence of 1 bytes from index 0");
    // 0xE3 opens a three-byte character that is cut after two, while 0xFF can never start one;
    // hence the different messages.
    EXPECT_EQ(text(Bytes{'a', 0xE3, 0x81}).error(), "Invalid asset name: incomplete utf-8 byte sequence from index 1");
    // Bytes after the first zero are never looked at.
    EXPECT_EQ(*text(Bytes{' ', 'x', 0, 0xFF}), " x");
}

TEST(ReadAt, ReadChecksBeforeAllocating) {
    MemoryReadAt source(Bytes{1, 2, 3});
    EXPECT_EQ(*source.read(1, 2), (Bytes{2, 3}));
    EXPECT_TRUE(source.read(3, 0)->empty());
    EXPECT_EQ(source.read(4, 0).error(), "Read outside data: 4+0, length 3");
    // Room made before the check would be a request for nearly 2^64 bytes.
    EXPECT_EQ(source.read(0, UINT64_MAX).error(), "Read outside data: 0+18446744073709551615, length 3");
    uint8_t buf[2];
    // The length comes from the buffer: two bytes from offset 2, where only one is left.
    EXPECT_EQ(source.read_exact_at(2, buf).error(), "Read outside data: 2+2, length 3");
}

}  // namespace
}  // namespace morvek_assets
