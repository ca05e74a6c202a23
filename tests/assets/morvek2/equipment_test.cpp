/*
 * Drives the loading of Rules and Images with generated game data: a test describes tables or
 * pictures, load_rules or load_images puts them on a test disc, and the loaded values or the exact
 * error text are compared. The helpers finish their pokes and additions before calling
 * game.files(), whose result game.input() then takes. Error cases are table rows that alter a
 * valid default, which ties a refusal to the altered value. Where two faults meet in one row, the
 * expected message fixes the order of the checks.
 */
#include "assets/morvek2/equipment.h"

#include <gtest/gtest.h>

#include <functional>

#include "assets/morvek2/texture.h"
#include "tests/support/morvek2_disc.h"

namespace morvek_assets::morvek2::equipment {
namespace {

using edition::Edition;
using morvek_test::EquipmentTables;
using morvek_test::Morvek2Disc;
using morvek_test::picture_archive;
using morvek_test::tim;

// Address matching the module's first byte: a text pointer minus kBase is an offset into the
// module, so kBase + size is one past its last byte.
constexpr uint32_t kBase = 0x800D0610;

Result<Rules> load_rules(const EquipmentTables& tables, Edition edition = Edition::Japan) {
    Morvek2Disc game(edition);
    game.poke_module(morvek_test::equipment_tables(tables));
    const auto files = game.files();
    return Rules::load(game.input(files));
}

TEST(Morvek2Equipment, RulesReadTheGridTextsAndSequences) {
    EquipmentTables tables;
    tables.texts[3] = {0x83, 0x7E, 0x83, 0x62};  // "ミッ" in Shift_JIS
    // Every slot gets its own value (0x100 to 0x110 here, single bits 1 to 64 below), so a shifted
    // or swapped read cannot pass.
    for (size_t i = 0; i < 17; ++i) tables.first_sequence[i] = uint16_t(0x100 + i);
    for (size_t i = 0; i < 7; ++i) tables.second_sequence[i] = uint16_t(1u << i);
    const Rules rules = load_rules(tables).value();
    for (size_t i = 0; i < kCells; ++i) {
        SCOPED_TRACE(i);
        const Cell& cell = rules.cells[i];
        EXPECT_EQ(cell.x, int16_t(10 * i));
        EXPECT_EQ(cell.y, int16_t(-5 * int(i)));
        // A missing neighbour is nullopt, not a number: cell 0 has none in slot 0, cell 18 none in
        // slot 1, and slot 2 is empty throughout.
        EXPECT_EQ(cell.neighbours[0], i == 0 ? std::nullopt : std::optional<uint8_t>(uint8_t(i - 1)));
        EXPECT_EQ(cell.neighbours[1], i == 18 ? std::nullopt : std::optional<uint8_t>(uint8_t(i + 1)));
        EXPECT_EQ(cell.neighbours[2], std::nullopt);
        // Slot 3 mirrors the index: cell 4 points to 14, and cell 9 to itself.
        EXPECT_EQ(cell.neighbours[3], uint8_t(18 - i));
        // Items count from 1 and pictures from 0, so cell 18 holds item 19 and picture 18.
        EXPECT_EQ(cell.item, i + 1);
        EXPECT_EQ(cell.picture, i);
    }
    EXPECT_EQ(rules.texts[0], "item 0");
    EXPECT_EQ(rules.texts[3], "ミッ");
    EXPECT_EQ(rules.texts[21], "item 21");
    EXPECT_EQ(rules.first_sequence, tables.first_sequence);
    EXPECT_EQ(rules.second_sequence, tables.second_sequence);
}

TEST(Morvek2Equipment, RulesRefuseEachBadValue) {
    using Change = std::function<void(EquipmentTables&, uint32_t module_size)>;
    // A row without an error must load, which pins the accepted side of a limit next to the
    // refused one.
    struct Case {
        const char* name;
        // The module size is passed in because the pointer cases are placed relative to the file's
        // end.
        Change change;
        std::optional<std::string> error;
    };
    const std::string neighbour = "Invalid Japanese equipment neighbour", item = "Invalid Japanese equipment item",
                      unterminated = "Unterminated Japanese equipment text";
    // Limits held here: neighbours up to 18, items 1 to 20, and a terminator within a text's first
    // 256 bytes, so 255 letters pass and 256 fail. A pointer equal to the file's end passes the
    // range check but finds no terminator; one byte further is out of range.
    const Case cases[] = {
        {"neighbour 18", [](EquipmentTables& t, uint32_t) { t.cells[4].neighbours[2] = 18; }, std::nullopt},
        {"neighbour 19", [](EquipmentTables& t, uint32_t) { t.cells[4].neighbours[2] = 19; }, neighbour},
        {"neighbour -2", [](EquipmentTables& t, uint32_t) { t.cells[0].neighbours[3] = -2; }, neighbour},
        {"item 0", [](EquipmentTables& t, uint32_t) { t.cells[7].item = 0; }, item},
        {"item 21", [](EquipmentTables& t, uint32_t) { t.cells[7].item = 21; }, item},
        {"item 20", [](EquipmentTables& t, uint32_t) { t.cells[7].item = 20; }, std::nullopt},
        {"picture 20", [](EquipmentTables& t, uint32_t) { t.cells[18].picture = 20; }, item},
        {"a bad neighbour and a bad item",
         [](EquipmentTables& t, uint32_t) {
             // Both values of record 2 are bad and the neighbour is reported, so within a record
             // neighbours are checked before the item.
             t.cells[2].item = 0;
             t.cells[2].neighbours[3] = 40;
         },
         neighbour},
        {"the first bad record decides",
         [](EquipmentTables& t, uint32_t) {
             // Record 2's item is reported before record 3's neighbour, so records are checked
             // whole, one after another, not column by column.
             t.cells[2].item = 0;
             t.cells[3].neighbours[0] = 40;
         },
         item},
        {"a 255-byte text", [](EquipmentTables& t, uint32_t) { t.texts[5] = Bytes(255, 'a'); }, std::nullopt},
        {"256 non-zero bytes", [](EquipmentTables& t, uint32_t) { t.texts[5] = Bytes(256, 'a'); }, unterminated},
        {"a pointer at the file's end", [](EquipmentTables& t, uint32_t size) { t.pointers[9] = kBase + size; },
         unterminated},
        {"a pointer past the file's end", [](EquipmentTables& t, uint32_t size) { t.pointers[9] = kBase + size + 1; },
         std::string("Invalid Japanese equipment text")},
        {"a pointer below the base", [](EquipmentTables& t, uint32_t) { t.pointers[0] = kBase - 1; },
         std::string("Invalid Japanese equipment text")},
        {"a text running into the file's end",
         [](EquipmentTables& t, uint32_t size) { t.pointers[9] = kBase + size - 3; }, unterminated},
        {"marked UTF-8 and UTF-16 texts",
         [](EquipmentTables& t, uint32_t) {
             // The UTF-8 mark EF BB BF and, in the next text, the big-endian UTF-16 mark FE FF
             // select the decoding; both texts then hold U+3042.
             t.texts[1] = {0xEF, 0xBB, 0xBF, 0xE3, 0x81, 0x82};
             t.texts[2] = {0xFE, 0xFF, 0x30, 0x42};
         },
         std::nullopt},
        {"a malformed text",
         [](EquipmentTables& t, uint32_t) {
             // 0x81 opens a two-byte Shift_JIS character, but 0x7F is not a valid second byte.
             t.texts[21] = {0x81, 0x7F};
         },
         std::string("Invalid Japanese equipment text encoding")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Morvek2Disc game;
        EquipmentTables tables;
        // The module's last three bytes are not zero, whatever the pattern.
        game.poke_module({{uint32_t(game.module.size() - 3), Bytes{1, 2, 3}}});
        // The case pointing at size - 3 reads exactly the bytes 1, 2, 3 and then meets the end
        // without a zero, hence "Unterminated".
        c.change(tables, uint32_t(game.module.size()));
        game.poke_module(morvek_test::equipment_tables(tables));
        const auto files = game.files();
        const auto got = Rules::load(game.input(files));
        if (c.error) {
            EXPECT_EQ(got.error(), *c.error);
        } else {
            EXPECT_TRUE(got.ok()) << got.error();
        }
    }
    // The loop above only proves that marked texts are accepted; this load checks what they decode
    // to.
    EquipmentTables marked;
    marked.texts[1] = {0xEF, 0xBB, 0xBF, 0xE3, 0x81, 0x82};
    marked.texts[2] = {0xFE, 0xFF, 0x30, 0x42};
    const Rules rules = load_rules(marked).value();
    EXPECT_EQ(rules.texts[1], "あ");
    EXPECT_EQ(rules.texts[2], "あ");
    EXPECT_EQ(load_rules({}, Edition::Europe).error(), "Native Morvek 2 equipment requires the Japanese disc");
}

const std::string kSheets = "o:\\cdimage\\game\\image", kItems = "o:\\cdimage\\game\\item",
                  kEffects = "o:\\cdimage\\game\\effect";

// Describes the three archives of a valid disc; a test case changes one part before load_images
// builds them.
struct ImageFiles {
    std::map<size_t, std::optional<Bytes>> sheets = {{1, tim(2, {{.width = 20, .height = 30, .fill = 1}})},
                                                     {2, tim(2, {{.width = 6, .height = 20, .fill = 2}})},
                                                     {3, std::nullopt}};  // no picture, never read
    // Icons start at entry 42, and an archive of 62 entries is refused, so entry 62 is needed and
    // 63 is the smallest count that loads.
    size_t icons = 63;
    std::map<size_t, std::optional<Bytes>> effects = {{27, tim(2, {{.width = 40, .height = 5, .fill = 27}})}};
    bool with_effects = true;
};

Result<Images> load_images(const ImageFiles& f) {
    Morvek2Disc game;
    game.volume.add(kSheets, "items.arc", picture_archive(7, f.sheets));
    game.volume.add(kItems, "item.arc", picture_archive(f.icons));
    if (f.with_effects) game.volume.add(kEffects, "effect.arc", picture_archive(28, f.effects));
    const auto files = game.files();
    return Images::load(game.input(files));
}

TEST(Morvek2Equipment, ImagesCutFromThreeArchives) {
    const ImageFiles files;
    const Images images = load_images(files).value();
    // Rebuilds the default picture expected at archive entry i. The fill encodes the index, for
    // example 0x0500 for entry 5, so a picture taken from the wrong entry fails the comparison.
    const auto entry = [](size_t i) {
        return texture::image(tim(2, {{.width = 4, .height = 2, .fill = uint16_t(0x100 * i)}})).value();
    };
    EXPECT_EQ(images.base, entry(0));
    EXPECT_EQ(images.first_sheet, texture::image(*files.sheets.at(1)).value());
    EXPECT_EQ(images.second_sheet, texture::image(*files.sheets.at(2)).value());
    EXPECT_EQ(images.extras, (std::array{entry(4), entry(5), entry(6)}));
    for (size_t i = 0; i < images.icons.size(); ++i) EXPECT_EQ(images.icons[i], entry(42 + i)) << i;
    EXPECT_EQ(images.effect, texture::image(*files.effects.at(27)).value());

    using Change = std::function<void(ImageFiles&)>;
    const std::string invalid = "Invalid Japanese equipment image sheets";
    struct Case {
        const char* name;
        Change change;
        std::optional<std::string> error;
    };
    const auto picture = [](uint16_t width, uint16_t height) { return tim(2, {{.width = width, .height = height}}); };
    // The first sheet is held to both width and height, the second to its height: 7 x 10 passes
    // although the default is 6 wide.
    const Case cases[] = {
        {"first sheet 21 x 30", [&](ImageFiles& f) { f.sheets[1] = picture(21, 30); }, invalid},
        {"first sheet 20 x 25", [&](ImageFiles& f) { f.sheets[1] = picture(20, 25); }, invalid},
        {"second sheet 25 high", [&](ImageFiles& f) { f.sheets[2] = picture(7, 25); }, invalid},
        {"second sheet 7 x 10", [&](ImageFiles& f) { f.sheets[2] = picture(7, 10); }, std::nullopt},
        {"effect 39 x 5", [&](ImageFiles& f) { f.effects[27] = picture(39, 5); }, invalid},
        {"effect 40 x 4", [&](ImageFiles& f) { f.effects[27] = picture(40, 4); }, invalid},
        {"no effect.arc, entry 0 malformed",
         [](ImageFiles& f) {
             // With both faults present the missing archive is reported, so effect.arc is looked
             // up before entry 0 of items.arc is decoded.
             f.with_effects = false;
             f.sheets[0] = std::nullopt;
         },
         std::string("Missing Morvek 2 resource o:\\cdimage\\game\\effect/effect.arc")},
        {"a malformed entry 0", [](ImageFiles& f) { f.sheets[0] = std::nullopt; },
         std::string("Missing asset bytes 4+4, length 4")},
        {"an item.arc of 62 entries", [](ImageFiles& f) { f.icons = 62; },
         std::string("Invalid unrelocated ARC entry")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFiles f;
        c.change(f);
        const auto got = load_images(f);
        if (c.error) {
            EXPECT_EQ(got.error(), *c.error);
        } else {
            EXPECT_TRUE(got.ok()) << got.error();
        }
    }
}

}  // namespace
}  // namespace morvek_assets::morvek2::equipment
