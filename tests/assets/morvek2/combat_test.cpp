/*
 * Checks how combat rules come off a disc and through the binary codec. The tests plant the stored
 * bytes of a known Rules value on a simulated disc, load it back and compare. Rules::load and
 * codec::decode must refuse the same bad odds with the same message, so one list of cases runs
 * through both. Loading has an order too: the edition is judged before the executable is parsed.
 */
#include "assets/morvek2/combat.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "tests/support/codec_checks.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"

namespace morvek_assets::morvek2::combat {
namespace {

using edition::Edition;
using morvek_test::combat_blocks;
using morvek_test::Morvek2Disc;

// Every value distinct; approach[5] equals reach[0], as stored.
Rules marked() {
    // Each signed table holds a negative entry except the odds, which must stay above 0, so a
    // reader that drops the sign is caught.
    return Rules{.chances = {0, 64, 256, -3},
                 .approach = {1000, 1200, -1400, 1600, 1800, 2000},
                 .reach = {2000, 2600, 2800, 3000, 3200, 3400},
                 .item_odds = {1, 7, 0x7FFF},
                 .alert_raise = {300, -400, 500},
                 .alert_reset = {30, 40, -50}};
}

Result<Rules> load(const morvek_test::CombatBlocks& blocks, Edition edition = Edition::Japan) {
    Morvek2Disc game(edition);
    game.plant_combat(blocks);
    const auto files = game.files();
    return Rules::load(game.input(files));
}

TEST(Morvek2Combat, ReadsTheThreeBlocks) {
    const auto loaded = load(combat_blocks(marked()));
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(*loaded, marked());
}

TEST(Morvek2Combat, TheDistanceTablesShareOffset26) {
    morvek_test::CombatBlocks blocks = combat_blocks(marked());
    // Distinct words at 26 and 28, and at 36, 38 the last reach and the
    // unread pair.
    for (const auto& [offset, value] : {std::pair{26, 0x1111}, {28, 0x2222}, {36, 0x3636}, {38, 0x3838}}) {
        // Low byte first, so 0x2222 at 28 fills bytes 28 and 29. With two-byte entries, reach[5]
        // sits at 26 + 2 * 5 = 36.
        blocks.chances[offset] = uint8_t(value);
        blocks.chances[offset + 1] = uint8_t(value >> 8);
    }
    const auto loaded = load(blocks);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->approach[5], 0x1111);
    EXPECT_EQ(loaded->reach[0], 0x1111);
    EXPECT_EQ(loaded->reach[1], 0x2222);
    EXPECT_EQ(loaded->reach[5], 0x3636);
}

TEST(Morvek2Combat, AChanceWithTheTopBitKeepsItsBits) {
    Rules rules = marked();
    rules.chances[1] = INT32_MIN;
    const auto loaded = load(combat_blocks(rules));
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    // Written as a subtraction because 2147483648 does not fit an int, so it cannot simply be
    // negated.
    EXPECT_EQ(loaded->chances[1], -2147483647 - 1);
    EXPECT_EQ(codec::decode<Rules>(codec::encode(*loaded)).value(), *loaded);
}

TEST(Morvek2Combat, ItemOddsAbove0) {
    const struct {
        const char* what;
        std::array<int16_t, 3> odds;
        bool valid;
    } cases[] = {
        {"1, 1, 1", {1, 1, 1}, true},
        {"5, 0, 5", {5, 0, 5}, false},
        {"5, -1, 5", {5, -1, 5}, false},
        {"-32768 last", {5, 5, -32768}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rules rules = marked();
        rules.item_odds = c.odds;
        const auto loaded = load(combat_blocks(rules));
        // Encoding does not check the odds, so bad rules can be stored and the refusal has to come
        // from decoding.
        const auto decoded = codec::decode<Rules>(codec::encode(rules));
        if (c.valid) {
            EXPECT_EQ(loaded.value(), rules);
            EXPECT_EQ(decoded.value(), rules);
        } else {
            EXPECT_EQ(loaded.error(), "Invalid Morvek 2 item probability");
            EXPECT_EQ(decoded.error(), "Invalid Morvek 2 item probability");
        }
    }
}

TEST(Morvek2Combat, TheEuropeanDiscIsRefusedBeforeTheExecutableIsParsed) {
    // A verified GAME.EXE that is no PS-X executable at all.
    for (Edition edition : {Edition::Europe, Edition::Japan}) {
        Morvek2Disc game(edition);
        game.plant_combat(combat_blocks(marked()));
        auto files = game.files();
        // Only the start of the header is spoiled. Japan reaches the parser and reports it, while
        // Europe must still give the edition message.
        std::fill(files.game_exe.begin(), files.game_exe.begin() + 8, uint8_t('x'));
        EXPECT_EQ(Rules::load(game.input(files)).error(), edition == Edition::Europe
                                                                ? "Native Morvek 2 AI requires the Japanese disc"
                                                                : "Invalid PS-X EXE header");
    }
}

TEST(Morvek2Combat, StoredFormHasNoCounts) {
    // The tables hold 4 + 6 + 6 + 3 + 3 + 3 = 25 numbers, and a zero takes one byte each. A stored
    // length for any table would make the size larger.
    EXPECT_EQ(codec::encode(Rules{}).size(), 25u);
    morvek_test::expect_truncations_end_early<Rules>(codec::encode(marked()));
}

}  // namespace
}  // namespace morvek_assets::morvek2::combat
