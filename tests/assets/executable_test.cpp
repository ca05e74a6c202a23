/*
 * Checks how an executable image is opened, how its load addresses map to file bytes, and how
 * strings and math tables are read from it. Executable::create needs the magic and the load
 * address from the header; later lookups subtract that base and add the 2048-byte header to find a
 * file offset. Most tests build a small image with ExeBuilder, while the header tests write raw
 * bytes so that they can stop short. The math table tests compare against one synthetic set, first
 * through an image and then through the codec.
 */
#include "assets/executable.h"

#include <gtest/gtest.h>

#include "assets/codec_json.h"
#include "tests/support/exe_builder.h"
#include "tests/support/json_round_trip.h"
#include "tests/support/math_tables.h"

namespace morvek_assets::executable {
namespace {

using morvek_test::ExeBuilder;

// Copies no more than `size` bytes of the magic, so a size below 8 gives a shortened magic instead
// of writing past the buffer. The rest stays zero.
Bytes header_only(std::string_view magic, size_t size) {
    Bytes b(size, 0);
    std::copy(magic.begin(), magic.begin() + std::min(magic.size(), size), b.begin());
    return b;
}

TEST(Executable, RefusesBadHeaders) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    // The cases follow the order of the checks: 8 bytes must be present, then the magic must match
    // exactly, then the 4 bytes at offset 24 must exist. The 27-byte file has a good magic and is
    // one byte short of the load address.
    const Case cases[] = {
        {"empty", {}, "Missing asset bytes 0+8, length 0"},
        {"under 8 bytes", header_only("PS-X EX", 7), "Missing asset bytes 0+8, length 7"},
        {"wrong magic", header_only("PS-X EXF", 2048), "Invalid PS-X EXE header"},
        {"lower-case magic", header_only("ps-x exe", 2048), "Invalid PS-X EXE header"},
        {"no load address", header_only("PS-X EXE", 27), "Missing asset bytes 24+4, length 27"},
    };
    for (const auto& c : cases) {
        auto exe = Executable::create(c.bytes);
        ASSERT_FALSE(exe.ok()) << c.name;
        EXPECT_EQ(exe.error(), c.message) << c.name;
    }
}

TEST(Executable, HeaderOfTwentyEightBytesIsEnough) {
    Bytes b = header_only("PS-X EXE", 28);
    // The load address is little-endian, so the bytes 00 00 01 80 read as 0x80010000. Nothing
    // beyond it is needed to open a file, not even the rest of the 2048-byte header.
    b[24] = 0x00, b[25] = 0x00, b[26] = 0x01, b[27] = 0x80;
    auto exe = Executable::create(b);
    ASSERT_TRUE(exe.ok()) << exe.error();
    EXPECT_EQ(exe->base(), 0x80010000u);
    EXPECT_EQ(exe->contents().size(), 28u);
}

TEST(Executable, BuilderWritesAConsistentHeader) {
    // The byte lands at segment offset 0x800, making the segment 2049 bytes long, which is rounded
    // up to two sectors of 2048.
    const Bytes b = ExeBuilder(0x80020000).poke_u8(0x80020800, 0xAB).build();
    ASSERT_EQ(b.size(), 2048u + 4096u);  // the segment is whole sectors
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "PS-X EXE");
    EXPECT_EQ(load_u32_le(&b[0x10]), 0x80020000u);  // entry point
    EXPECT_EQ(load_u32_le(&b[0x18]), 0x80020000u);  // load address
    EXPECT_EQ(load_u32_le(&b[0x1C]), 4096u);        // text size
    EXPECT_EQ(load_u32_le(&b[0x30]), 0x801FFFF0u);  // stack
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[0x4C])), "Sony Computer Entertainment Inc. for Japan area");
    EXPECT_EQ(b[2048 + 0x800], 0xAB);
}

TEST(Executable, AddressesMapPastTheHeader) {
    // The byte at 0x800107FF is the last of the first sector, so no padding is added and the file
    // is exactly 4096 bytes. The limits below depend on that size.
    const Bytes b = ExeBuilder(0x80010000).poke_u8(0x80010000, 1).poke_u8(0x80010001, 2).poke_u8(0x800107FF, 9).build();
    auto exe = Executable::create(b).value();

    auto first = exe.bytes(0x80010000, 2);
    ASSERT_TRUE(first.ok()) << first.error();
    // Comparing pointers shows that the returned span is a view into the caller's buffer and not a
    // copy, so `b` must outlive both the Executable and its spans.
    EXPECT_EQ(first->data(), b.data() + 2048);
    EXPECT_EQ((*first)[0], 1);
    EXPECT_EQ(exe.bytes(0x80010001, 1).value().data(), b.data() + 2049);

    // A span ending exactly at the end of the file is whole; one byte more is not.
    auto last = exe.bytes(0x800107FF, 1);
    ASSERT_TRUE(last.ok()) << last.error();
    EXPECT_EQ((*last)[0], 9);
    EXPECT_EQ(exe.bytes(0x80010000, 2048).value().size(), 2048u);
    EXPECT_EQ(exe.bytes(0x80010000, 2049).error(), "Missing asset bytes 2048+2049, length 4096");
    EXPECT_EQ(exe.bytes(0x80010800, 0).value().size(), 0u);
    EXPECT_EQ(exe.bytes(0x80010800, 1).error(), "Missing asset bytes 4096+1, length 4096");

    EXPECT_EQ(exe.bytes(0x8000FFFF, 1).error(), "EXE address before base");
    // The base check comes first and applies even to an empty span, whereas an empty span at the
    // very end of the file is accepted above.
    EXPECT_EQ(exe.bytes(0, 0).error(), "EXE address before base");
    // Far addresses and huge lengths are messages, not wrap-around.
    EXPECT_EQ(exe.bytes(0xFFFFFFFF, 4).error(), "Missing asset bytes 2147420159+4, length 4096");
    // The sum 2048 + UINT64_MAX would wrap to 2047 and look like an end inside the file, so the
    // range test cannot rest on a plain addition.
    EXPECT_EQ(exe.bytes(0x80010000, UINT64_MAX).error(), "Missing asset bytes 2048+18446744073709551615, length 4096");
}

