// The menu tables: the menu executable's digest check and the nine reads.
#include "assets/frontend/tables.h"

#include <gtest/gtest.h>

#include "assets/executable.h"
#include "assets/game/game_assets.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/fake_assets.h"

namespace morvek_assets::frontend {
namespace {

using morvek_test::DravelDisc;
using morvek_test::ExeBuilder;

// Values are derived from their index, so a wrong stride, offset or signedness shows as a wrong
// number. ReadsEveryTableInItsShape works its expected values out from these formulas.
void poke_menu(ExeBuilder& menu) {
    // The -1 in front needs a signed read; the words below start with the same bits but are
    // expected as 0xFFFFFFFF, unsigned.
    for (uint32_t i = 0; i < 9; ++i) menu.poke_i16(kMenuIndicesAddress + 2 * i, int16_t(i == 0 ? -1 : 100 + i));
    for (uint32_t i = 0; i < 19; ++i) menu.poke_u32(kMenuWordsAddress + 4 * i, i == 0 ? 0xFFFFFFFF : 1000 + i);
    // Odd positions are negative. The 32 halfwords are read as four rows of eight, so [1][0] is
    // position 8 and [3][7] is position 31, value -31.
    for (uint32_t i = 0; i < 32; ++i) menu.poke_i16(kMenuGridAddress + 2 * i, int16_t(i % 2 ? -int(i) : int(i)));
    for (uint32_t i = 0; i < 8; ++i) {
        // Records are 16 bytes apart, but only the first two halfwords make the point: record 7
        // gives -70, 140.
        menu.poke_i16(kMenuPointsAddress + 16 * i, int16_t(-10 * int(i)));
        menu.poke_i16(kMenuPointsAddress + 16 * i + 2, int16_t(20 * i));
        // Not read; the last record's rest is the start of the grid.
        if (i < 7) menu.poke_u32(kMenuPointsAddress + 16 * i + 4, 0xDEADBEEF);
    }
    // Unlike the menu points, these pairs are packed, 4 bytes each.
    for (uint32_t i = 0; i < 10; ++i) {
        menu.poke_i16(kFirstPointsAddress + 4 * i, int16_t(i));
        menu.poke_i16(kFirstPointsAddress + 4 * i + 2, int16_t(-int(i)));
        menu.poke_i16(kSecondPointsAddress + 4 * i, int16_t(300 + i));
        menu.poke_i16(kSecondPointsAddress + 4 * i + 2, int16_t(-300 - int(i)));
    }
    // Three registrations for the first hero, none for the second.
    const int16_t first[][2] = {{512, 4}, {513, 7}, {-2, 9}, {-1, 0}};
    // Registrations are 8 bytes apart. A first halfword of -1 ends the list and is not stored; -2
    // is an ordinary entry, so the end test must be for -1 and not for negative values.
    for (uint32_t i = 0; i < 4; ++i) {
        menu.poke_i16(kFirstMotionsAddress + 8 * i, first[i][0]);
        menu.poke_i16(kFirstMotionsAddress + 8 * i + 2, first[i][1]);
    }
    menu.poke_i16(kSecondMotionsAddress, -1);
}

void poke_main(ExeBuilder& main) {
    // The bytes run from 0xF0 to 0xFF twice, so reading them as signed would give negative
    // numbers. Position 31 becomes [3][7], 0xFF.
    for (uint32_t i = 0; i < 32; ++i) main.poke_u8(kMainRowsAddress + i, uint8_t(0xF0 + i % 16));
}

// As the front end calls it: the main executable made from the game's bytes.
Result<Tables> load(const AssetReader& game) {
    const auto main = MORVEK_TRY(executable::Executable::create(game.main_executable()));
    return Tables::load(game, main);
}

// The tables of a game with these two executables.
Result<Tables> read(Bytes menu, Bytes main) {
    // The fake assets hand the menu over without a digest check, so tests can pass damaged menus
    // and still reach the table reads. The game ends with this call, so the tables returned must
    // not point into it.
    morvek_test::FakeAssets game;
    game.menu = std::move(menu);
    game.main = std::move(main);
    return load(game);
}

TEST(MenuTables, ReadsEveryTableInItsShape) {
    ExeBuilder menu, main;
    poke_menu(menu);
    poke_main(main);
    auto t = read(menu.build(), main.build());
    ASSERT_TRUE(t.ok()) << t.error();
    EXPECT_EQ(t->menu_indices[0], -1);
    EXPECT_EQ(t->menu_indices[8], 108);
    EXPECT_EQ(t->menu_words[0], 0xFFFFFFFFu);
    EXPECT_EQ(t->menu_words[18], 1018u);
    EXPECT_EQ(t->menu_grid[0][1], -1);
    EXPECT_EQ(t->menu_grid[1][0], 8);
    EXPECT_EQ(t->menu_grid[3][7], -31);
    EXPECT_EQ(t->menu_points[7], (Point{-70, 140}));
    EXPECT_EQ(t->main_rows[0][0], 0xF0);
    EXPECT_EQ(t->main_rows[3][7], 0xFF);
    EXPECT_EQ(t->first_points[9], (Point{9, -9}));
    EXPECT_EQ(t->second_points[0], (Point{300, -300}));
    EXPECT_EQ(t->second_points[9], (Point{309, -309}));
    using executable::MotionRegistration;
    EXPECT_EQ(t->first_motions, (std::vector<MotionRegistration>{{512, 4}, {513, 7}, {-2, 9}}));
    EXPECT_TRUE(t->second_motions.empty());
}

TEST(MenuTables, ReadsInOrderAndStopsAtTheFirstFault) {
    ExeBuilder menu, main;
    poke_menu(menu);
    // The menu executable ends before the point tables, and the main one has
    // no rows: the main rows come first.
    Bytes short_menu = menu.build();
    // The header takes 2048 bytes, so an address lies in the file at address - load + 2048.
    // Cutting there makes the file end exactly where the first point would start.
    short_menu.resize(kFirstPointsAddress - ExeBuilder::kDefaultLoad + 2048);
    const Bytes no_rows = ExeBuilder().build();
    EXPECT_EQ(read(short_menu, no_rows).error(), "Missing asset bytes 6672+32, length 2048");
    // With the rows in place, the same short menu now fails at its own first missing point: 4
    // bytes wanted at 274636, the file's length.
    poke_main(main);
    EXPECT_EQ(read(short_menu, main.build()).error(), "Missing asset bytes 274636+4, length 274636");
    EXPECT_EQ(read(Bytes(100, 0), main.build()).error(), "Invalid PS-X EXE header");
    // The second hero's registry never ends.
    for (uint32_t i = 0; i < 2048; ++i) menu.poke_i16(kSecondMotionsAddress + 8 * i, 0x7FFF);
    EXPECT_EQ(read(menu.build(), main.build()).error(), "Unterminated motion registry");
}

Result<game::GameAssets> open(const DravelDisc& game, const DravelDisc::Files& files,
                              const game::BuildProfile& profile) {
    auto disc = MORVEK_TRY(disc::Disc::detect(std::make_unique<MemoryReadAt>(game.iso(files).image)));
    return game::GameAssets::open(std::move(disc), profile);
}

TEST(MenuTables, TheMenuExecutableMustBeTheSupportedOne) {
    DravelDisc game;
    // Both executables are filled before files() builds them, and the profile is taken from those
    // same files; a later poke would leave the digests describing other bytes.
    poke_menu(game.menu);
    poke_main(game.main);
    const auto files = game.files();
    const auto profile = DravelDisc::profile(files);

    auto assets = open(game, files, profile);
    ASSERT_TRUE(assets.ok()) << assets.error();
    auto t = load(*assets);
    ASSERT_TRUE(t.ok()) << t.error();
    // The path through the disc and its digest check must give the same tables as the direct read.
    EXPECT_EQ(*t, *read(files.menu, files.main));

    // One byte changed, and the tables gone: refused before any read.
    auto changed = files;
    changed.menu[100] ^= 1;
    changed.menu.resize(4096);
    // Opening does not compare the menu's digest, so it succeeds and the refusal comes from the
    // table load. Had the tables been read first, the cut file would give a missing bytes message.
    auto other = open(game, changed, profile);
    ASSERT_TRUE(other.ok()) << other.error();
    EXPECT_EQ(load(*other).error(), "Unsupported MENU.EXE; expected original VKRM-662.07");

    // Only the menu's digest is removed. The main executable keeps its own, since opening compares
    // that one and would otherwise fail first.
    auto unconfigured = profile;
    unconfigured.menu_exe.sha256.reset();
    unconfigured.origin = "supported-build.json";
    auto bare = open(game, files, unconfigured);
    ASSERT_TRUE(bare.ok()) << bare.error();
    EXPECT_EQ(load(*bare).error(), "Supported-build digests are not configured: supported-build.json");
}

}  // namespace
}  // namespace morvek_assets::frontend
