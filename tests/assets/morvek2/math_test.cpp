/*
 * Tests the reading of math tables from an edition's executable and their use by the shared Math.
 * planted fills the table addresses with words derived from address and salt, so a value read back
 * identifies the place it came from. The quarter wave is unfolded into 4,096 sine and cosine
 * pairs, while the other tables are copied. Verification of the executable precedes the table
 * reads, so a changed file is reported as an unsupported revision.
 */
#include "assets/morvek2/math.h"

#include <gtest/gtest.h>

#include "core/math/math.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_disc.h"

namespace morvek_assets::morvek2::math {
namespace {

using edition::Edition;
using morvek_test::Morvek2Disc;
using morvek_test::planted_word;

Bytes basis_bytes(uint8_t salt) {
    Bytes basis(264);
    // 264 bytes are 33 rows of four 16-bit values. The step 13 is odd, so values repeat only after
    // 256 bytes and a misplaced row or column is noticed.
    for (size_t i = 0; i < basis.size(); ++i) basis[i] = uint8_t(i * 13 + salt);
    return basis;
}

Morvek2Disc planted(Edition edition, uint16_t salt) {
    Morvek2Disc game(edition);
    game.plant_math_words(salt).plant_spline_basis(basis_bytes(uint8_t(salt)));
    return game;
}

TEST(Morvek2MathTables, QuarterWaveExpandsIntoFourQuarters) {
    Morvek2Disc game = planted(Edition::Japan, 5);
    const auto files = game.files();
    const auto tables = math_tables(game.input(files));
    ASSERT_TRUE(tables.ok()) << tables.error();
    EXPECT_TRUE(tables->validate().ok());
    // Words are 2 bytes apart from the Japanese sine address. They do not form a real sine, so the
    // expected pairs depend on index and sign alone.
    const auto q = [](int i) { return planted_word(0x80088198 + 2 * uint32_t(i), 5); };
    const auto neg = [](int16_t v) { return int16_t(-v); };
    // The entries sit on and just past the quarter boundaries, where an index slips most easily.
    // Angle 1025 mirrors to 2048 - 1025 = 1023 for the sine, and its cosine is the negated word 1.
    // The quarter needs word 1024 as well, the peak that both neighbouring quarters share.
    const struct {
        size_t angle;
        int16_t sine, cosine;
    } pairs[] = {
        {0, q(0), q(1024)},         {1, q(1), q(1023)},         {1024, q(1024), q(0)},
        {1025, q(1023), neg(q(1))}, {2048, q(0), neg(q(1024))}, {2049, neg(q(1)), neg(q(1023))},
        {3072, neg(q(1024)), q(0)}, {3073, neg(q(1023)), q(1)}, {4095, neg(q(1)), q(1023)},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.angle);
        EXPECT_EQ(tables->sin_cos[p.angle][0], p.sine);
        EXPECT_EQ(tables->sin_cos[p.angle][1], p.cosine);
    }
}

TEST(Morvek2MathTables, EachEditionReadsItsOwnAddresses) {
    const struct {
        Edition edition;
        uint16_t salt;
        uint32_t sine, arctangent, square_root, fourth;
    } editions[] = {
        {Edition::Europe, 11, 0x80086124, 0x8008AF64, 0x800866B4, 0x80086848},
        {Edition::Japan, 12, 0x80088198, 0x8008CFD8, 0x80088728, 0x800888BC},
    };
    // Kept for the comparison after the loop. A failed ASSERT leaves the test at once, so both
    // entries exist by then.
    std::vector<executable::MathTables> read;
    for (const auto& e : editions) {
        SCOPED_TRACE(int(e.edition));
        Morvek2Disc game = planted(e.edition, e.salt);
        const auto files = game.files();
        const auto tables = math_tables(game.input(files));
        ASSERT_TRUE(tables.ok()) << tables.error();
        EXPECT_EQ(math_tables(game.input(files)).value(), *tables);
        EXPECT_EQ(tables->sin_cos[0][0], planted_word(e.sine, e.salt));
        ASSERT_EQ(tables->arctangent.size(), 1025u);
        EXPECT_EQ(tables->arctangent[0], planted_word(e.arctangent, e.salt));
        EXPECT_EQ(tables->arctangent[1024], planted_word(e.arctangent + 2048, e.salt));
        ASSERT_EQ(tables->square_root.size(), 512u);
        ASSERT_EQ(tables->inverse_square_root.size(), 512u);
        // Copied whole, the window's middle included.
        for (uint32_t i : {0u, 192u, 250u, 319u, 511u}) {
            // The two windows overlap: the second starts 404 bytes, or 202 words, after the first,
            // so square_root[250] and inverse_square_root[48] are the same word. Words planted by
            // address agree with both views.
            EXPECT_EQ(tables->square_root[i], planted_word(e.square_root + 2 * i, e.salt)) << i;
            EXPECT_EQ(tables->inverse_square_root[i], planted_word(e.fourth + 2 * i, e.salt)) << i;
        }
        const Bytes basis = basis_bytes(uint8_t(e.salt));
        EXPECT_EQ(tables->motion_basis[0][0], int16_t(basis[0] | basis[1] << 8));
        // Row 32, column 3 begins at byte 32 * 8 + 3 * 2 = 262 and ends the table. The low byte
        // comes first.
        EXPECT_EQ(tables->motion_basis[32][3], int16_t(basis[262] | basis[263] << 8));
        EXPECT_EQ(tables->motion_basis[1][2], int16_t(basis[12] | basis[13] << 8));
        read.push_back(*tables);
    }
    EXPECT_NE(read[0], read[1]);
}

TEST(Morvek2MathTables, TheExecutableIsVerifiedBeforeAnyTableIsRead) {
    for (const Edition edition : {Edition::Europe, Edition::Japan}) {
        SCOPED_TRACE(int(edition));
        // No tables planted: the executable ends before them.
        Morvek2Disc game(edition);
        const auto files = game.files();
        // The prefix is 20 characters long; the offset and length after it differ between editions
        // and are not pinned.
        EXPECT_EQ(math_tables(game.input(files)).error().substr(0, 20), "Missing asset bytes ");
        auto changed = files;
        changed.game_exe[2100] ^= 0x40;
        DiscInput input = game.input(changed);
        // The profile describes the unchanged files, so the flipped bit no longer matches it. The
        // tables are absent here too, and getting the revision message instead of the length one
        // proves the order of the two checks.
        input.profile = game.profile(files);
        EXPECT_EQ(math_tables(input).error(),
                  "Unsupported " + std::string(edition::label(edition)) + " GAME.EXE revision");
    }
}

TEST(Morvek2MathTables, TheSharedMathRunsOnThem) {
    // A formula sine as the quarter wave, planted over the other tables.
    std::vector<int16_t> quarter;
    for (size_t i = 0; i < kQuarterWaveEntries; ++i)
        quarter.push_back(morvek_test::synthetic_math_tables().sin_cos[i][0]);
    Morvek2Disc game(Edition::Europe);
    // The wave goes in last because plant_math_words also writes to the sine addresses and would
    // otherwise replace it.
    game.plant_math_words(3).plant_spline_basis(basis_bytes(3)).plant_quarter_wave(quarter);
    const auto files = game.files();
    const auto math = morvek_core::math::Math::create(math_tables(game.input(files)).value());
    ASSERT_TRUE(math.ok()) << math.error();
    // A full turn is 4,096 steps and 4,096 also stands for 1.0, so 512 is an eighth of a turn:
    // 4096 * 0.7071 = 2896. The negative angle -512 wraps to 3584, in the last quarter, where the
    // sine is negative and the cosine positive.
    const struct {
        int16_t angle;
        int32_t sine, cosine;
    } angles[] = {{0, 0, 4096},     {512, 2896, 2896}, {1024, 4096, 0},    {1536, 2896, -2896},
                  {2048, 0, -4096}, {3072, -4096, 0},  {-512, -2896, 2896}};
    for (const auto& a : angles) {
        SCOPED_TRACE(a.angle);
        EXPECT_EQ(math->pair(a.angle), std::make_pair(a.sine, a.cosine));
    }
}

}  // namespace
}  // namespace morvek_assets::morvek2::math
