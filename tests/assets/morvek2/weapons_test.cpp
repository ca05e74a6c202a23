/*
 * Checks how the weapon registry in the executable and the attack table, models and textures in
 * the volume's weapon folder become Weapons, model parts and video memory. A test describes rows
 * in a WeaponFiles value, the disc kit turns them into bytes, and load_from() or load_with() runs
 * the loader on that disc; the attack parser is also called directly on bytes. Weapons::load needs
 * both tables, while model() and textures() are separate calls. The last tests encode and decode a
 * sample to show that decoding repeats the loader's row checks.
 */
#include "assets/morvek2/weapons.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "tests/support/asset_bytes.h"
#include "tests/support/codec_checks.h"
#include "tests/support/exe_builder.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/texture_files.h"

namespace morvek_assets::morvek2::weapons {
namespace {

using edition::Edition;
using morvek_test::Morvek2Disc;
using morvek_test::WeaponFiles;
using morvek_test::WeaponRow;

// Takes a disc as it stands, for tests that write more to it than add_weapon_files() does.
Result<Weapons> load_from(const Morvek2Disc& disc) {
    const auto files = disc.files();
    return Weapons::load(disc.input(files));
}

Result<Weapons> load_with(const WeaponFiles& files, Edition edition = Edition::Japan) {
    Morvek2Disc disc(edition);
    disc.add_weapon_files(files);
    return load_from(disc);
}

// Numbers the rows from 0, so that none has the id -1, which would end the table.
std::vector<WeaponRow> rows(size_t count) {
    std::vector<WeaponRow> out(count);
    for (size_t i = 0; i < count; ++i) out[i].id = int16_t(i);
    return out;
}

TEST(Morvek2Weapons, ReadsEveryFieldOfTheRegistryAndTheAttackTable) {
    // The second row has id -2 and must be kept, as -1 is the terminator and other negative ids
    // are not. It also shows a row without a model. In the attack, 0xEE is what the kit leaves in
    // the two trail bytes when a row does not set them.
    const auto weapons = load_with({.registry = {{.id = 3,
                                                  .model = "katana_2",
                                                  .vector_a = {-1, 2, -32768},
                                                  .joint = 63,
                                                  .vector_b = {300, -400, 500},
                                                  .kind = 4,
                                                  .centre = {-7, 8, -9},
                                                  .radius = -120},
                                                 {.id = -2}},
                                    .attacks = {{{.motion = 3, .power = 9}}}});
    ASSERT_TRUE(weapons.ok()) << weapons.error();
    EXPECT_EQ(weapons->edition, Edition::Japan);
    EXPECT_EQ(weapons->parts, (std::vector<Part>{{3, "katana_2", 63, 4, {-1, 2, -32768}, {300, -400, 500}, {-7, 8, -9}, -120},
                                                 {-2, std::nullopt, 0, 0, {}, {}, {}, 0}}));
    EXPECT_EQ(weapons->attacks, (std::vector<Attack>{{3, 9, 0, 0, 0, 0, 0xEE, 0xEE, 0}}));
}

TEST(Morvek2Weapons, RegistryCases) {
    struct Case {
        const char* name;
        std::function<void(WeaponFiles&)> change;
        std::string error;  // empty: read
        size_t parts = 0;
    };
    // Joint 63 and kind 4 are the top of their ranges. The case with both a bad joint and a bad
    // name address tells by its error which check comes first.
    const std::vector<Case> cases = {
        {"the first record ends the table", [](WeaponFiles&) {}, "", 0},
        {"joint 63, kind 4", [](WeaponFiles& f) { f.registry = {{.joint = 63, .kind = 4}}; }, "", 1},
        {"joint 64", [](WeaponFiles& f) { f.registry = {{.joint = 64}}; }, "Invalid Morvek 2 weapon attachment"},
        {"kind 5", [](WeaponFiles& f) { f.registry = {{.kind = 5}}; }, "Invalid Morvek 2 weapon attachment"},
        // The attachment is checked before the name is read.
        {"joint 64 and a name outside the file",
         [](WeaponFiles& f) { f.registry = {{.joint = 64, .name_address = 0x80400000}}; },
         "Invalid Morvek 2 weapon attachment"},
        {"an empty name", [](WeaponFiles& f) { f.registry = {{.model = ""}}; }, "Invalid Morvek 2 weapon model name"},
        {"a-b", [](WeaponFiles& f) { f.registry = {{.model = "a-b"}}; }, "Invalid Morvek 2 weapon model name"},
        {"a name below the base", [](WeaponFiles& f) { f.registry = {{.name_address = 0x80000000}}; },
         "EXE string before base"},
        // The terminator may be record 512 at the latest.
        {"511 rows and the terminator", [](WeaponFiles& f) { f.registry = rows(511); }, "", 511},
        {"512 rows and the terminator", [](WeaponFiles& f) { f.registry = rows(512); },
         "Unterminated Morvek 2 weapon registry"},
        {"a raw terminator after a row",
         [](WeaponFiles& f) {
             // A record is 36 bytes long and begins with its id, where 0xFFFF reads as -1. The row
             // with id 2 behind it must not be counted.
             Bytes end(36, 0);
             morvek_assets::store_u16_le(end.data(), 0xFFFF);
             f.registry = {{.id = 1}, {.raw = end}, {.id = 2}};
         },
         "", 1},
        {"no attack table", [](WeaponFiles& f) { f.attacks.reset(); },
         "Missing Morvek 2 resource o:\\cdimage\\game\\weapon/atktbl.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The base has an empty registry and one attack row. The first case therefore needs no
        // change, and accepted cases must still give one attack.
        WeaponFiles files{.attacks = {{{.motion = 1}}}};
        c.change(files);
        const auto weapons = load_with(files);
        if (!c.error.empty()) {
            EXPECT_EQ(weapons.error(), c.error);
            continue;
        }
        ASSERT_TRUE(weapons.ok()) << weapons.error();
        EXPECT_EQ(weapons->parts.size(), c.parts);
        EXPECT_EQ(weapons->attacks.size(), 1u);
        // None of the accepted cases names a model. Such a row must give no value, not an empty
        // string, which is an invalid name.
        for (const Part& part : weapons->parts) EXPECT_FALSE(part.model.has_value());
    }
}

TEST(Morvek2Weapons, ARegistryRunningOffTheExecutable) {
    for (const Edition edition : {Edition::Europe, Edition::Japan}) {
        SCOPED_TRACE(int(edition));
        // Zero-filled records are rows of id 0 up to the end of the file.
        Morvek2Disc disc(edition);
        disc.add_weapon_files({.registry = {{.id = 4}}, .terminated = false});
        const auto files = disc.files();
        // Turns the table's load address into a file offset; the loaded image begins 2048 bytes
        // into the file.
        const uint64_t table = edition::addresses(edition).weapon_table - morvek_test::ExeBuilder::kDefaultLoad + 2048;
        const uint64_t whole = (files.game_exe.size() - table) / kRecordSize;
        // With kMaxRows or more whole records left in the file, the row limit could end the read
        // first and give a different error.
        ASSERT_LT(whole, kMaxRows);
        // The read fails at the first record that does not fit, which starts after the whole ones.
        // With 100 bytes left, for instance, two records of 36 fit and the third, at table + 72,
        // is reported.
        EXPECT_EQ(Weapons::load(disc.input(files)).error(),
                  "Missing asset bytes " + std::to_string(table + kRecordSize * whole) + "+36, length " +
                      std::to_string(files.game_exe.size()));
    }
}

TEST(Morvek2Weapons, EachEditionReadsItsOwnTable) {
    for (const Edition edition : {Edition::Europe, Edition::Japan}) {
        SCOPED_TRACE(int(edition));
        const Edition other = edition == Edition::Europe ? Edition::Japan : Edition::Europe;
        Morvek2Disc disc(edition);
        disc.add_weapon_files({.registry = {{.id = int16_t(10 + int(edition)), .model = "own"}}});
        // The other edition's address gets a readable table too, so a loader using the wrong
        // address would return id 99 and be caught by the comparison, not fail by accident.
        const uint32_t elsewhere = edition::addresses(other).weapon_table;
        disc.game.poke(elsewhere, morvek_test::weapon_registry({{.id = 99, .model = "other"}}, elsewhere));
        const auto weapons = load_from(disc);
        ASSERT_TRUE(weapons.ok()) << weapons.error();
        EXPECT_EQ(weapons->edition, edition);
        ASSERT_EQ(weapons->parts.size(), 1u);
        EXPECT_EQ(weapons->parts[0].id, 10 + int(edition));
        EXPECT_EQ(weapons->parts[0].model, "own");
    }
}

TEST(Morvek2Weapons, AttackTables) {
    // attack_table() writes the given rows and adds no terminator, so a test has to supply one
    // with record(-1).
    const auto record = [](int16_t id) {
        Bytes out = morvek_test::attack_table({{.motion = id}});
        return out;
    };
    const auto join = [](std::vector<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Two whole records are followed by 8 bytes that start like a terminator. The id -1 is there,
    // but a record cut short does not end the table.
    Bytes ending_in_part = join({record(1), record(2)});
    ending_in_part.insert(ending_in_part.end(), {0xFF, 0xFF, 0, 0, 0, 0, 0, 0});
    struct Case {
        const char* name;
        Bytes table;
        std::string error;
        size_t attacks = 0;
    };
    const std::vector<Case> cases = {
        {"-1 in the second record", join({record(1), record(-1)}), "", 1},
        {"-1 first", join({record(-1), record(2)}), "", 0},
        {"no terminator", join({record(1), record(2)}), "Unterminated Morvek 2 attack table"},
        {"-1 only in a partial record", ending_in_part, "Unterminated Morvek 2 attack table"},
        {"nothing", {}, "Unterminated Morvek 2 attack table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parses the bytes directly, with no disc or volume in between; an empty table therefore
        // counts as unterminated and not as a missing resource.
        const auto got = attacks(c.table);
        if (!c.error.empty()) {
            EXPECT_EQ(got.error(), c.error);
            continue;
        }
        ASSERT_TRUE(got.ok()) << got.error();
        EXPECT_EQ(got->size(), c.attacks);
    }

    // Every field, the bytes above 127 unsigned.
    const auto full = attacks(morvek_test::attack_table({{.motion = -300,
                                                           .power = 200,
                                                           .steering = 129,
                                                           .combo = 255,
                                                           .start = 130,
                                                           .end = 131,
                                                           .trail_start = 132,
                                                           .trail_end = 250,
                                                           .mask = 0x80000001},
                                                          {.motion = -1}}));
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(*full, (std::vector<Attack>{{-300, 200, 129, 255, 130, 131, 132, 250, 0x80000001}}));
}

TEST(Morvek2Weapons, Queries) {
    Weapons weapons;
    // Id 2 occurs three times with a 5 in between, so parts_of() has to pass over a row and keep
    // the table's order. Attack id 7 occurs twice, and attack() must return the first, with power
    // 1 and not 3.
    weapons.parts = {{.id = 2, .joint = 1}, {.id = 5, .joint = 2}, {.id = 2, .joint = 3}, {.id = 2, .joint = 4}};
    weapons.attacks = {{.id = 7, .power = 1}, {.id = 8, .power = 2}, {.id = 7, .power = 3}};

    std::vector<uint16_t> joints;
    for (const Part& part : weapons.parts_of(2)) joints.push_back(part.joint);
    EXPECT_EQ(joints, (std::vector<uint16_t>{1, 3, 4}));
    // The equal address shows that parts_of() refers to the rows inside weapons and copies
    // nothing, so its result must not outlive weapons or a change to the parts vector.
    EXPECT_EQ(&*weapons.parts_of(5).begin(), &weapons.parts[1]);  // in place
    EXPECT_TRUE(weapons.parts_of(3).empty());
    EXPECT_TRUE(Weapons{}.parts_of(0).empty());

    ASSERT_TRUE(weapons.attack(7).has_value());
    EXPECT_EQ(weapons.attack(7)->power, 1);
    EXPECT_EQ(weapons.attack(8)->power, 2);
    EXPECT_FALSE(weapons.attack(9).has_value());
}

TEST(Morvek2Weapons, Models) {
    Morvek2Disc disc;
    morvek_test::Mdl two;
    // The second joint has joint 0 as its parent and an offset of mixed signs. The checks below
    // look at that joint, so both the order of the joints and the signs must survive the load.
    two.joints = {{.parent = -1, .offset = {1, 2, 3}, .vertices = {{{0, 0, 0}, 0}}},
                  {.parent = 0, .offset = {-4, 5, -6}, .vertices = {{{9, 0, 0}, 1}, {{0, 9, 0}, 2}}}};
    two.faces = {morvek_test::MdlFace::triangle(0, 1, 2)};
    disc.add_weapon_files({.models = {{"yari", morvek_test::mdl(two)}}});
    const auto files = disc.files();
    const DiscInput input = disc.input(files);

    const auto parts = model(input, "yari");
    ASSERT_TRUE(parts.ok()) << parts.error();
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[1].parent, 0);
    EXPECT_EQ((*parts)[1].offset, (Short3{-4, 5, -6}));
    EXPECT_EQ(model(input, "kunai").error(), "Missing Morvek 2 resource o:\\cdimage\\game\\weapon/kunai.mdl");
}

TEST(Morvek2Weapons, Textures) {
    std::vector<Bytes> broken_second = morvek_test::small_tims(2);
    // The bad picture stands behind a good one, so the loader has to get as far as the second
    // entry to fail.
    broken_second[1] = morvek_test::tim(3, {{.width = 1, .height = 1}});
    struct Case {
        const char* name;
        std::optional<Bytes> archive;
        std::string error;
    };
    // The 257 case stores one picture but gives 257 as the count, so it is the count that is
    // refused. One byte is too short even for the 2-byte read at offset 0. For the 24-bit entry
    // the expected text comes from upload_tim() on the same bytes, so the archive loader must pass
    // that error on unchanged.
    const std::vector<Case> cases = {
        {"256 entries", morvek_test::texture_archive(morvek_test::small_tims(256)), ""},
        {"257 entries", morvek_test::texture_archive(morvek_test::small_tims(1), 257),
         "Excessive Morvek 2 weapon textures"},
        {"one byte", Bytes{1}, "Missing asset bytes 0+2, length 1"},
        {"a 24-bit second entry", morvek_test::texture_archive(broken_second),
         morvek_assets::texture::Vram{}.upload_tim(broken_second[1]).error()},
        {"no archive", std::nullopt, "Missing Morvek 2 resource o:\\cdimage\\game\\weapon/weapon.arc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Morvek2Disc disc;
        disc.add_weapon_files({.textures = c.archive});
        const auto files = disc.files();
        const auto vram = textures(disc.input(files));
        if (!c.error.empty()) {
            EXPECT_EQ(vram.error(), c.error);
            continue;
        }
        ASSERT_TRUE(vram.ok()) << vram.error();
        // With 256 pictures uploaded, column 255 of the first row must hold 0x100 + 255 = 0x1FF,
        // so a load that stopped early would be noticed.
        EXPECT_EQ(vram->pixels[0], 0x100);
        EXPECT_EQ(vram->pixels[255], 0x100 + 255);
    }

    // The plain TIM upload: a palette entry 0x0001 stays as stored, where
    // the second game's rule would give it bit 15.
    std::vector<uint16_t> palette(16, 0x0002);
    palette[1] = 0x0001;
    Morvek2Disc disc;
    disc.add_weapon_files({.textures = morvek_test::texture_archive({morvek_test::tim(
                               8, {{.x = 0, .y = 480, .width = 16, .height = 1, .words = palette},
                                   {.x = 64, .y = 0, .width = 2, .height = 2}})})});
    const auto files = disc.files();
    const auto vram = textures(disc.input(files));
    ASSERT_TRUE(vram.ok()) << vram.error();
    // Video memory is 1024 words wide, so palette entry 1, in column 1 of row 480, is at index 480
    // * 1024 + 1 = 491521.
    EXPECT_EQ(vram->pixels[480 * 1024 + 1], 0x0001);
}

// Two rows share id 3, the second has no model, and several numbers are at the ends of their
// types, such as -32768, 32767 and 255. The whole sample is valid, so a decode error in the last
// test comes from the change made there.
Weapons sample() {
    Weapons weapons{.edition = Edition::Europe};
    weapons.parts = {{3, "katana", 63, 4, {-1, -2, -32768}, {5, -6, 7}, {-300, 0, 32767}, -9},
                     {3, std::nullopt, 0, 0, {}, {}, {}, 0}};
    weapons.attacks = {{-5, 255, 128, 1, 2, 3, 4, 5, 0x80000001}};
    return weapons;
}

TEST(Morvek2Weapons, BinaryForm) {
    const Weapons weapons = sample();
    const std::vector<uint8_t> bytes = codec::encode(weapons);
    const auto back = codec::decode<Weapons>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, weapons);
    morvek_test::expect_truncations_end_early<Weapons>(bytes);
}

// A decoded registry is held to what a loaded one guarantees.
TEST(Morvek2Weapons, DecodedRowsAreChecked) {
    struct Case {
        const char* name;
        std::function<void(Part&)> change;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"joint 64", [](Part& p) { p.joint = 64; }, "Invalid Morvek 2 weapon attachment"},
        {"kind 5", [](Part& p) { p.kind = 5; }, "Invalid Morvek 2 weapon attachment"},
        {"model a-b", [](Part& p) { p.model = "a-b"; }, "Invalid Morvek 2 weapon model name"},
        {"an empty model", [](Part& p) { p.model = ""; }, "Invalid Morvek 2 weapon model name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Weapons weapons = sample();
        // Changing the second row shows that the checks go on past the first. encode() writes the
        // bad value as it is, and decode() must refuse it with the same message that the loader
        // gives.
        c.change(weapons.parts[1]);
        EXPECT_EQ(codec::decode<Weapons>(codec::encode(weapons)).error(), c.error);
    }
}

}  // namespace
}  // namespace morvek_assets::morvek2::weapons
