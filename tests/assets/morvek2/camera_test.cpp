#include "assets/morvek2/camera.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "tests/support/morvek2_disc.h"

namespace morvek_assets::morvek2::camera {
namespace {

using edition::Edition;
using morvek_test::Morvek2Disc;

// Every value distinct, vectors with negative components, modes 0 to 21.
Tables marked() {
    Tables t;
    int16_t n = 1;
    const auto next = [&] { return ++n; };
    const auto vector = [&] { return Short3{next(), int16_t(-next()), next()}; };
    for (auto& entry : t.first_setups)
        for (auto& record : entry)
            for (auto& v : record) v = vector();
    for (size_t i = 0; i < t.leading_modes.size(); ++i) t.leading_modes[i] = int16_t(21 - i);
    for (size_t i = 0; i < t.modes.size(); ++i) t.modes[i] = int16_t(i % 22);
    for (auto& entry : t.second_setups)
        for (auto& record : entry)
            for (auto& v : record) v = vector();
    for (auto& triple : t.triples) triple = {next() * 70000, -next() * 3, next()};
    for (auto& v : t.first_values) v = int16_t(-next());
    for (auto& v : t.second_values) v = next();
    t.first_vector = vector();
    t.second_vector = vector();
    for (auto& pair : t.pairs) pair = {int16_t(-next()), next()};
    return t;
}

TEST(Morvek2Camera, LoadsEveryTableFromTheJapaneseDisc) {
    const Tables tables = marked();
    Morvek2Disc game(Edition::Japan);
    game.plant_camera(tables);
    const auto files = game.files();
    const auto loaded = Tables::load(game.input(files));
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(*loaded, tables);
}

TEST(Morvek2Camera, SlotTablesLieBackToBack) {
    // Markers poked by hand at each boundary, every other byte zero.
    Morvek2Disc game(Edition::Japan);
    game.game
        .poke_i16(0x800845A8 - 32 + 24, 101)  // last set-up record, fourth vector
        .poke_i16(0x800845A8, 5)              // first leading mode
        .poke_i16(0x800845A8 + 16, 6)         // last leading mode
        .poke_i16(0x800845A8 + 20, 7)         // first mode
        .poke_i16(0x8008463C - 4, 8)          // last mode
        .poke_i16(0x8008463C + 2, 102)        // second set-up, y of the first vector
        .poke_i16(0x800849BC - 32 + 30, 103)  // its last slot, past the fourth vector: not read
        .poke_i16(0x800849BC - 32 + 28, 104)  // the fourth vector's z
        .poke_u32(0x800849BC, 0xFFFFFFFE)     // first triple
        .poke_u32(0x800849BC + 12, 105)       // after the first triple: not read
        .poke_u32(0x80084B0C - 16 + 8, 106)   // last triple's third value
        .poke_i16(0x80084B0C, 107)            // first of the first six values
        .poke_i16(0x80084B1C + 10, 108)       // last of the second six
        .poke_i16(0x8008E9A8 + 4, 109)        // first vector's z
        .poke_i16(0x8008E9B0, -110)           // second vector's x
        .poke_i16(0x80013060 + 62, 111);      // last pair's second value
    const auto files = game.files();
    const auto loaded = Tables::load(game.input(files));
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    Tables expected;
    expected.first_setups[21][1][3] = {101, 0, 0};
    expected.leading_modes[0] = 5;
    expected.leading_modes[4] = 6;
    expected.modes[0] = 7;
    expected.modes[31] = 8;
    expected.second_setups[0][0][0] = {0, 102, 0};
    expected.second_setups[6][3][3] = {0, 0, 104};
    expected.triples[0][0] = -2;
    expected.triples[20][2] = 106;
    expected.first_values[0] = 107;
    expected.second_values[5] = 108;
    expected.first_vector = {0, 0, 109};
    expected.second_vector = {-110, 0, 0};
    expected.pairs[15][1] = 111;
    EXPECT_EQ(*loaded, expected);
}

TEST(Morvek2Camera, ModesBelow22) {
    const struct {
        const char* what;
        bool leading;
        size_t index;
        int16_t mode;
        bool valid;
    } cases[] = {
        {"mode 21", false, 31, 21, true},
        {"mode 22", false, 3, 22, false},
        {"leading mode 22", true, 4, 22, false},
        {"mode 0x7FFF", false, 0, 0x7FFF, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tables tables = marked();
        (c.leading ? tables.leading_modes[c.index] : tables.modes[c.index]) = c.mode;
        Morvek2Disc game(Edition::Japan);
        game.plant_camera(tables);
        const auto files = game.files();
        const auto loaded = Tables::load(game.input(files));
        const auto decoded = codec::decode<Tables>(codec::encode(tables));
        if (c.valid) {
            EXPECT_EQ(loaded.value(), tables);
            EXPECT_EQ(decoded.value(), tables);
        } else {
            EXPECT_EQ(loaded.error(), "Invalid Morvek 2 camera mode");
            EXPECT_EQ(decoded.error(), "Invalid Morvek 2 camera mode");
        }
    }
    // A mode of 22 in a slot's unread half is never seen.
    Morvek2Disc game(Edition::Japan);
    game.plant_camera(marked());
    game.game.poke_i16(0x800845A8 + 4 * 9 + 2, 22);
    const auto files = game.files();
    EXPECT_TRUE(Tables::load(game.input(files)).ok());
}

TEST(Morvek2Camera, TheEuropeanDiscIsRefusedAfterItsExecutableIsVerified) {
    Morvek2Disc europe(Edition::Europe);
    europe.plant_camera(marked());
    const auto files = europe.files();
    EXPECT_EQ(Tables::load(europe.input(files)).error(), "Native Morvek 2 camera requires the Japanese disc");
    auto changed = files;
    changed.game_exe[2050] ^= 1;
    DiscInput input = europe.input(changed);
    input.profile = europe.profile(files);
    EXPECT_EQ(Tables::load(input).error(), "Unsupported Morvek 2 (Europe) GAME.EXE revision");
    // A Japanese executable too short for the tables.
    Morvek2Disc bare(Edition::Japan);
    const auto bare_files = bare.files();
    EXPECT_EQ(Tables::load(bare.input(bare_files)).error().substr(0, 20), "Missing asset bytes ");
}

TEST(Morvek2Camera, BinaryFormRoundTrips) {
    const Tables tables = marked();
    const Bytes bytes = codec::encode(tables);
    EXPECT_EQ(codec::decode<Tables>(bytes).value(), tables);
    // Fixed arrays carry no counts: the first bytes are the first vector.
    EXPECT_EQ(bytes[0], codec::zigzag<int16_t>(tables.first_setups[0][0][0][0]));
    EXPECT_EQ(bytes[1], codec::zigzag<int16_t>(tables.first_setups[0][0][0][1]));
    EXPECT_EQ(codec::encode(Tables{}).size(),
              size_t(22 * 2 * 4 * 3 + 5 + 32 + 7 * 4 * 4 * 3 + 21 * 3 + 6 + 6 + 3 + 3 + 32));
}

}  // namespace
}  // namespace morvek_assets::morvek2::camera
