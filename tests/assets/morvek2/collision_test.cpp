#include "assets/morvek2/collision.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "tests/support/asset_bytes.h"
#include "tests/support/capture.h"
#include "tests/support/morvek2_disc.h"

namespace morvek_assets::morvek2::collision {
namespace {

using edition::Edition;
using morvek_test::Morvek2Disc;

Result<Rules> load_planted(Edition edition, const Bytes& table) {
    Morvek2Disc game(edition);
    game.plant_collision_rules(table);
    const auto files = game.files();
    return Rules::load(game.input(files));
}

TEST(Morvek2CollisionRules, ConvertsTheTable) {
    Bytes table(kRulesSize, 0);
    for (size_t i = 0; i < 16; ++i) morvek_test::put_u16(table, 2 * i, 0xFFFF);
    morvek_test::put_u16(table, 2, 0x8000);
    morvek_test::put_u16(table, 30, 0x7FFF);
    morvek_test::put_u16(table, 28, 0xFFFE);
    morvek_test::put_i16(table, 32, -3);
    morvek_test::put_i16(table, 94, 300);
    morvek_test::put_i16(table, 96, 7);
    morvek_test::put_i16(table, 110, -32768);
    table[112] = 0x80;
    table[113] = 0x01;
    table[127] = 0xFF;
    const auto rules = load_planted(Edition::Japan, table);
    ASSERT_TRUE(rules.ok()) << rules.error();
    Rules expected;
    expected.optional_values[1] = -32768;
    expected.optional_values[14] = -2;
    expected.optional_values[15] = 32767;
    expected.pairs[0][0] = -3;
    expected.pairs[15][1] = 300;
    expected.group_pairs[0][0] = 7;
    expected.group_pairs[3][1] = -32768;
    expected.flags[0][0] = true;
    expected.flags[0][1] = true;
    expected.flags[3][3] = true;
    EXPECT_EQ(*rules, expected);

    // Sixteen 0xFFFF words: sixteen absent values.
    Bytes absent(kRulesSize, 0);
    for (size_t i = 0; i < 16; ++i) morvek_test::put_u16(absent, 2 * i, 0xFFFF);
    EXPECT_EQ(load_planted(Edition::Europe, absent).value(), Rules{});
}

TEST(Morvek2CollisionRules, EachEditionReadsItsOwnAddress) {
    for (const auto& [edition, address] :
         {std::pair{Edition::Europe, 0x8008164Cu}, std::pair{Edition::Japan, 0x8008357Cu}}) {
        SCOPED_TRACE(int(edition));
        Morvek2Disc game(edition);
        game.game.poke_i16(address, int16_t(address & 0x7FFF)).poke_u8(address + 127, 1);
        const auto files = game.files();
        const auto rules = Rules::load(game.input(files));
        ASSERT_TRUE(rules.ok()) << rules.error();
        EXPECT_EQ(rules->optional_values[0], int16_t(address & 0x7FFF));
        EXPECT_TRUE(rules->flags[3][3]);
        // Too short for the table: the readers' message.
        Morvek2Disc bare(edition);
        const auto bare_files = bare.files();
        EXPECT_EQ(Rules::load(bare.input(bare_files)).error().substr(0, 20), "Missing asset bytes ");
    }
}

TEST(Morvek2CollisionRules, BinaryFormHasNoCounts) {
    EXPECT_EQ(codec::encode(Rules{}).size(), 16u + 40u + 16u);
    Rules rules;
    rules.optional_values[3] = -1;
    rules.pairs[2] = {-5, 5};
    rules.flags[1][2] = true;
    const Bytes bytes = codec::encode(rules);
    EXPECT_EQ(bytes[3], 1);  // present
    EXPECT_EQ(bytes[4], 1);  // -1, zig-zag
    EXPECT_EQ(codec::decode<Rules>(bytes).value(), rules);
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(flat.value(rules).ok());
    EXPECT_EQ(flat.bytes(), bytes);
    EXPECT_EQ(flat.log(), std::vector<std::string>{"value"});
}

}  // namespace
}  // namespace morvek_assets::morvek2::collision
