/*
 * Tests how Misc::load turns stage records into environmental spawns, reads the hinged and sprite
 * tables from an executable, and uploads and tiles scrolling images in video memory. Fixture
 * plants the tables and image files, and stage_contents makes the record bytes. The tests compare
 * spawns and tables with literal values, read words back from Vram to follow the copies, and check
 * failures by message; the last one covers the encoded form and the checks made on decoding.
 * Tables and images must be planted before load is called, since it builds the executable from
 * what is there at that moment.
 */
#include "assets/misc/misc.h"

#include <gtest/gtest.h>

#include <functional>

#include "assets/codec_json.h"
#include "assets/executable.h"
#include "assets/texture/vram.h"
#include "tests/support/exe_builder.h"
#include "tests/support/fake_assets.h"
#include "tests/support/json_round_trip.h"
#include "tests/support/rule_tables.h"
#include "tests/support/stage_contents.h"
#include "tests/support/texture_files.h"

namespace morvek_assets::misc {
namespace {

using morvek_test::ConRecord;
using morvek_test::HingedRow;
using morvek_test::TimBlock;
using texture::Vram;

// Marks an absent model in the executable's tables; a loaded row holds an empty optional instead.
constexpr uint32_t kNone = 0xFFFFFFFF;

// A game whose executable holds the prop tables and whose data volume holds
// the scrolling images.
struct Fixture {
    morvek_test::ExeBuilder main;
    // Must stay after main: it is constructed from it, and members are initialised in declaration
    // order.
    morvek_test::TablePlanter tables{main};
    morvek_test::FakeAssets game;

    Fixture() {
        std::vector<HingedRow> hinged;
        // Every third row lacks its first model, and row 4 alone has a second, 32, the highest
        // index that loads. The value 100 + r makes each row distinct, so a shifted table would
        // show. Row 3 is none, none, 103 and row 4 is 4, 32, 104.
        for (uint32_t r = 0; r < kHingedRows; ++r)
            hinged.push_back({r % 3 ? r : kNone, r == 4 ? 32 : kNone, uint16_t(100 + r)});
        // Three rows, so spawns can refer to 0, 1 and 2. The middle one has no models at all and
        // still has to appear in the loaded table.
        tables.hinged(hinged).hinged_alternate({{0, 1, 7}, {kNone, kNone, 0xFFFF}, {2, kNone, 9}});
        // Two rows, and 61 is the highest sprite number that loads; 62 is refused.
        tables.sprites({{0, -5}, {61, 1 << 20}});
    }

    // Plants both halves of an image: its name in the executable's list and its bytes on the data
    // volume. With the name alone, as in the GONE.TIM case, loading fails.
    void image(size_t index, const std::string& name, Bytes tim) {
        tables.scrolling_image(index, name);
        game.files["IMAGE/" + name] = std::move(tim);
    }