TEST(Executable, OffsetsNameAByteOfTheFile) {
    const Bytes b = ExeBuilder(0x80010000).poke_u8(0x800107FF, 9).build();
    auto exe = Executable::create(b).value();
    EXPECT_EQ(exe.offset(0x80010000).value(), 2048u);
    EXPECT_EQ(exe.offset(0x800107FF).value(), 4095u);
    // An offset has to name an existing byte, so the end of the file is refused here even though
    // bytes() accepts it with length 0 and string() reads it as empty text.
    EXPECT_EQ(exe.offset(0x80010800).error(), "EXE address outside file");
    EXPECT_EQ(exe.offset(0xFFFFFFFF).error(), "EXE address outside file");
    EXPECT_EQ(exe.offset(0x8000FFFF).error(), "EXE address before base");
}

TEST(Executable, Strings) {
    ExeBuilder builder(0x80010000);
    builder.poke_text(0x80010010, "STAGE01").poke_text(0x80010020, "").extend_to(0x80011000);
    const uint8_t bad[] = {'A', 0xFF, 0};
    builder.poke(0x80010030, bad);
    const uint8_t unterminated[] = {'E', 'N', 'D'};
    // The image ends at 0x80011000, a whole number of sectors, so these three letters are its last
    // bytes and no padding zero follows to end the text.
    builder.poke(0x80010FFD, unterminated);
    const Bytes b = builder.build();
    auto exe = Executable::create(b).value();

    EXPECT_EQ(exe.string(0x80010010).value(), "STAGE01");
    // A string may start anywhere: three bytes into "STAGE01" the text reads "GE01".
    EXPECT_EQ(exe.string(0x80010013).value(), "GE01");
    EXPECT_EQ(exe.string(0x80010020).value(), "");
    // Text running to the end of the file stops there.
    EXPECT_EQ(exe.string(0x80010FFD).value(), "END");
    // The very end of the file is in range: an empty text.
    EXPECT_EQ(exe.string(0x80011000).value(), "");
    EXPECT_EQ(exe.string(0x80011001).error(), "EXE string outside file");
    EXPECT_EQ(exe.string(0x8000FFFF).error(), "EXE string before base");
    auto invalid = exe.string(0x80010030);
    ASSERT_FALSE(invalid.ok());
    // The byte 0xFF cannot occur in valid UTF-8. Only a part of the message is compared, so its
    // exact wording is left open.
    EXPECT_NE(invalid.error().find("utf-8"), std::string::npos) << invalid.error();
}

Bytes exe_with_tables(uint32_t load = 0x80010000) {
    ExeBuilder builder(load);
    morvek_test::plant_math_tables(builder, morvek_test::synthetic_math_tables());
    return builder.build();
}

TEST(MathTablesRead, ReadsEveryTableAtItsAddress) {
    const Bytes b = exe_with_tables();
    auto tables = Executable::create(b).value().math_tables();
    ASSERT_TRUE(tables.ok()) << tables.error();
    EXPECT_EQ(*tables, morvek_test::synthetic_math_tables());

    EXPECT_EQ(tables->sin_cos.size(), 4096u);
    EXPECT_EQ(tables->arctangent.size(), 1025u);
    EXPECT_EQ(tables->square_root.size(), 512u);
    EXPECT_EQ(tables->inverse_square_root.size(), 512u);
    // Pairs hold sine then cosine, with 4096 standing for 1 and 4096 steps to a full turn. Entry
    // 1024 is a quarter turn, and arctangent entry 1024 gives 512, an eighth of a turn.
    EXPECT_EQ(tables->sin_cos[0], (std::array<int16_t, 2>{0, 4096}));
    EXPECT_EQ(tables->sin_cos[1024], (std::array<int16_t, 2>{4096, 0}));
    EXPECT_EQ(tables->arctangent[1024], 512);
    EXPECT_EQ(tables->square_root[320], 4096);  // mantissa 64
    EXPECT_EQ(tables->inverse_square_root[320], 4096);
    // The motion basis starts on the interval's start key and ends on its end key.
    EXPECT_EQ(tables->motion_basis[0], (std::array<int16_t, 4>{4096, 0, 0, 0}));
    EXPECT_EQ(tables->motion_basis[32], (std::array<int16_t, 4>{0, 4096, 0, 0}));
}

