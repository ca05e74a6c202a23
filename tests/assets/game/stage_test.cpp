/*
 * Builds a synthetic executable that holds a table of 28-byte stage records, a parallel table of
 * 16-bit aux values and the strings the records point to, then checks what read_stages makes of
 * it. table_image gives a well-formed image, a test patches its bytes by memory address or file
 * offset, and stages_of parses the result, so a refusal traces back to the patch. The text helpers
 * and the binary form of a stage are checked on their own.
 */
#include "assets/codec.h"
#include "assets/game/stage.h"

#include <gtest/gtest.h>

#include <cstring>

#include "assets/executable.h"
#include "tests/support/exe_builder.h"

namespace morvek_assets::game {
namespace {

constexpr uint32_t kLoad = 0x80010000;
constexpr uint32_t kStrings = 0x80010800;  // below the table

// A full table: stage i has mission i (the last one 0, the training), titles
// and folders at kStrings + 0x100 * i.
// A built image with its file offsets at hand.
struct Image {
    Bytes bytes;
    // The image starts with a 2048-byte header, so kStrings, 0x800 above kLoad, sits at file
    // offset 2048 + 2048 = 4096. Addresses below kLoad wrap around and must not be passed.
    size_t at(uint32_t address) const { return size_t(address - kLoad) + 2048; }
    // Takes a file offset rather than an address, which lets a test reach header words too; the
    // low byte goes first.
    void put32(size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.at(offset + size_t(i)) = uint8_t(v >> (8 * i));
    }
    void poke32(uint32_t address, uint32_t v) { put32(at(address), v); }
    void poke16(uint32_t address, uint16_t v) {
        bytes.at(at(address)) = uint8_t(v);
        bytes.at(at(address) + 1) = uint8_t(v >> 8);
    }
    void poke_text(uint32_t address, std::string_view s) {
        std::memcpy(bytes.data() + at(address), s.data(), s.size());
        // The terminator cuts off whatever longer string stood there before.
        bytes.at(at(address) + s.size()) = 0;
    }
};

// The stage table of an executable's bytes.
Result<std::vector<Stage>> stages_of(ByteSpan main) {
    const auto exe = MORVEK_TRY(executable::Executable::create(main));
    return read_stages(exe);
}

Image table_image() {
    morvek_test::ExeBuilder exe(kLoad);
    for (uint32_t i = 0; i < kStageCount; ++i) {
        const uint32_t record = kStageTableAddress + 28 * i;
        // Each stage owns 0x100 bytes of strings, the title in the first half and the folder in
        // the second, so each must fit in 0x80 bytes with its terminator.
        const uint32_t title = kStrings + 0x100 * i, folder = title + 0x80;
        exe.poke_u32(record, i == 10 ? 0 : i + 1);
        exe.poke_u32(record + 4, title);
        exe.poke_u32(record + 8, folder);
        exe.poke_u32(record + 12, 1000 * i);
        exe.poke_u32(record + 16, uint32_t(-int32_t(i)));
        exe.poke_u32(record + 20, 0x7FFFFFFF);
        // Runs from 7 to 17, inside the 0 to 19 that read_stages accepts as a reward slot.
        exe.poke_u32(record + 24, 7 + i);
        exe.poke_u16(kStageAuxAddress + 2 * i, uint16_t(i * 3));
        exe.poke_text(title, "Stage " + std::to_string(i));
        exe.poke_text(folder, "\\DATA\\ST" + std::to_string(10 + i) + "\\");
    }
    // Leaves room past the aux table, so the cut-off cases can get their lengths by shortening the
    // image.
    exe.extend_to(kStageAuxAddress + 0x1000);
    return Image{exe.build()};
}

TEST(StageTable, ReadsElevenRecordsInOrder) {
    Image exe = table_image();
    exe.poke_text(kStrings + 0x100 * 2, "  The \t  Long\n Hall  ");
    exe.poke16(kStageAuxAddress + 2 * 4, 0xFFFF);
    const auto stages = stages_of(exe.bytes).value();
    ASSERT_EQ(stages.size(), 11u);
    for (size_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stages[i].index, i);
        EXPECT_EQ(stages[i].mission, i == 10 ? 0 : int32_t(i + 1));
        EXPECT_EQ(stages[i].folder, "ST" + std::to_string(10 + i));
        EXPECT_EQ(stages[i].focus, (std::array<int32_t, 3>{int32_t(1000 * i), -int32_t(i), 0x7FFFFFFF}));
        EXPECT_EQ(stages[i].param, int32_t(7 + i));
    }
    EXPECT_EQ(stages[0].title, "Stage 0");
    EXPECT_EQ(stages[2].title, "The Long Hall");
    EXPECT_EQ(stages[3].aux, 9u);
    // The 16-bit entry is sign-extended: 0xFFFF is -1, which as an unsigned 64-bit number is 2^64
    // - 1.
    EXPECT_EQ(stages[4].aux, 18'446'744'073'709'551'615u);
}

TEST(StageTable, TextRules) {
    EXPECT_EQ(collapse_white_space(""), "");
    EXPECT_EQ(collapse_white_space(" \t "), "");
    EXPECT_EQ(collapse_white_space("a"), "a");
    EXPECT_EQ(collapse_white_space(" a \t\t b\r\nc "), "a b c");
    // Non-ASCII white space too: ideographic, no-break and em spaces.
    EXPECT_EQ(collapse_white_space("\u3000A\u00A0\u00A0B\u2003"), "A B");
    EXPECT_EQ(collapse_white_space("\u00E9t\u00E9"), "\u00E9t\u00E9");
    for (const char* path : {"\\DATA\\ST01\\", "DATA/ST01", "ST01", "/ST01//", "a\\b/ST01"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(folder_of(path), "ST01");
    }
    EXPECT_EQ(folder_of("///"), "");
    EXPECT_EQ(folder_of(""), "");
}

TEST(StageTable, Refusals) {
    struct Case {
        const char* what;
        std::function<void(Image&)> edit;
        std::string message;
    };
    // An address below the load base, or at or past the end of the file, is refused as an address,
    // while a read that starts inside the file and runs over its end is reported as offset+size
    // with the file's length. In the first case the load address needs bytes 24 to 27, but a
    // length of 27 ends at byte 26; in the last, aux entry 10 starts at byte 20 of its table and
    // only 21 bytes of the table are left.
    const std::vector<Case> cases = {
        {"short header", [](Image& e) { e.bytes.resize(27); }, "Missing asset bytes 24+4, length 27"},
        {"load above table", [](Image& e) { e.put32(24, kStageTableAddress + 1); }, "EXE address before base"},
        {"table past end", [](Image& e) { e.bytes.resize(e.at(kStageTableAddress)); }, "EXE address outside file"},
        // The aux table lies after the stage table, so record 0 already misses it.
        {"file cut inside the table", [](Image& e) { e.bytes.resize(e.at(kStageTableAddress) + 28 * 5 + 2); },
         "EXE address outside file"},
        {"bad title pointer in record 3", [](Image& e) { e.poke32(kStageTableAddress + 28 * 3 + 4, 0x1000); },
         "EXE address before base"},
        {"folder pointer past end", [](Image& e) { e.poke32(kStageTableAddress + 8, 0x80200000); },
         "EXE address outside file"},
        {"title not UTF-8", [](Image& e) { e.poke_text(kStrings, "\xFF"); },
         "Invalid asset name: invalid utf-8 sequence of 1 bytes from index 0"},
        // A top grade unlocks the reward slot, one of the item stock's 20.
        {"reward slot 20", [](Image& e) { e.poke32(kStageTableAddress + 28 * 3 + 24, 20); },
         "Stage 3 (ST13, Stage 3): reward item slot 20 is outside 0 to 19"},
        {"negative reward slot", [](Image& e) { e.poke32(kStageTableAddress + 24, uint32_t(-1)); },
         "Stage 0 (ST10, Stage 0): reward item slot -1 is outside 0 to 19"},
        {"aux table past end", [](Image& e) { e.bytes.resize(e.at(kStageAuxAddress)); }, "EXE address outside file"},
        {"aux entry 10 cut", [](Image& e) { e.bytes.resize(e.at(kStageAuxAddress) + 21); },
         "Missing asset bytes " + std::to_string(2048 + 0x7ED50 + 20) + "+2, length " +
             std::to_string(2048 + 0x7ED50 + 21)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image exe = table_image();
        c.edit(exe);
        EXPECT_EQ(stages_of(exe.bytes).error(), c.message);
    }
}

TEST(StageTable, RewardSlotsAtTheStocksEnds) {
    Image exe = table_image();
    exe.poke32(kStageTableAddress + 24, 0);
    exe.poke32(kStageTableAddress + 28 * 10 + 24, 19);
    const auto stages = stages_of(exe.bytes).value();
    EXPECT_EQ(stages[0].reward_slot(), 0);
    EXPECT_EQ(stages[10].reward_slot(), 19);
}

TEST(StageTable, TitleRunningToTheEndOfTheFile) {
    Image exe = table_image();
    // The address of the last three bytes of the file. No terminator follows them, so reading the
    // title has to stop at the end of the file.
    const uint32_t last = kLoad + uint32_t(exe.bytes.size()) - 2048 - 3;
    exe.poke32(kStageTableAddress + 4, last);
    exe.bytes.end()[-3] = 'E';
    exe.bytes.end()[-2] = 'n';
    exe.bytes.end()[-1] = 'd';
    EXPECT_EQ(stages_of(exe.bytes).value()[0].title, "End");
}

TEST(StageTable, BinaryFormRoundTrips) {
    const auto stages = stages_of(table_image().bytes).value();
    const auto bytes = codec::encode(stages[4]);
    EXPECT_EQ(codec::decode<Stage>(bytes).value(), stages[4]);
    // index, mission, then the title's length and bytes.
    EXPECT_EQ(bytes[0], 4);
    // Zig-zag coding turns mission 5 into 10, while the index is stored unsigned and stays 4.
    EXPECT_EQ(bytes[1], 10);
    EXPECT_EQ(bytes[2], 7);
}

}  // namespace
}  // namespace morvek_assets::game