    // Builds the executable anew on each call, so table edits made before the call take effect.
    // The caller's video memory keeps what was written before a failure, which lets a test inspect
    // it after an error.
    Result<Misc> load(const Bytes& contents, Vram& vram) const {
        const Bytes main_bytes = main.build();
        const auto exe = MORVEK_TRY(executable::Executable::create(main_bytes));
        return Misc::load(game, exe, contents, vram);
    }
    Result<Misc> load(const Bytes& contents) const {
        Vram vram;
        return load(contents, vram);
    }
};

// Repeats the formula of the Fixture constructor in loaded form, so the two must be changed
// together.
std::vector<Hinged> expected_hinged() {
    std::vector<Hinged> out;
    for (uint64_t r = 0; r < kHingedRows; ++r) {
        Hinged h;
        if (r % 3) h.models[0] = r;
        if (r == 4) h.models[1] = 32;
        h.value = uint16_t(100 + r);
        out.push_back(h);
    }
    return out;
}

TEST(Misc, ReadsTheHingedAndSpriteTables) {
    // Empty contents give no spawns, but the tables load all the same because they come from the
    // executable.
    auto misc = Fixture().load({});
    ASSERT_TRUE(misc.ok()) << misc.error();
    EXPECT_TRUE(misc->spawns.empty());
    EXPECT_EQ(misc->hinged, expected_hinged());
    EXPECT_EQ(misc->hinged_alternate,
              (std::vector<Hinged>{{{0, 1}, 7}, {{std::nullopt, std::nullopt}, 0xFFFF}, {{2, std::nullopt}, 9}}));
    EXPECT_EQ(misc->sprites, (std::vector<SpriteRow>{{0, -5}, {61, 1 << 20}}));
}

TEST(Misc, BuildsEveryKindFromItsRecord) {
    std::vector<ConRecord> records(10, ConRecord{.type = 3, .kind = 3});  // ten records of other types first
    records.push_back({.kind = 0, .position = {1, -2, 3}});
    // Kind 0 has two outcomes. A first parameter of 1 gives Parameters with the other two values,
    // here -7 and 8; the record before, which sets no parameters, gives Plain.
    records.push_back({.kind = 0, .position = {0, 0, 0}, .parameters = {1, uint32_t(-7), 8}});
    // Only the low 16 bits of the first parameter are kept, read as signed: 0x12345678 gives
    // 0x5678, and 0xFFFF8000 in the next record gives -32768.
    records.push_back({.kind = 1, .position = {5, 6, 7}, .parameters = {0x12345678, 3, 0}});
    records.push_back({.kind = 1, .parameters = {0xFFFF8000, 20, 0}});  // past the 11 rows: row 0
    records.push_back({.type = 12, .kind = 9});                          // another type: skipped
    // The alternate table has three rows, so row 2 is kept, and row 3 in the next record falls
    // back to 0.
    records.push_back({.kind = 2, .parameters = {0x1000, 2, 0}});
    records.push_back({.kind = 2, .parameters = {0, 3, 0}});
    records.push_back({.kind = 3, .position = {-1, -1, -1}});
    // With two sprite rows, row 1 is kept, and row 2 in the next record falls back to 0.
    records.push_back({.kind = 4, .parameters = {1, 0, 0}});
    records.push_back({.kind = 4, .parameters = {2, 0, 0}});
    // This kind keeps all 32 bits of its parameter as a signed number.
    records.push_back({.kind = 6, .parameters = {uint32_t(-123456), 0, 0}});
    // Each parameter is cut to the width of its field: 0x1FF to the byte 0xFF, 0x00018000 to the
    // signed 16-bit -32768, and 0xFFFF0005 to 5.
    records.push_back({.kind = 7, .parameters = {0x1FF, 0x00018000, 0xFFFF0005}});
    auto misc = Fixture().load(morvek_test::stage_contents(records));
    ASSERT_TRUE(misc.ok()) << misc.error();

    // The first number of a spawn is the index of its record among the records of all types. It
    // starts at 10 after the ten others, and 14 is absent because that record was skipped.
    const std::vector<Spawn> expected{
        {10, {1, -2, 3}, kind::Plain{}},
        {11, {0, 0, 0}, kind::Parameters{{-7, 8}}},
        {12, {5, 6, 7}, kind::HingedPrimary{0x5678, 3}},
        {13, {0, 0, 0}, kind::HingedPrimary{-32768, 0}},
        {15, {0, 0, 0}, kind::HingedAlternate{0x1000, 2}},
        {16, {0, 0, 0}, kind::HingedAlternate{0, 0}},
        {17, {-1, -1, -1}, kind::Snowfall{}},
        {18, {0, 0, 0}, kind::Sprite{1}},
        {19, {0, 0, 0}, kind::Sprite{0}},
        {20, {0, 0, 0}, kind::Value{-123456}},
        {21, {0, 0, 0}, kind::Triple{0xFF, -32768, 5}},
    };
    EXPECT_EQ(misc->spawns, expected);
}

TEST(Misc, ShortContentsHoldNothing) {
    Fixture f;
    Bytes contents = morvek_test::stage_contents({{.kind = 3}});
    // One byte less leaves the only record incomplete, so neither load nor has_snowfall may use
    // it.
    contents.pop_back();
    EXPECT_TRUE(f.load(contents).value().spawns.empty());
    EXPECT_FALSE(Misc::has_snowfall(contents));
    EXPECT_FALSE(Misc::has_snowfall({}));

    // A trailing part shorter than a record is ignored.
    Bytes trailing = morvek_test::stage_contents({{.kind = 3}, {.kind = 6}});
    trailing.pop_back();
    EXPECT_EQ(f.load(trailing).value().spawns, (std::vector<Spawn>{{0, {0, 0, 0}, kind::Snowfall{}}}));
}

// A 16-bit TIM of w × h words at (x, y), every word distinct.
Bytes direct_tim(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t fill) {
    // The words start at fill and rise by one in row order, so a 2 × 2 image with fill 0x500 holds
    // 0x500 to 0x503.
    return morvek_test::tim(0x02, {TimBlock{x, y, w, h, {}, fill}});
}

TEST(Misc, CountsAtMost200SpawnsBesideScrollingTextures) {
    Fixture f;
    f.image(0, "SCROLL.TIM", direct_tim(640, 0, 4, 4, 1));
    std::vector<ConRecord> records;
    for (int i = 0; i < 250; ++i) records.push_back({.kind = 6, .parameters = {uint32_t(i), 0, 0}});
    records.insert(records.begin() + 3, ConRecord{.kind = 5});
    // The first insertion has already moved the later records up by one, so this one ends at index
    // 150 exactly, where it is looked for below.
    records.insert(records.begin() + 150, ConRecord{.kind = 5});
    auto misc = f.load(morvek_test::stage_contents(records));
    ASSERT_TRUE(misc.ok()) << misc.error();
    // 200 counted records plus the 2 scrolling textures, which do not use up the limit. The last
    // counted record has value 199 and was moved by both insertions, so its placement is 199 + 2 =
    // 201.
    ASSERT_EQ(misc->spawns.size(), 202u);
    EXPECT_EQ(misc->spawns.back().placement, 201u);
    EXPECT_EQ(misc->spawns.back().kind, Kind{kind::Value{199}});
    EXPECT_TRUE(std::holds_alternative<kind::ScrollingTexture>(misc->spawns[150].kind));
}

// This limit counts differently from the one in load: scrolling textures use up places here but
// not there.
TEST(Misc, SnowfallAmongTheFirst200EnvironmentalRecords) {
    const auto with_snow_at = [](size_t environmental) {
        std::vector<ConRecord> records;
        for (size_t i = 0; i < environmental; ++i) {
            // Has the kind of snowfall under another type, so a search that ignored the type would
            // find it at once.
            records.push_back({.type = 2, .kind = 3});  // never counted
            records.push_back({.kind = i % 2 ? 5u : 6u});  // scrolling textures count here
        }
        records.push_back({.kind = 3});
        return morvek_test::stage_contents(records);
    };
    EXPECT_TRUE(Misc::has_snowfall(with_snow_at(0)));
    // With 199 environmental records before it, the snowfall is the 200th and the last to be
    // looked at. With 200 before it, it is the 201st and goes unseen.
    EXPECT_TRUE(Misc::has_snowfall(with_snow_at(199)));
    EXPECT_FALSE(Misc::has_snowfall(with_snow_at(200)));
    EXPECT_FALSE(Misc::has_snowfall(morvek_test::stage_contents({{.type = 10, .kind = 3}})));
}

// The words of a rectangle of the video memory, row by row.
std::vector<uint16_t> words_at(const Vram& vram, size_t x, size_t y, size_t w, size_t h) {
    std::vector<uint16_t> out;
    for (size_t r = 0; r < h; ++r)
        for (size_t c = 0; c < w; ++c) out.push_back(vram.pixels[(y + r) * texture::kVramWidth + x + c]);
    return out;
}

struct Scrolling {
    Bytes tim;
    std::array<uint16_t, 4> source;  // where the picture lands: x, y, width, height in words
};

// One of each depth, at page offsets, 4-bit and 8-bit with palettes.
const std::vector<Scrolling>& scrolling_images() {
    // Image i is filled from 0x100 * (i + 1), which lets a test recompute its words. Palette
    // blocks have other fills, and source gives the block of the picture, not that of the palette.
    // No picture is higher than 16 rows, so two stacked copies take at most 32 of the 64 rows
    // between textures and do not touch the next one.
    static const std::vector<Scrolling> images{
        {direct_tim(640, 12, 8, 4, 0x100), {640, 12, 8, 4}},
        {morvek_test::tim(0x08, {TimBlock{0, 480, 16, 1, {}, 0x7000}, TimBlock{720, 260, 4, 16, {}, 0x200}}),
         {720, 260, 4, 16}},
        {morvek_test::tim(0x09, {TimBlock{0, 481, 256, 1, {}, 0x6000}, TimBlock{736, 10, 6, 5, {}, 0x300}}),
         {736, 10, 6, 5}},
        {direct_tim(600, 300, 6, 6, 0x400), {600, 300, 6, 6}},
        {direct_tim(500, 100, 2, 2, 0x500), {500, 100, 2, 2}},
    };
    return images;
}

TEST(Misc, ScrollingTexturesAreTiledTwoByTwoDownTheColumn) {
    // Four textures are the most the column holds; a fifth is tested separately.
    for (size_t count = 1; count <= 4; ++count) {
        SCOPED_TRACE(count);
        Fixture f;
        std::vector<ConRecord> records;
        for (size_t i = 0; i < count; ++i) {
            f.image(i, "SCROLL" + std::to_string(i) + ".TIM", scrolling_images()[i].tim);
            // The first position number selects the image. The other two also become the last pair
            // of the ScrollingTexture, cut to 16 bits: 0x10002 gives 2. The position stored in the
            // spawn keeps the full numbers.
            records.push_back(
                {.kind = 5, .position = {int32_t(i), 0x10002, -3}, .parameters = {0, 0, 0}});
        }
        Vram vram;
        auto misc = f.load(morvek_test::stage_contents(records), vram);
        ASSERT_TRUE(misc.ok()) << misc.error();
        ASSERT_EQ(misc->spawns.size(), count);
        ASSERT_EQ(vram.scrolling.size(), count);
        for (size_t i = 0; i < count; ++i) {
            const auto [x, y, w, h] = scrolling_images()[i].source;
            const uint16_t tx = 832;
            // The origins run down the column in steps of 64 rows: 256, 320, 384 and 448.
            const uint16_t ty = uint16_t(256 + 64 * i);
            EXPECT_EQ(misc->spawns[i],
                      (Spawn{i, {int32_t(i), 0x10002, -3}, kind::ScrollingTexture{{x, y, w, h}, tx, ty, {2, -3}}}));
            const std::vector<uint16_t> picture = words_at(vram, x, y, w, h);
            // The source words are checked before the tiles, since copies that match a wrong
            // picture would prove nothing.
            EXPECT_EQ(picture, morvek_test::block_words(TimBlock{0, 0, w, h, {}, uint16_t(0x100 * (i + 1))}));
            // The copies stand at the origin, to its right, below it and diagonally from it. They
            // are offset by the picture's own width and height, not by a fixed tile size.
            for (const auto& [dx, dy] : {std::pair{0, 0}, {w, 0}, {0, h}, {w, h}})
                EXPECT_EQ(words_at(vram, tx + dx, ty + dy, w, h), picture) << i << " tile " << dx << "," << dy;
            // Ties the uploaded image to the origin of its tiles; the last pair starts at zero.
            EXPECT_EQ(vram.scrolling[i], (texture::ScrollingImage{vram.images[i], {tx, ty}, {0, 0}}));
        }
    }
}

TEST(Misc, FifthScrollingTextureFallsOffTheBottom) {
    // The cursor moves down 64 rows while that stays within 512, so the fifth
    // tile row starts at y 512 and its first copy leaves the image.
    Fixture f;
    std::vector<ConRecord> records;
    for (size_t i = 0; i < 5; ++i) {
        f.image(i, "SCROLL" + std::to_string(i) + ".TIM", scrolling_images()[i].tim);
        records.push_back({.kind = 5, .position = {int32_t(i), 0, 0}});
    }
    Vram vram;
    EXPECT_EQ(f.load(morvek_test::stage_contents(records), vram).error(), "Texture copy outside VRAM");
    // What was uploaded and tiled before stays.
    EXPECT_EQ(vram.images.size(), 5u);
    EXPECT_EQ(vram.scrolling.size(), 4u);
    // The fourth texture's origin, 256 + 64 * 3 = 448, is the last that was reached.
    EXPECT_EQ(vram.scrolling.back().origin, (std::array<uint16_t, 2>{832, 448}));
    EXPECT_EQ(words_at(vram, 500, 100, 2, 2), (std::vector<uint16_t>{0x500, 0x501, 0x502, 0x503}));
    // The first four stay tiled down the column.
    for (size_t i = 0; i < 4; ++i) {
        const auto [x, y, w, h] = scrolling_images()[i].source;
        const std::vector<uint16_t> picture = words_at(vram, x, y, w, h);
        const size_t ty = 256 + 64 * i;
        for (const auto& [dx, dy] : {std::pair{0, 0}, {w, 0}, {0, h}, {w, h}})
            EXPECT_EQ(words_at(vram, 832 + dx, ty + dy, w, h), picture) << i << " tile " << dx << "," << dy;
    }
}

TEST(Misc, FailuresGiveTheirMessages) {
    // Here edit changes a working fixture before it is loaded, so each row has one cause for its
    // message.
    struct Case {
        const char* name;
        std::function<void(Fixture&)> edit;
        std::vector<ConRecord> records;
        std::string message;
    };
    const auto none = [](Fixture&) {};
    // A negative row is an error, while a row past the end falls back to 0. Kinds are printed as
    // signed numbers, hence -1 for 0xFFFFFFFF. The wide image fits where it is uploaded, but two
    // copies of 100 words from x 832 would reach 832 + 200 = 1032, past the right edge.
    const Case cases[] = {
        {"kind 8", none, {{.kind = 8}}, "Unknown environmental kind 8"},
        {"kind 0xFFFFFFFF", none, {{.kind = 0xFFFFFFFF}}, "Unknown environmental kind -1"},
        {"negative hinged row", none, {{.kind = 1, .parameters = {0, uint32_t(-1), 0}}}, "Negative environmental type"},
        {"negative alternate row",
         none,
         {{.kind = 2, .parameters = {0, 0x80000000, 0}}},
         "Negative environmental type"},
        {"negative sprite row", none, {{.kind = 4, .parameters = {uint32_t(-5), 0, 0}}}, "Negative environmental type"},
        {"model index 33",
         [](Fixture& f) {
             // This case has no records: the table rows are checked while they load, whether or
             // not a spawn refers to them.
             f.tables.hinged({{33, kNone, 0}});
         },
         {},
         "Invalid environmental model index"},
        {"model index 0xFFFFFFFE",
         [](Fixture& f) {
             // One less than the marker for an absent model, so it counts as an index and is
             // refused.
             f.tables.hinged_alternate({{kNone, 0xFFFFFFFE, 0}});
         },
         {},
         "Invalid environmental model index"},
        {"sprite 62",
         [](Fixture& f) {
             // The first row is valid, so the error shows that later rows are checked too.
             f.tables.sprites({{0, 0}, {62, 0}});
         },
         {},
         "Invalid environmental sprite"},
        {"image index 7", none, {{.kind = 5, .position = {7, 0, 0}}}, "Invalid scrolling image index"},
        {"image index -1", none, {{.kind = 5, .position = {-1, 0, 0}}}, "Invalid scrolling image index"},
        {"image name before base",
         [](Fixture& f) { f.main.poke_u32(kScrollingNamesAddress + 8, 0x100); },
         {{.kind = 5, .position = {2, 0, 0}}},
         "EXE string before base"},
        {"image not on the disc",
         [](Fixture& f) { f.tables.scrolling_image(1, "GONE.TIM"); },
         {{.kind = 5, .position = {1, 0, 0}}},
         "Missing AFS asset K:/WORK/CDIMAGE/IMAGE/GONE.TIM"},
        {"image not a TIM",
         [](Fixture& f) { f.image(0, "BAD.TIM", Bytes(16, 0)); },
         {{.kind = 5}},
         "Invalid TIM signature"},
        {"empty image",
         [](Fixture& f) { f.image(0, "EMPTY.TIM", direct_tim(0, 0, 0, 4, 0)); },
         {{.kind = 5}},
         "Empty scrolling texture"},
        {"image of no rows",
         [](Fixture& f) { f.image(0, "FLAT.TIM", direct_tim(0, 0, 4, 0, 0)); },
         {{.kind = 5}},
         "Empty scrolling texture"},
        {"tiles past the right edge",
         [](Fixture& f) { f.image(0, "WIDE.TIM", direct_tim(0, 0, 100, 1, 0)); },
         {{.kind = 5}},
         "Texture copy outside VRAM"},
    };
    for (const auto& c : cases) {
        // A new fixture for each row keeps one edit from reaching the next case.
        Fixture f;
        c.edit(f);
        EXPECT_EQ(f.load(morvek_test::stage_contents(c.records)).error(), c.message) << c.name;
    }
}

TEST(Misc, BinaryFormRoundTripsAndRefusesDanglingIndices) {
    Fixture f;
    f.image(0, "SCROLL.TIM", direct_tim(640, 0, 4, 4, 1));
    // The order matters further down, where two spawns are altered by index: 1 is the primary
    // hinged one and 4 is the sprite.
    auto misc = f.load(morvek_test::stage_contents({{.kind = 5, .position = {0, 1, 2}, .parameters = {}},
                                                    {.kind = 1, .parameters = {5, 2, 0}},
                                                    {.kind = 0, .parameters = {1, 2, 3}},
                                                    {.kind = 7, .parameters = {9, 8, 7}},
                                                    {.kind = 4, .parameters = {1, 0, 0}}}))
                    .value();
    EXPECT_EQ(codec::decode<Misc>(codec::encode(misc)).value(), misc);
    EXPECT_EQ(morvek_test::json_round_trip(misc).value(), misc);

    // The variant index first, then the payload; u8 raw, i16 zig-zag.
    EXPECT_EQ(codec::encode(Spawn{10, {1, -1, 0}, kind::Triple{255, -1, 2}}),
              (Bytes{0x0A, 0x02, 0x01, 0x00, 0x08, 0xFF, 0x01, 0x04}));
    // Wider unsigned numbers take 7 bits a byte, lowest first, with the top bit set while more
    // follow: 832 is 6 * 128 + 64, giving 0xC0 0x06, and 300 is 2 * 128 + 44, giving 0xAC 0x02. In
    // the last pair, -1 becomes 1 and 1 becomes 2. The leading 6 is the place in the variant, not
    // the record's kind, which is 5.
    EXPECT_EQ(codec::encode(Kind{kind::ScrollingTexture{{832, 1, 2, 3}, 300, 4, {-1, 1}}}),
              (Bytes{0x06, 0xC0, 0x06, 0x01, 0x02, 0x03, 0xAC, 0x02, 0x04, 0x01, 0x02}));
    // Each optional starts with a byte, 0 when empty and 1 before a value. The two models have a
    // fixed number, so no count is written.
    EXPECT_EQ(codec::encode(Hinged{{std::nullopt, 5}, 300}), (Bytes{0x00, 0x01, 0x05, 0xAC, 0x02}));

    Misc dangling = misc;
    // This is one past the last row. Load would turn such a row into 0, but decoding refuses it.
    dangling.spawns[1].kind = kind::HingedPrimary{0, kHingedRows};
    EXPECT_EQ(codec::decode<Misc>(codec::encode(dangling)).error(), "Environmental index outside its table");
    // Starting again from the intact value leaves one wrong index at a time, so an earlier one
    // cannot hide the next.
    dangling = misc;
    dangling.spawns[4].kind = kind::Sprite{2};
    EXPECT_EQ(codec::decode<Misc>(codec::encode(dangling)).error(), "Environmental index outside its table");
    dangling = misc;
    // Decoding repeats the table checks of load with the same messages, here for a model and below
    // for a sprite.
    dangling.hinged[0].models[1] = 33;
    EXPECT_EQ(codec::decode<Misc>(codec::encode(dangling)).error(), "Invalid environmental model index");
    dangling = misc;
    dangling.sprites[0].first = 62;
    EXPECT_EQ(codec::decode<Misc>(codec::encode(dangling)).error(), "Invalid environmental sprite");
}

}  // namespace
}  // namespace morvek_assets::misc
