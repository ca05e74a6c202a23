/*
 * Tests loading the loot table from a disc: six item columns and a list of rows, a row being an
 * actor code with six amounts. disc plants both inputs and load runs the loader on the result. The
 * edition is judged first, then a window of 48 records is read up to its end marker. Column and
 * code limits hold for decoded tables as well as loaded ones, with the same messages.
 */
#include "assets/morvek2/loot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "tests/support/codec_checks.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"

namespace morvek_assets::morvek2::loot {
namespace {

using edition::Edition;
using morvek_test::GameModule;
using morvek_test::LootRecord;
using morvek_test::Morvek2Disc;

// Includes both ends of the valid range, 0 and 19, and a repeated 7, since two columns may name
// the same item.
constexpr std::array<uint8_t, 6> kColumns = {0, 19, 7, 7, 3, 12};

Morvek2Disc disc(const std::vector<LootRecord>& records, bool terminated = true,
                 std::array<uint8_t, 6> columns = kColumns, Edition edition = Edition::Japan) {
    Morvek2Disc game(edition);
    game.plant_loot_columns(columns);
    game.module = morvek_test::game_module({.edition = edition, .raw = {morvek_test::loot_records(records, terminated)}});
    return game;
}

Result<Loot> load(const Morvek2Disc& game) {
    const auto files = game.files();
    return Loot::load(game.input(files));
}

std::vector<LootRecord> numbered(size_t count) {
    std::vector<LootRecord> out;
    // Distinct codes keep the repeat check quiet, and the first amount follows the index so that
    // shifted rows are noticed. 0x80 in the last place would expose a sign change.
    for (size_t i = 0; i < count; ++i) out.push_back({uint16_t(i), {uint8_t(i), 0, 0, 0, 0, 0x80}});
    return out;
}

TEST(Morvek2Loot, ReadsTheRowsUpToTheEnd) {
    // The end marker takes one of the 48 records, so 47 rows is the most that loads; 48 rows leave
    // no room for it. The repeated 3 has a 4 between its uses, so comparing neighbours would not
    // find it. Codes 255 then 0 show that order is free.
    const struct {
        const char* what;
        std::vector<LootRecord> records;
        bool terminated;
        Result<size_t> rows;
    } cases[] = {
        {"the end first", {}, true, size_t(0)},
        {"the end as record 48", numbered(47), true, size_t(47)},
        {"48 rows", numbered(48), false, fail("Unterminated Morvek 2 loot table")},
        {"codes 0 and 255", {{255, {}}, {0, {}}}, true, size_t(2)},
        {"code 256", {{3, {}}, {256, {}}}, true, fail("Invalid Morvek 2 loot actor")},
        {"a repeated code", {{3, {}}, {4, {}}, {3, {}}}, true, fail("Invalid Morvek 2 loot actor")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto loaded = load(disc(c.records, c.terminated));
        // An expected failure holds its message in the same Result that otherwise holds the row
        // count.
        if (!c.rows.ok()) {
            EXPECT_EQ(loaded.error(), c.rows.error());
            continue;
        }
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        EXPECT_EQ(loaded->columns, (std::array<size_t, 6>{0, 19, 7, 7, 3, 12}));
        ASSERT_EQ(loaded->rows.size(), *c.rows);
        for (size_t i = 0; i < c.records.size() && i < loaded->rows.size(); ++i) {
            EXPECT_EQ(loaded->rows[i].code, int16_t(c.records[i].code));
            EXPECT_EQ(loaded->rows[i].amounts, c.records[i].amounts);
        }
    }
}

TEST(Morvek2Loot, ColumnsBelow20) {
    std::array<uint8_t, 6> columns = kColumns;
    columns[5] = 19;
    EXPECT_TRUE(load(disc({}, true, columns)).ok());
    // Column 5 keeps its valid 19 from the step above, so the refusal is due to column 3 alone.
    columns[3] = 20;
    EXPECT_EQ(load(disc({}, true, columns)).error(), "Invalid Morvek 2 loot item");
    columns[3] = 0xFF;
    EXPECT_EQ(load(disc({}, true, columns)).error(), "Invalid Morvek 2 loot item");
}

TEST(Morvek2Loot, TheEuropeanDiscIsRefusedBeforeTheVolumeIsRead) {
    const Morvek2Disc game = disc({{5, {1}}}, true, kColumns, Edition::Europe);
    const auto files = game.files();
    const auto volume = game.iso(files).at("MORVEK2/VOLUME.DAT");
    // The log collects reads as offset and length pairs, which lets the test see where the loader
    // went and not just what it answered.
    const auto log = std::make_shared<morvek_test::ReadList>();
    EXPECT_EQ(Loot::load(game.logged_input(files, log)).error(),
              "Native Morvek 2 inventories require the Japanese disc");
    // The extent counts 2,048-byte sectors; it is widened before multiplying so that the byte
    // offset is computed in 64 bits.
    const uint64_t start = uint64_t(volume.extent) * 2048;
    EXPECT_EQ(std::count_if(log->begin(), log->end(),
                            [&](const auto& read) {
                                // Two half-open ranges overlap when each starts before the other
                                // ends, so a read that merely touches the volume's edge is not
                                // counted.
                                return read.first < start + volume.size && read.first + read.second > start;
                            }),
              0);
}

TEST(Morvek2Loot, AShortModuleGivesTheReadersMessage) {
    Morvek2Disc game = disc({});
    // The window is 48 records of 8 bytes, 384 in all, starting at 31,516. Cutting 100 bytes gives
    // length 31,800. The end marker comes first and is still present, yet the load fails: the
    // whole window is required before rows are scanned.
    game.module = morvek_test::game_module({.raw = {morvek_test::loot_records({})}, .size = 31516 + 384 - 100});
    EXPECT_EQ(load(game).error(), "Missing asset bytes 31516+384, length 31800");
}

TEST(Morvek2Loot, StoredFormRoundTripsAndDecodedTablesAreChecked) {
    // Amounts on both sides of 127 and a code of 255 check that the stored form keeps the full
    // byte range, and the rows are not in code order.
    const Loot loot{.columns = {19, 0, 5, 5, 1, 2}, .rows = {{255, {0x80, 0xFF, 1, 0, 127, 128}}, {0, {}}}};
    const Bytes stored = codec::encode(loot);
    EXPECT_EQ(codec::decode<Loot>(stored).value(), loot);
    morvek_test::expect_truncations_end_early<Loot>(stored);

    const struct {
        const char* what;
        Loot loot;
        const char* message;
    } refused[] = {
        {"a column of 20", {.columns = {0, 0, 0, 0, 0, 20}, .rows = {}}, "Invalid Morvek 2 loot item"},
        {"a repeated code", {.columns = {}, .rows = {{4, {}}, {4, {}}}}, "Invalid Morvek 2 loot actor"},
        {"code 256", {.columns = {}, .rows = {{256, {}}}}, "Invalid Morvek 2 loot actor"},
        {"code -1", {.columns = {}, .rows = {{-1, {}}}}, "Invalid Morvek 2 loot actor"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codec::decode<Loot>(codec::encode(c.loot)).error(), c.message);
    }
}

}  // namespace
}  // namespace morvek_assets::morvek2::loot
