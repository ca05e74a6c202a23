/*
 * Plants camera tables with known values in a built executable, loads them back and compares.
 * TablePlanter writes the whole set, poke_i16s then overwrites chosen addresses, and offset()
 * turns an address into a file position for the tests that cut the file short. The last test
 * checks the binary and JSON forms.
 */
#include "assets/camera/tables.h"

#include <gtest/gtest.h>

#include "assets/codec_json.h"
#include "assets/executable.h"
#include "tests/support/exe_builder.h"
#include "tests/support/json_round_trip.h"
#include "tests/support/rule_tables.h"

namespace morvek_assets::camera {
namespace {

using morvek_test::ExeBuilder;
using morvek_test::TablePlanter;

// Every component distinct, so a vector read from the wrong place shows.
CameraTables sample() {
    CameraTables t;
    int16_t next = 1;
    const auto fill = [&](OffsetSet& set) {
        for (auto& v : set)
            for (auto& c : v) {
                // Odd numbers become -3n and even ones 5n, so 1, 2, 3 give -3, 10, -9. The 192
                // components reach 960 at most, well inside int16_t.
                c = static_cast<int16_t>(next % 2 ? -3 * next : 5 * next);
                ++next;
            }
    };
    fill(t.base_offsets);
    for (auto& set : t.random_offsets) fill(set);
    for (auto& set : t.mode_offsets) fill(set);
    fill(t.points);
    for (auto& v : t.initial_a) v = next++;
    for (auto& v : t.initial_b) v = static_cast<int16_t>(-next++);
    return t;
}

// An error from either step comes back unchanged, so the tests can compare its text directly.
Result<CameraTables> load(const Bytes& file) {
    auto exe = executable::Executable::create(file);
    if (!exe.ok()) return std::move(exe).take_error();
    return CameraTables::load(*exe);
}

TEST(CameraTables, ReturnsThePlantedTablesWhateverThePaddingHolds) {
    for (uint16_t pad : {uint16_t(0), uint16_t(0xFFFF), uint16_t(0x1234)}) {
        ExeBuilder b;
        TablePlanter(b).camera(sample(), pad);
        auto tables = load(b.build());
        ASSERT_TRUE(tables.ok()) << tables.error();
        EXPECT_EQ(*tables, sample()) << pad;
    }
}

TEST(CameraTables, ModeSetsAndPointsComeFromTheirOwnAddresses) {
    ExeBuilder b;
    // All tables start as zero, so a poked value that turned up in a neighbouring set would show.
    TablePlanter(b).camera(CameraTables{});
    // The fourth value is padding: each vector takes three values and an unused one, eight bytes
    // in all.
    const int16_t last_mode[] = {11, 12, 13, 0x7777, 21, 22, 23};
    b.poke_i16s(0x80011B84, last_mode);
    b.poke_i16s(0x80097A28, std::array<int16_t, 3>{-5, -6, -7});
    b.poke_i16s(0x80097A02, std::array<int16_t, 1>{99});  // between the points: never read
    auto tables = load(b.build());
    ASSERT_TRUE(tables.ok()) << tables.error();
    EXPECT_EQ(tables->mode_offsets[9][0], (Vector{11, 12, 13}));
    EXPECT_EQ(tables->mode_offsets[9][1], (Vector{21, 22, 23}));
    EXPECT_EQ(tables->mode_offsets[8], OffsetSet{});
    EXPECT_EQ(tables->points[2], (Vector{-5, -6, -7}));
    EXPECT_EQ(tables->points[1], Vector{});
}

// The loaded data follows a 2048-byte header in the file. An address below the load address would
// wrap round.
size_t offset(uint32_t address) { return address - ExeBuilder::kDefaultLoad + 2048; }

Bytes planted_cut_at(uint32_t address) {
    ExeBuilder b;
    TablePlanter(b).camera(sample());
    Bytes file = b.build();
    file.resize(offset(address));
    return file;
}

// `end` is the address the file was cut at, which gives the length in the message.
std::string missing(uint32_t address, size_t length, uint32_t end) {
    return "Missing asset bytes " + std::to_string(offset(address)) + "+" + std::to_string(length) + ", length " +
           std::to_string(offset(end));
}

TEST(CameraTables, FailuresFollowTheReadingOrder) {
    EXPECT_EQ(load(ExeBuilder(0x80089F60).extend_to(0x800A0000).build()).error(), "EXE address before base");
    // Cut inside the initial values: the random sets above them are read first.
    EXPECT_EQ(load(planted_cut_at(0x80089F18)).error(), missing(0x80089F50, 32, 0x80089F18));
    // Cut inside the points: only they are missing, and they come last.
    EXPECT_EQ(load(planted_cut_at(0x80097A2C)).error(), missing(0x80097A28, 6, 0x80097A2C));
}

TEST(CameraTables, BinaryFormIsFixedArraysOfZigZagValues) {
    const CameraTables t = sample();
    const Bytes bytes = codec::encode(t);
    EXPECT_EQ(codec::decode<CameraTables>(bytes).value(), t);
    EXPECT_EQ(morvek_test::json_round_trip(t).value(), t);
    // 15 sets of four vectors, four points and twelve values, none with a count.
    const Bytes zero = codec::encode(CameraTables{});
    // Zero takes one byte in zig-zag form, so this is 192 + 12 = 204 bytes.
    EXPECT_EQ(zero, Bytes((15 * 4 + 4) * 3 + 12, 0));
    CameraTables one;
    one.initial_b[5] = -1;
    // The last value written is this one, and -1 maps to 1.
    EXPECT_EQ(codec::encode(one).back(), 0x01);
}

}  // namespace
}  // namespace morvek_assets::camera
