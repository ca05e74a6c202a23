/*
 * Checks the readers behind the Japanese menu: the menu program itself, its sprite table, its
 * mission rules, and the whole set of resources loaded together. Small programs are built in
 * memory with ExeBuilder, with tables placed at chosen addresses, while complete discs come from
 * Morvek2Disc. Changes to a disc or a program have to be made before files() or build() is called,
 * since those produce the bytes that are read. Refusal cases alter one detail of a valid setup and
 * compare the exact error text, which also fixes the order in which some checks run.
 */
#include "assets/morvek2/selection.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "assets/executable.h"
#include "assets/morvek2/texture.h"
#include "assets/sha256.h"
#include "tests/support/model_files.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/pattern.h"

namespace morvek_assets::morvek2::selection {
namespace {

using edition::Edition;
using morvek_assets::executable::Executable;
using morvek_test::ExeBuilder;
using morvek_test::MenuFiles;
using morvek_test::MenuRules;
using morvek_test::Morvek2Disc;
using morvek_test::tim;
using Image = morvek_assets::frontend::Image;

// "ミッション" in Shift_JIS.
const Bytes kMission = {0x83, 0x7E, 0x83, 0x62, 0x83, 0x56, 0x83, 0x87, 0x83, 0x93};

// Counts the logged reads that touch a file's bytes, which lets a test prove that a file was not
// read at all.
size_t reads_of(const DiscInput& input, const morvek_test::ReadList& log, std::string_view path) {
    const auto entry = input.disc.find(path).value();
    const uint64_t start = uint64_t(entry.extent) * disc::kBlockSize, end = start + entry.size;
    size_t n = 0;
    // Both ranges exclude their end, and the comparison adds 0 or 1. For a file at bytes 4096 to
    // 6096, a read of 2048 bytes at 2048 stops exactly at its start and is not counted; one byte
    // more and it would be.
    for (const auto& [offset, length] : log) n += offset < end && offset + length > start;
    return n;
}

TEST(Morvek2Selection, ExecutableIsTheJapaneseMenuProgramOfTheProfile) {
    {
        Morvek2Disc europe(Edition::Europe);
        // The European disc gets its menu program through the same call as the Japanese one below,
        // so the edition alone is the reason for the refusal.
        europe.menu();
        const auto files = europe.files();
        EXPECT_EQ(executable(europe.input(files)).error(), "Native Morvek 2 menus require the Japanese disc");
    }
    Morvek2Disc game;
    // Changing a word gives the program contents of its own, so the comparison below shows that
    // the disc's actual bytes are returned. It must happen before files().
    game.menu().poke_u32(kMusicCue, 0x12345678);
    const auto files = game.files();
    DiscInput input = game.input(files);
    EXPECT_EQ(executable(input).value(), *files.menu_exe);
    // A digest of the proper length that does not match means an unsupported revision.
    input.profile.japan.menu_executable_digest = std::string(64, '0');
    EXPECT_EQ(executable(input).error(), "Unsupported Japanese Morvek 2 MENU.EXE revision");
    // A digest that is absent is refused too, with its own message. It must not be taken as
    // permission to skip the check.
    input.profile.japan.menu_executable_digest.reset();
    EXPECT_EQ(executable(input).error(), "Morvek 2 supported-build digests are not configured: test profile");

    const auto without = Morvek2Disc().files();
    EXPECT_FALSE(executable(Morvek2Disc().input(without)).ok());
}

TEST(Morvek2Selection, ExecutableOfTwoMebibytesIsCheckedAndOneByteMoreIsNeverRead) {
    // The limit is inclusive: kMaxMenuSize passes and one byte more does not.
    for (const uint64_t size : {kMaxMenuSize, kMaxMenuSize + 1}) {
        SCOPED_TRACE(size);
        Morvek2Disc game;
        const Bytes menu = morvek_test::pattern_bytes(size, 0x4D45);
        game.extra_files[std::string(kMenuPath)] = menu;
        const auto files = game.files();
        auto log = std::make_shared<morvek_test::ReadList>();
        DiscInput input = game.logged_input(files, log);
        // The digest is made to fit the contents at both sizes, so in the larger case nothing but
        // the size can cause the refusal.
        input.profile.japan.menu_executable_digest = sha256::hex_digest(menu);
        const auto got = executable(input);
        if (size == kMaxMenuSize) {
            EXPECT_EQ(got.value(), menu);
        } else {
            EXPECT_EQ(got.error(), "Excessive Morvek 2 menu executable size");
            // The size is known from the disc's directory entry, so the refusal has to come before
            // any byte of the file is fetched.
            EXPECT_EQ(reads_of(input, *log, kMenuPath), 0u);
        }
    }
}

using Sprites = std::vector<Sprite>;

// Makes a sprite in which just the fields that decide validity vary. The rest hold fixed,
// differing values, one of them negative, so swapped fields or a lost sign would fail the
// comparison.
Sprite sprite(uint8_t flags, uint8_t sheet, uint8_t period = 0) {
    return {.flags = flags, .sheet = sheet, .x = -3, .y = 200, .aux = 17, .period = period, .step = 4};
}

TEST(Morvek2Selection, SpriteLayoutEndsAtItsTerminatorWithinSixtyFourRecords) {
    constexpr uint32_t kAt = 0x80130000;
    const Sprites eighteen = morvek_test::menu_layout();
    const Sprites sixty_three(63, sprite(1, 6));
    const Sprites sixty_four(64, sprite(1, 6));
    // The wanted result is either the list of sprites or an error text, and the type held by the
    // variant tells the loop which one to check.
    struct Case {
        const char* name;
        Bytes table;
        std::variant<Sprites, std::string> want;
    };
    const std::string invalid = "Invalid Japanese menu sprite";
    // Sheets run from 0 to 6. Flags of 0x40 and 0x80 need a period other than zero, while 0x3F
    // does without one. The terminator counts toward the 64 records: 63 sprites fit, but with 64
    // the terminator is the 65th record and is never reached.
    const Case cases[] = {
        {"terminator as the 19th record", morvek_test::menu_sprites(eighteen), eighteen},
        {"terminator first", morvek_test::menu_sprites({}), Sprites{}},
        {"sheet 6", morvek_test::menu_sprites({sprite(1, 6)}), Sprites{sprite(1, 6)}},
        {"sheet 7", morvek_test::menu_sprites({sprite(1, 7)}), invalid},
        {"flags 0x3F without a period", morvek_test::menu_sprites({sprite(0x3F, 0)}), Sprites{sprite(0x3F, 0)}},
        {"flags 0x40 without a period", morvek_test::menu_sprites({sprite(0x40, 0)}), invalid},
        {"flags 0x80 without a period", morvek_test::menu_sprites({sprite(0x80, 0)}), invalid},
        {"flags 0x80 with period 2", morvek_test::menu_sprites({sprite(0x80, 0, 2)}), Sprites{sprite(0x80, 0, 2)}},
        {"terminator as the 64th record", morvek_test::menu_sprites(sixty_three), sixty_three},
        {"64 sprites", morvek_test::menu_sprites(sixty_four), std::string("Unterminated Japanese menu layout")},
        {"a bad 64th sprite before the missing terminator",
         [&] {
             Sprites bad = sixty_three;
             // Records are checked as they are read, so the bad 64th sprite is reported before the
             // lack of a terminator is noticed.
             bad.push_back(sprite(1, 7));
             return morvek_test::menu_sprites(bad);
         }(),
         invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExeBuilder builder(morvek_test::kMenuLoad);
        builder.poke(kAt, c.table);
        // Whatever follows the table reads as a sprite that would be valid.
        builder.poke(kAt + uint32_t(c.table.size()), morvek_test::menu_sprites(Sprites(70, sprite(1, 0)), false));
        const Bytes bytes = builder.build();
        const Executable exe = Executable::create(bytes).value();
        // The last argument is the number of sheets, which makes 6 the highest sheet a sprite may
        // name.
        const auto got = sprites(exe, kAt, 7);
        if (const auto* want = std::get_if<Sprites>(&c.want)) {
            EXPECT_EQ(got.value(), *want);
        } else {
            EXPECT_EQ(got.error(), std::get<std::string>(c.want));
        }
    }
    // A sprite counts as animated from flag 0x80 on. That is narrower than the period rule above,
    // which already applies at 0x40.
    EXPECT_TRUE(sprite(0x80, 0).animated());
    EXPECT_FALSE(sprite(0x7F, 0).animated());

    // Two sprites and no terminator at the very end of the file: the third
    // record is the readers' refusal.
    constexpr uint32_t kEnd = 0x80131000, kLast = kEnd - 20;
    ExeBuilder builder(morvek_test::kMenuLoad);
    builder.extend_to(kEnd);
    builder.poke(kLast, morvek_test::menu_sprites({sprite(1, 0), sprite(1, 1)}, false));
    const Bytes bytes = builder.build();
    // The expected message depends on the file stopping exactly here, so the test ends early if
    // the builder has made it longer.
    ASSERT_EQ(builder.end_address(), kEnd);
    const Executable exe = Executable::create(bytes).value();
    // Converts an address into a file offset: the distance from the load address plus the
    // 2048-byte header in front of the loaded data.
    const uint64_t offset = kLast - morvek_test::kMenuLoad + 2048;
    // The refused range starts at the table and not at the third record: three records need 30
    // bytes from there, and 20 are left.
    EXPECT_EQ(sprites(exe, kLast, 7).error(),
              "Missing asset bytes " + std::to_string(offset) + "+30, length " + std::to_string(bytes.size()));
}

// Hero 0 offers slots 0 and 1, hero 2 slot 10; every other slot is empty.
MenuRules some_rules() {
    MenuRules rules;
    // Texts are numbered hero * 11 + slot. Hero 0 with slots 0 and 1 uses texts 0 and 1, and hero
    // 2 with slot 10 uses 2 * 11 + 10 = 32, which is why the texts below have those numbers.
    rules.rows[0][0] = 0;
    // 39 is the highest slot value accepted; 40 is refused in the cases further down.
    rules.rows[0][1] = 39;
    rules.rows[2][10] = 12;
    rules.texts[{0, 0}] = kMission;
    rules.texts[{0, 2}] = {'A', 'b'};
    rules.texts[{1, 1}] = {0x82, 0xA0};
    rules.texts[{32, 0}] = {'z'};
    // Consecutive values in one sequence and single moving bits in the other make a shifted,
    // shortened or swapped sequence visible.
    for (size_t i = 0; i < rules.first_sequence.size(); ++i) rules.first_sequence[i] = uint16_t(0x1000 + i);
    for (size_t i = 0; i < rules.second_sequence.size(); ++i) rules.second_sequence[i] = uint16_t(0x8000 >> (i % 16));
    return rules;
}

// Writes the rules into a small menu program and parses them back. If the program itself cannot be
// opened, that error is returned in place of a parsing error.
Result<Rules> parse_rules(const MenuRules& rules) {
    ExeBuilder builder(morvek_test::kMenuLoad);
    // Fixing the end of the file first gives the case of a text near the end a known address and
    // length to work with.
    builder.extend_to(0x80132000);
    for (const auto& [address, bytes] : morvek_test::menu_rules(rules)) builder.poke(address, bytes);
    const Bytes bytes = builder.build();
    const Executable exe = MORVEK_TRY(Executable::create(bytes));
    return Rules::parse(exe);
}

TEST(Morvek2Selection, RulesReadSlotsTextsAndSequences) {
    const MenuRules given = some_rules();
    const Rules rules = parse_rules(given).value();
    // Starts from default rules, so every slot and text not set here is also checked to be empty.
    Rules want;
    want.slots[0][0] = 0;
    want.slots[0][1] = 39;
    want.slots[2][10] = 12;
    want.texts[0] = {"ミッション", "", "Ab"};
    // Texts are converted from Shift_JIS while parsing: the bytes 0x82 0xA0 become "あ". The two
    // lines left unset come back as empty strings.
    want.texts[1] = {"", "あ", ""};
    want.texts[32] = {"z", "", ""};
    want.first_sequence = given.first_sequence;
    want.second_sequence = given.second_sequence;
    EXPECT_EQ(rules, want);
}

TEST(Morvek2Selection, RulesRefuseBadSlotsAndTexts) {
    using Change = std::function<void(MenuRules&)>;
    struct Case {
        const char* name;
        Change change;
        std::optional<std::string> error;  // none: it loads
    };
    // The first two bytes mark little-endian UTF-16, so 0x42 0x30 is U+3042 and 0x44 0x30 is
    // U+3044.
    const Bytes utf16 = {0xFF, 0xFE, 0x42, 0x30, 0x44, 0x30};
    // A row holds 11 slots, at bytes 0 to 10, so whatever is in byte 11 is ignored. A text is
    // fetched as a block of 128 bytes that must contain its zero: 127 characters fit and 128 do
    // not. For the same reason a text that starts 127 bytes before the end of the file is refused,
    // however short it is.
    const Case cases[] = {
        {"slot byte 40", [](MenuRules& r) { r.rows[1][4] = 40; }, "Invalid Japanese mission name"},
        {"slot byte 254", [](MenuRules& r) { r.rows[2][0] = 254; }, "Invalid Japanese mission name"},
        {"garbage in byte 11 of a row", [](MenuRules& r) { r.rows[0][11] = 77; }, std::nullopt},
        {"a 127-byte text with its zero", [](MenuRules& r) { r.texts[{0, 1}] = Bytes(127, 'x'); }, std::nullopt},
        {"128 non-zero bytes", [](MenuRules& r) { r.texts[{0, 1}] = Bytes(128, 'x'); },
         "Unterminated Japanese mission text"},
        {"an empty slot's garbage pointers are never read",
         [](MenuRules& r) {
             // Text 5 belongs to hero 0, slot 5, which is empty. The address lies below the load
             // address and would be refused if it were followed, as the case with text 1 shows.
             for (size_t line = 0; line < 3; ++line) r.pointers[{5, line}] = 0x00000004;
         },
         std::nullopt},
        {"a malformed text", [](MenuRules& r) { r.texts[{0, 1}] = {'a', 0x81, 0x7F}; },
         "Invalid Japanese mission text encoding"},
        {"a lone UTF-16 surrogate", [](MenuRules& r) { r.texts[{0, 1}] = {0xFE, 0xFF, 0xDC, 0x01}; },
         "Invalid Japanese mission text encoding"},
        {"a pointer below the load address", [](MenuRules& r) { r.pointers[{1, 2}] = 0x80000000; },
         "EXE address before base"},
        {"a text too near the end of the file", [](MenuRules& r) { r.pointers[{1, 2}] = 0x80132000 - 127; },
         "Missing asset bytes " + std::to_string(0x80132000 - 127 - morvek_test::kMenuLoad + 2048) + "+128, length " +
             std::to_string(0x80132000 - morvek_test::kMenuLoad + 2048)},
        {"UTF-8 and UTF-16 marked texts",
         [&](MenuRules& r) {
             // The first three bytes mark UTF-8, and the other three are "あ" in that encoding. The
             // mark must not end up in the text.
             r.texts[{0, 1}] = {0xEF, 0xBB, 0xBF, 0xE3, 0x81, 0x82};
             r.texts[{1, 0}] = utf16;
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuRules rules = some_rules();
        c.change(rules);
        const auto got = parse_rules(rules);
        if (c.error) {
            EXPECT_EQ(got.error(), *c.error);
        } else {
            ASSERT_TRUE(got.ok()) << got.error();
        }
    }
    // The loop above just checks that marked texts load. Here the same texts are parsed again to
    // compare the converted strings.
    MenuRules marked = some_rules();
    marked.texts[{0, 1}] = {0xEF, 0xBB, 0xBF, 0xE3, 0x81, 0x82};
    marked.texts[{1, 0}] = utf16;
    const Rules rules = parse_rules(marked).value();
    EXPECT_EQ(rules.texts[0][1], "あ");
    EXPECT_EQ(rules.texts[1][0], "あい");
    EXPECT_EQ(rules.texts[5], (std::array<std::string, 3>{}));
}

// A 4-bit picture of 4 x 1 pixels (indices 0 to 3) over a 16-entry palette.
Bytes palette_picture(uint16_t entry) {
    // The caller picks the colour of index 3, and that colour decides how the loader treats the
    // whole picture. The other three are the same for both pictures.
    std::vector<uint16_t> palette(16, 0x0000);
    palette[1] = 0x1234;
    palette[2] = 0x8000;
    palette[3] = entry;
    // The palette block comes first and the pixels second. One 16-bit word holds four 4-bit
    // indices, lowest bits first, so 0x3210 draws the indices 0, 1, 2 and 3 from left to right.
    return tim(8, {{.x = 0, .y = 480, .width = 16, .height = 1, .words = palette},
                   {.x = 64, .y = 0, .width = 1, .height = 1, .words = {0x3210}}});
}

MenuFiles full_files() {
    MenuFiles files;
    files.rules = some_rules();
    files.sheets[0] = palette_picture(0x7FFF);
    files.sheets[1] = palette_picture(0x8001);
    files.layout_value = -321;
    // Channel 31 is the highest one accepted. The end of 1 turns into sector 150 in the loaded
    // track, and the music file must be long enough for that.
    files.music = {.number = 1, .flag = 0, .channel = 31, .start = 0, .end = 1};
    return files;
}

// Builds a disc from the given menu files and loads it. The optional change is applied to the disc
// after the files are added and before its contents are built.
Result<Resources> load(const MenuFiles& files, const std::function<void(Morvek2Disc&)>& change = {}) {
    Morvek2Disc game;
    game.add_menu_files(files);
    if (change) change(game);
    const auto built = game.files();
    return Resources::load(game.input(built));
}

TEST(Morvek2Selection, ResourcesLoadEveryField) {
    const MenuFiles files = full_files();
    Morvek2Disc game;
    game.add_menu_files(files);
    const auto built = game.files();
    const DiscInput input = game.input(built);
    const Resources got = Resources::load(input).value();

    EXPECT_EQ(got.rules, parse_rules(files.rules).value());
    // Sheets 0 and 1 are left out of this loop because their pixels are compared with literal
    // values below.
    for (size_t i = 2; i < kSheets; ++i) EXPECT_EQ(got.sheets[i], texture::image(files.sheets[i]).value()) << i;
    // The landed picture rule, seen through the loader: a palette of plain
    // colours marks the non-zero pixels, one with 0x8001 keeps them.
    EXPECT_EQ(got.sheets[0].pixels, (std::vector<uint16_t>{0x0000, 0x9234, 0x8000, 0xFFFF}));
    // The marking affects the pixels alone; the stored palette must stay as it is in the file.
    EXPECT_EQ(got.sheets[0].palette, Image::parse(files.sheets[0]).value().palette);
    EXPECT_EQ(got.sheets[1].pixels, (std::vector<uint16_t>{0x0000, 0x1234, 0x8000, 0x8001}));
    EXPECT_EQ(std::vector<Sprite>(got.sprites.begin(), got.sprites.end()), morvek_test::menu_layout());
    EXPECT_EQ(got.motion_ids, files.motion_ids);
    EXPECT_EQ(got.dai, texture::image(files.dai).value());
    EXPECT_EQ(got.dai.width, 208u);
    EXPECT_EQ(got.button, texture::image(files.button).value());
    EXPECT_EQ(got.select, texture::image(files.select).value());
    EXPECT_EQ(got.music, (morvek_assets::audio::stream::Track{
                             .path = "MORVEK2/XA/MUSIC_J.XA", .channel = 31, .start = 0, .end = 150, .repeat = false}));
    EXPECT_EQ(got.layout_value, -321);
    for (size_t h = 0; h < kHeroes; ++h)
        EXPECT_EQ(got.rigs[h], characters::rig(input, kRigStems[h]).value()) << kRigStems[h];
    // Makes sure the test's hero models differ, since otherwise loading one model for two heroes
    // would go unnoticed.
    EXPECT_NE(got.rigs[0], got.rigs[1]);

    // Only the six preview clips change, and of them only the blend and the
    // root keys' values.
    motions::Clips want = motions::parse(files.demo).value();
    ASSERT_EQ(want.size(), 7u);
    for (const int16_t id : files.motion_ids) {
        motions::Clip& clip = want.at(id);
        // The blend must differ beforehand, or the comparison could not show that the loader
        // changed it. This also fails if a motion id is listed twice.
        EXPECT_NE(clip.blend, 5);
        clip.blend = 5;
        // Key times are left alone, so the number and spacing of the keys must survive while the
        // values become constant.
        for (auto& key : clip.root) key.value = {0, 0, -500};
    }
    // Comparing the whole set also covers the seventh clip, which is not a preview and must come
    // through unchanged.
    EXPECT_EQ(got.motions, want);
    EXPECT_EQ(got.motions.at(101).root.back().time, 4);

    // A set repeat flag in byte 2.
    MenuFiles repeating = files;
    // Any value but zero is meant to count as set, so 7 is used here and not 1.
    repeating.music.flag = 7;
    EXPECT_TRUE(load(repeating).value().music.repeat);
}

TEST(Morvek2Selection, ResourcesRefuseEachFault) {
    using Change = std::function<void(MenuFiles&)>;
    struct Case {
        const char* name;
        Change change;
        std::optional<std::string> error;  // none: it loads
    };
    const std::string sheets = "Invalid Japanese mission image sheets", music = "Invalid Japanese selection music";
    // Mode 2 stores 16-bit pixels without a palette, so the block's width is the picture's width
    // in pixels.
    const auto picture = [](uint16_t width, uint16_t height) { return tim(2, {{.width = width, .height = height}}); };
    // The layout must have exactly 18 sprites, so 17 and 19 both fail. The track's end is checked
    // against whole sectors of 2048 bytes: the cue ends at sector 150, so a file of 149 sectors is
    // too short, but one byte more rounds up to 150 and passes.
    const Case cases[] = {
        {"no stage.arc", [](MenuFiles& f) { f.replace["stage.arc"] = std::nullopt; },
         "Missing Morvek 2 resource o:\\cdimage\\menu\\image/stage.arc"},
        {"six sheets", [](MenuFiles& f) { f.sheets.resize(6); }, "Invalid unrelocated ARC entry"},
        {"17 sprites", [](MenuFiles& f) { f.sprites.pop_back(); }, "Invalid Japanese mission layout"},
        {"19 sprites", [](MenuFiles& f) { f.sprites.push_back(f.sprites.back()); }, "Invalid Japanese mission layout"},
        {"a bad sprite", [](MenuFiles& f) { f.sprites[3].sheet = 7; }, "Invalid Japanese menu sprite"},
        {"no demo.mot", [](MenuFiles& f) { f.replace["demo.mot"] = std::nullopt; },
         "Missing Morvek 2 resource o:\\cdimage\\menu\\image/demo.mot"},
        {"a missing sixth motion", [](MenuFiles& f) { f.motion_ids[5] = 7000; }, "Missing Japanese selection motion"},
        {"dai 208 x 241", [&](MenuFiles& f) { f.dai = picture(208, 241); }, sheets},
        {"dai 207 x 240", [&](MenuFiles& f) { f.dai = picture(207, 240); }, sheets},
        {"button 11 high", [&](MenuFiles& f) { f.button = picture(3, 11); }, sheets},
        {"button 5 high", [&](MenuFiles& f) { f.button = picture(3, 5); }, std::nullopt},
        {"select 25 high", [&](MenuFiles& f) { f.select = picture(3, 25); }, sheets},
        {"select 12 high", [&](MenuFiles& f) { f.select = picture(3, 12); }, std::nullopt},
        {"no select.tim", [](MenuFiles& f) { f.replace["select.tim"] = std::nullopt; },
         "Missing Morvek 2 resource o:\\cdimage\\menu\\image/select.tim"},
        {"cue number 2", [](MenuFiles& f) { f.music.number = 2; }, music},
        {"start equal to end", [](MenuFiles& f) { f.music.start = 1; }, music},
        {"channel 32", [](MenuFiles& f) { f.music.channel = 32; }, music},
        {"an end one sector past MUSIC_J.XA", [](MenuFiles& f) { f.music_bytes = 149 * 2048; }, music},
        {"an end at the rounded-up sectors", [](MenuFiles& f) { f.music_bytes = 149 * 2048 + 1; }, std::nullopt},
        {"a BCD fault", [](MenuFiles& f) { f.music.raw_end = std::array<uint8_t, 2>{0x1A, 0x00}; },
         "Invalid Morvek 2 music time"},
        {"seconds outside the minute",
         [](MenuFiles& f) {
             f.music.number = 2;  // the times are converted before the cue is checked
             // 0x60 is a proper decimal-coded 60, unlike 0x1A above, whose second digit is no
             // decimal digit. It is refused because seconds stop at 59.
             f.music.raw_start = std::array<uint8_t, 2>{0x60, 0x00};
         },
         "Morvek 2 music seconds outside minute"},
        {"no MUSIC_J.XA", [](MenuFiles& f) { f.music_bytes.reset(); }, "Missing disc file MORVEK2/XA/MUSIC_J.XA"},
        {"a bad mission name", [](MenuFiles& f) { f.rules.rows[0][3] = 40; }, "Invalid Japanese mission name"},
        {"no hero models", [](MenuFiles& f) { f.rigs = false; },
         "Missing Morvek 2 resource o:\\cdimage\\game\\actor/vendaryo.mdl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the full set, which loads without error, so a refusal can be
        // put down to the one change.
        MenuFiles files = full_files();
        c.change(files);
        const auto got = load(files);
        if (c.error) {
            EXPECT_EQ(got.error(), *c.error);
        } else {
            EXPECT_TRUE(got.ok()) << got.error();
        }
    }
    // The menu executable is checked before anything else.
    EXPECT_EQ(load(full_files(), [](Morvek2Disc& g) { g.menu_exe.reset(); }).error(),
              "Missing disc file MORVEK2/MENU.EXE");
}

}  // namespace
}  // namespace morvek_assets::morvek2::selection