TEST(MathTablesRead, SquareRootGapIsZeroWhateverTheFileHolds) {
    ExeBuilder builder(0x80010000);
    // The planting must come before the fill, since the planted inverse table overlaps the gap and
    // would overwrite those bytes. The gap is entries 192 to 319: 128 values of 2 bytes, hence the
    // 256 bytes written.
    morvek_test::plant_math_tables(builder, morvek_test::synthetic_math_tables());
    // Fill the gap between the two stored pieces with non-zero bytes.
    builder.poke(0x80090798, std::vector<uint8_t>(256, 0x5A));
    const Bytes b = builder.build();
    auto tables = Executable::create(b).value().math_tables().value();
    for (size_t i = 192; i < 320; ++i) ASSERT_EQ(tables.square_root[i], 0) << i;
    // The inverse window is read independently and sees those bytes.
    EXPECT_EQ(tables.inverse_square_root[0], 0x5A5A);
    EXPECT_EQ(tables.inverse_square_root[117], 0x5A5A);
    // The pieces around the gap are the stored words.
    EXPECT_EQ(tables.square_root[191], morvek_test::synthetic_math_tables().square_root[191]);
    EXPECT_EQ(tables.square_root[320], morvek_test::synthetic_math_tables().square_root[320]);
}

TEST(MathTablesRead, FirstFailureInReadingOrderIsReported) {
    const Bytes full = exe_with_tables();
    struct Case {
        const char* name;
        uint32_t base;
        size_t keep;  // bytes of the file kept
        std::string message;
    };
    // The sine table takes 4096 pairs of 4 bytes, 16384 in all, and the arctangent table follows
    // it directly at offset 546504 with 1025 values in 2050 bytes. The first two cases each keep
    // one byte too few for the table they name.
    const size_t sin_cos_offset = 0x80090EC8 - 0x80010000 + 2048;
    const size_t atan_offset = 0x80094EC8 - 0x80010000 + 2048;
    const Case cases[] = {
        {"no sine table", 0x80010000, sin_cos_offset + 16383,
         "Missing asset bytes 530120+16384, length 546503"},
        {"arctangent cut short", 0x80010000, atan_offset + 2049,
         "Missing asset bytes 546504+2050, length 548553"},
        {"base above every table", 0x80095000, full.size(), "EXE address before base"},
        // The square-root window is read before the motion basis and the
        // arctangent: a base between them fails on the basis first.
        {"base between the basis and the roots", 0x80090000, atan_offset, "EXE address before base"},
    };
    for (const auto& c : cases) {
        Bytes b(full.begin(), full.begin() + std::min(c.keep, full.size()));
        // Overwrites the little-endian load address at offset 24, so 0x80095000 is stored as 00 50
        // 09 80. The table bytes stay where they are; only the mapping from addresses to them
        // changes.
        for (int i = 0; i < 4; ++i) b[24 + i] = uint8_t(c.base >> (8 * i));
        auto tables = Executable::create(b).value().math_tables();
        ASSERT_FALSE(tables.ok()) << c.name;
        EXPECT_EQ(tables.error(), c.message) << c.name;
    }
}

TEST(MathTablesCodec, RoundTripsAndRefusesWrongSizes) {
    const MathTables& t = morvek_test::synthetic_math_tables();
    const Bytes bytes = codec::encode(t);
    auto back = codec::decode<MathTables>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, t);
    auto json = morvek_test::json_round_trip(t);
    ASSERT_TRUE(json.ok()) << json.error();
    EXPECT_EQ(*json, t);

    // Encoding accepts a table of any length, and the size is checked on decoding. That is why
    // these records can be encoded at all and the error appears on the way back.
    MathTables short_atan = t;
    short_atan.arctangent.pop_back();
    EXPECT_EQ(codec::decode<MathTables>(codec::encode(short_atan)).error(),
              "Math table arctangent has 1024 entries, expected 1025");
    MathTables long_sin = t;
    long_sin.sin_cos.push_back({0, 0});
    EXPECT_EQ(codec::decode<MathTables>(codec::encode(long_sin)).error(),
              "Math table sin_cos has 4097 entries, expected 4096");
    MathTables no_inverse = t;
    no_inverse.inverse_square_root.clear();
    // Checked once the whole record is read: the position is its end.
    const std::string text = codec::compact(codec::to_json(no_inverse));
    EXPECT_EQ(codec::read_json<MathTables>(text).error(),
              "Math table inverse_square_root has 0 entries, expected 512 at line 1 column " +
                  std::to_string(text.size()));
}

}  // namespace
}  // namespace morvek_assets::executable
