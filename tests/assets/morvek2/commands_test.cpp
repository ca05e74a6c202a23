/*
 * Checks the reading of command tables, which are runs of 16-byte records holding a code and up to
 * seven nonzero masks, closed by an end record. Single tables are poked into a built executable
 * and read directly. Whole Commands values go through a simulated disc, where the edition picks
 * the three addresses. The codec tests then show that stored commands obey the same rules as those
 * read from the executable.
 */
#include "assets/morvek2/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/executable.h"
#include "tests/support/codec_checks.h"
#include "tests/support/exe_builder.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"

namespace morvek_assets::morvek2::commands {
namespace {

using edition::Edition;
using morvek_test::command_table;
using morvek_test::CommandRecord;
using morvek_test::ExeBuilder;
using morvek_test::Morvek2Disc;

constexpr uint32_t kAt = 0x80012000;

// Builds a fresh executable around the table bytes for each call. A parse failure comes back as
// this function's own error, so callers compare one message whichever step failed.
Result<std::vector<Command>> read_table(const Bytes& table, uint32_t address = kAt) {
    const Bytes exe = ExeBuilder().poke(address, table).build();
    const auto parsed = executable::Executable::create(exe);
    if (!parsed.ok()) return fail(parsed.error());
    return commands::table(*parsed, address);
}

// Masks start at i + 1 because a first mask of 0 is refused. Code 0 is allowed, so record 0 is
// valid with mask 1. numbered_commands must follow the same numbering, as it is the expected
// result.
std::vector<CommandRecord> numbered(size_t count) {
    std::vector<CommandRecord> out;
    for (size_t i = 0; i < count; ++i) out.push_back({.code = int16_t(i), .masks = {uint16_t(i + 1)}});
    return out;
}

std::vector<Command> numbered_commands(size_t count) {
    std::vector<Command> out;
    for (size_t i = 0; i < count; ++i) out.push_back({int16_t(i), {uint16_t(i + 1)}});
    return out;
}

TEST(Morvek2Commands, ReadsOneTable) {
    Bytes stops_at_zero(16, 0);
    // Sets only the low bytes, giving the words 0x10, 0x11, 0x12, 0, 0x14 and so on up to 0x17.
    // The nonzero words after the gap would show up as extra masks if the reader skipped the 0
    // instead of stopping.
    for (size_t w = 0; w < 8; ++w) stops_at_zero[2 * w] = uint8_t(w == 3 ? 0 : 0x10 + w);
    // The last two cases fix the limit of 256 records, with the end counted among them: 255
    // commands and an end are read, but 256 commands with no end fail. The code -2 case puts a
    // good record first, so one bad record must fail the whole table.
    const struct {
        const char* what;
        Bytes table;
        Result<std::vector<Command>> expected;
    } cases[] = {
        {"the end first", command_table({}), std::vector<Command>{}},
        {"seven masks, newest first",
         command_table({{.code = 0x111, .masks = {1, 2, 3, 4, 5, 6, 0xFFFF}}, {.code = 0, .masks = {0x40}}}),
         std::vector<Command>{{0x111, {1, 2, 3, 4, 5, 6, 0xFFFF}}, {0, {0x40}}}},
        // Code 0x10, then 0x11 and 0x12; the words after the 0 are not read.
        {"the sequence stops before its first 0", command_table({{.raw = stops_at_zero}}),
         std::vector<Command>{{0x10, {0x11, 0x12}}}},
        {"code 0x7FFF", command_table({{.code = 0x7FFF, .masks = {8}}}), std::vector<Command>{{0x7FFF, {8}}}},
        {"code -2", command_table({{.code = 3, .masks = {1}}, {.code = -2, .masks = {1}}}),
         fail("Invalid Morvek 2 command sequence")},
        {"first word 0", command_table({{.code = 3, .masks = {0, 5}}}), fail("Invalid Morvek 2 command sequence")},
        {"the end in record 256", command_table(numbered(255)), numbered_commands(255)},
        {"no end in 256 records", command_table(numbered(256), false), fail("Unterminated Morvek 2 command table")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = read_table(c.table);
        if (c.expected.ok()) {
            ASSERT_TRUE(read.ok()) << read.error();
            EXPECT_EQ(*read, *c.expected);
        } else {
            EXPECT_EQ(read.error(), c.expected.error());
        }
    }
}

TEST(Morvek2Commands, ATableRunningOffTheFileGivesTheReadersMessage) {
    // Three records end exactly at the end of the segment's first sector.
    const uint32_t at = ExeBuilder::kDefaultLoad + 2048 - 48;
    // The table starts 2000 bytes into the segment, which is file offset 2048 + 2000 = 4048, and
    // three 16-byte records end at 4096. With no end record the reader asks for a fourth, past the
    // file.
    EXPECT_EQ(read_table(command_table(numbered(3), false), at).error(), "Missing asset bytes 4096+16, length 4096");
    // Two commands and the end record also take 48 bytes, so a table may finish on the last byte
    // of the file.
    EXPECT_TRUE(read_table(command_table(numbered(2)), at).ok());
}

TEST(Morvek2Commands, EachEditionReadsItsOwnAddresses) {
    // The tables differ in codes and in length, so swapping two of them would fail the comparison.
    // The third repeats 0x80, which shows that equal neighbouring masks are kept.
    const std::array<Bytes, 3> tables = {
        command_table({{.code = 0x111, .masks = {0x1000, 0x2000}}}),
        command_table({{.code = 1, .masks = {4}}, {.code = 2, .masks = {5, 6, 7}}}),
        command_table({{.code = 0x910, .masks = {0x80, 0x80, 0x40}}}),
    };
    const Commands expected{{{0x111, {0x1000, 0x2000}}}, {{1, {4}}, {2, {5, 6, 7}}}, {{0x910, {0x80, 0x80, 0x40}}}};
    for (Edition edition : {Edition::Europe, Edition::Japan}) {
        SCOPED_TRACE(std::string(edition::label(edition)));
        Morvek2Disc game(edition);
        game.plant_commands(tables);
        // The other edition's places hold other tables.
        const Edition other = edition == Edition::Europe ? Edition::Japan : Edition::Europe;
        // These decoys are valid tables, so reading the wrong edition's addresses would load
        // without an error and be caught only by the comparison below.
        for (uint32_t address : edition::addresses(other).command_tables)
            game.game.poke(address, command_table({{.code = 0x55, .masks = {9}}}));
        const auto files = game.files();
        const auto loaded = Commands::load(game.input(files));
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        EXPECT_EQ(*loaded, expected);
    }
}

TEST(Morvek2Commands, ABadThirdTableFailsTheLoad) {
    Morvek2Disc game(Edition::Japan);
    // The first two tables are empty but valid, so the error can only come from the third.
    game.plant_commands({command_table({}), command_table({}), command_table({{.code = -5, .masks = {1}}})});
    const auto files = game.files();
    EXPECT_EQ(Commands::load(game.input(files)).error(), "Invalid Morvek 2 command sequence");
}

TEST(Morvek2Commands, StoredFormRoundTripsAndDecodedCommandsAreChecked) {
    // Covers an empty table between two filled ones and a sequence of seven masks, the longest
    // allowed.
    const Commands tables{{{0x111, {0x1000, 0x2000}}, {0x7FFF, {1, 2, 3, 4, 5, 6, 0xFFFF}}}, {}, {{0x910, {0x80}}}};
    const Bytes stored = codec::encode(tables);
    EXPECT_EQ(codec::decode<Commands>(stored).value(), tables);
    morvek_test::expect_truncations_end_early<Commands>(stored);

    // In the executable a 0 after the first mask just ends the sequence. A stored sequence has its
    // own length, so a 0 inside it is refused, as are the lengths 0 and 8.
    const struct {
        const char* what;
        Command command;
    } refused[] = {
        {"code -1", {-1, {1}}},
        {"empty sequence", {4, {}}},
        {"eight masks", {4, {1, 2, 3, 4, 5, 6, 7, 8}}},
        {"a mask 0", {4, {1, 0, 3}}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        Commands damaged = tables;
        // The bad command goes into the middle table, which is otherwise empty, so decoding must
        // check more than the first table.
        damaged.second.push_back(c.command);
        EXPECT_EQ(codec::decode<Commands>(codec::encode(damaged)).error(), "Invalid Morvek 2 command sequence");
    }
}

}  // namespace
}  // namespace morvek_assets::morvek2::commands
