/*
 * Checks the reading of weapon tables and models, the cutting of grip geometry, and the binary,
 * capture and JSON forms of the results. The sample() fixture describes the tables; load() turns
 * them into an executable and a set of model files and passes both to one of three readers. Record
 * tests start from the same loaded sample and add imported entries. Table addresses and the model
 * folder must agree with the reader used, or the load fails.
 */
#include "assets/weapon/weapons.h"

#include <gtest/gtest.h>

#include "assets/codec_json.h"
#include "assets/executable.h"
#include "assets/json_read.h"
#include "tests/support/capture.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/exe_builder.h"
#include "tests/support/fake_assets.h"
#include "tests/support/model_files.h"
#include "tests/support/weapon_tables.h"

namespace morvek_assets::weapon {
namespace {

using model::Corner;
using model::Face;
using model::Geometry;

// The address at which the built executable is loaded. Table and string addresses below it are
// refused.
constexpr uint32_t kLoad = 0x80080000;
constexpr uint32_t kStems = morvek_test::WeaponTables::kStems;

// A triangle over three vertices of one object.
Face triangle(uint16_t a, uint16_t b, uint16_t c) {
    // Apart from the vertex indices all fields are fixed, so faces built from the same indices
    // compare equal and a test can list the faces it expects to remain.
    Face f;
    f.mode = 0x20;
    f.flags = 0x01;
    f.corners = {Corner{a, {}, {9, 9, 9}, {}}, Corner{b, {}, {9, 9, 9}, {}}, Corner{c, {}, {9, 9, 9}, {}}};
    return f;
}

// The three faces share vertices 0 and 1 and differ in the third, which lies at the full length,
// half of it and a quarter of it. For 400 that is y = 400, 200 and 100, which puts one vertex
// exactly on the limit that grips() uses.
Geometry blade(int16_t length) {
    Geometry g;
    g.vertices = {{0, 0, 0}, {2, 0, 0}, {0, length, 0}, {0, int16_t(length / 2), 1}, {1, int16_t(length / 4), 0}};
    g.faces = {triangle(0, 1, 2), triangle(0, 1, 3), triangle(0, 1, 4)};
    return g;
}

using Tables = morvek_test::WeaponTables;

Tables sample() {
    Tables t;
    // Listed out of numerical order on purpose of the comparison: the loaded maps are sorted by
    // number. Models 19 and 4 receive grips, model 7 does not.
    t.models = {{19, "KATANA"}, {4, "SPEAR"}, {7, "BOW"}};
    // SPEAR holds two objects, so a model is a list of geometries and not a single one.
    t.files = {{"KATANA", morvek_test::tmd({blade(400)})}, {"SPEAR", morvek_test::tmd({blade(-800), blade(10)})},
               {"BOW", morvek_test::tmd({blade(30)})}};
    t.hitboxes = {Hitbox{2, {1, -2, 3}, 40, {4, 5, 6}, {-7, -8, -9}}, Hitbox{19, {0, 300, 0}, 80, {0, 0, 0}, {0, 400, 0}}};
    t.attacks = {Attack{0x500, 10, 4, 9, 12, 3, 5, 8}, Attack{0x501, -3, 1, 2, 3, 4, 5, 6}};
    return t;
}

// Main and Trial use addresses and a folder fixed in the loader; Tables takes the addresses from
// the fixture, with the main folder.
enum class Reader { Main, Trial, Tables };

// Reads the fixture with Weapons::load, load_trial, or load_tables at the
// fixture's own addresses.
Result<Weapons> load(const Tables& t, Reader reader = Reader::Main) {
    const Bytes exe_bytes = t.exe(kLoad);
    const morvek_test::FakeAssets game = t.game();
    const executable::Executable exe = MORVEK_TRY(executable::Executable::create(exe_bytes));
    switch (reader) {
        case Reader::Main: return Weapons::load(game, exe);
        case Reader::Trial: return Weapons::load_trial(game, exe);
        default: return Weapons::load_tables(game, exe, kMainFolder, t.at);
    }
}

// Tables far enough apart for 256 records each (the retail tables sit
// closer together than that).
constexpr TableAddresses kSpaced{0x800A0000, 0x800A2000, 0x800A4000, 0x800A6000};

TEST(WeaponsLoad, ReadsTheTablesAndOneModelPerEntry) {
    auto w = load(sample());
    ASSERT_TRUE(w.ok()) << w.error();
    EXPECT_EQ(w->names, (std::map<int16_t, std::string>{{4, "SPEAR"}, {7, "BOW"}, {19, "KATANA"}}));
    EXPECT_EQ(*w->models, (GeometryMap{{4, {blade(-800), blade(10)}}, {7, {blade(30)}}, {19, {blade(400)}}}));
    EXPECT_EQ(w->hitboxes, sample().hitboxes);
    // The closing row with clip -1 is kept, so two attacks load as three rows. The hitbox list, in
    // contrast, holds just its real records.
    EXPECT_EQ(w->attacks, (std::vector<Attack>{sample().attacks[0], sample().attacks[1], Attack{-1, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(w->arrow_frames, (std::array<std::array<int16_t, 2>, 2>{{{3, 9}, {12, 20}}}));
    // Three models give two grips: weapon 7 is left out.
    EXPECT_EQ(w->grips->size(), 2u);
    EXPECT_TRUE(w->grips->contains(4));
    EXPECT_TRUE(w->grips->contains(19));
    // Loading the game's own tables leaves everything imported empty; with_imports() fills these
    // fields by hand.
    EXPECT_TRUE(w->imported_attacks.empty());
    EXPECT_TRUE(w->transitions.empty());
    EXPECT_TRUE(w->imported_models->empty());
}

TEST(WeaponsLoad, ReadsThroughTheOpenedGame) {
    const Tables t = sample();
    morvek_test::DravelDisc game;
    // The tables and model files have to be in place before the disc is turned into files and
    // opened.
    t.plant(game.main);
    for (const auto& [stem, tmd] : t.files) game.add_asset("HUMAN/WEAPON/" + stem + ".TMD", tmd);
    const auto files = game.files();
    const auto assets = game.open(files);
    ASSERT_TRUE(assets.ok()) << assets.error();
    const auto exe = executable::Executable::create(assets->main_executable()).value();
    auto w = Weapons::load(*assets, exe);
    ASSERT_TRUE(w.ok()) << w.error();
    // Both routes must give equal contents, so the other tests can rely on the lighter in-memory
    // assets.
    EXPECT_EQ(*w, load(t).value());
    EXPECT_EQ(Weapons::load_trial(*assets, exe).error(), "EXE string before base");
    // The common reader at the main tables but in the tile-mission folder.
    EXPECT_EQ(Weapons::load_tables(*assets, exe, kTrialFolder, kMainTables).error(),
              "Missing AFS asset K:/WORK/CDIMAGE/TRIAL/HUMAN/WEAPON/KATANA.TMD");
}

TEST(WeaponsLoad, TileMissionTablesAndFolder) {
    Tables t = sample();
    // Address set and folder change together, since load_trial reads both from its own fixed
    // places.
    t.at = kTrialTables;
    t.folder = {"TRIAL", "HUMAN", "WEAPON"};
    auto w = load(t, Reader::Trial);
    ASSERT_TRUE(w.ok()) << w.error();
    EXPECT_EQ(w->models->size(), 3u);
    EXPECT_EQ(w->attacks.size(), 3u);
    // The main game's loader reads its own addresses (zero records here) and
    // its own folder.
    EXPECT_EQ(load(t).error(), "EXE string before base");
    // With the tables moved back, the main reader gets as far as the models, but the files still
    // lie in the other folder. KATANA is named because it is the first record.
    t.at = kMainTables;
    EXPECT_EQ(load(t).error(), "Missing AFS asset K:/WORK/CDIMAGE/HUMAN/WEAPON/KATANA.TMD");
}

TEST(WeaponsLoad, TableShapes) {
    {
        // No models: nothing to grip, the other tables are still read.
        Tables t = sample();
        t.models.clear();
        auto w = load(t);
        ASSERT_TRUE(w.ok()) << w.error();
        EXPECT_TRUE(w->models->empty());
        EXPECT_TRUE(w->names.empty());
        EXPECT_TRUE(w->grips->empty());
        EXPECT_EQ(w->hitboxes.size(), 2u);
        EXPECT_EQ(w->attacks.size(), 3u);
    }
    {
        Tables t = sample();
        // The spear is gone, so of the two gripped weapons just 19 remains; a missing one is no
        // error.
        t.models = {{19, "KATANA"}, {7, "BOW"}};
        auto w = load(t);
        ASSERT_TRUE(w.ok()) << w.error();
        EXPECT_EQ(w->grips->size(), 1u);
        EXPECT_TRUE(w->grips->contains(19));
    }
    {
        // Only the terminating row: it serves every motion.
        Tables t = sample();
        t.attacks.clear();
        auto w = load(t);
        ASSERT_TRUE(w.ok()) << w.error();
        EXPECT_EQ(w->attacks, (std::vector<Attack>{Attack{-1, 0, 0, 0, 0, 0, 0, 0}}));
    }
    {
        // The later of two records with one number wins; the earlier file is
        // still read, so a missing one fails the load.
        Tables t = sample();
        t.models = {{4, "SPEAR"}, {4, "BOW"}};
        auto w = load(t);
        ASSERT_TRUE(w.ok()) << w.error();
        EXPECT_EQ(w->names, (std::map<int16_t, std::string>{{4, "BOW"}}));
        // Number 4 now has the bow's name and its geometry; nothing of the spear is mixed in.
        EXPECT_EQ(*w->models, (GeometryMap{{4, {blade(30)}}}));
        // The first record is overridden by the second, yet its file is looked for and its absence
        // is reported.
        t.models = {{4, "GONE"}, {4, "BOW"}};
        EXPECT_EQ(load(t).error(), "Missing AFS asset K:/WORK/CDIMAGE/HUMAN/WEAPON/GONE.TMD");
    }
}

TEST(WeaponsLoad, EachTableEndsWithin256Records) {
    struct Case {
        const char* name;
        // Replaces the sample's rows with n equal ones. Repeated numbers are allowed, so the
        // length of the table is the one thing under test.
        std::function<void(Tables&, size_t)> fill;
        std::function<void(Tables&)> unterminate;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"models", [](Tables& t, size_t n) { t.models.assign(n, {7, "BOW"}); },
         [](Tables& t) { t.terminate_models = false; }, "Unterminated weapon model table"},
        {"hitboxes", [](Tables& t, size_t n) { t.hitboxes.assign(n, Hitbox{1, {}, 5, {}, {}}); },
         [](Tables& t) { t.terminate_hitboxes = false; }, "Unterminated weapon hitbox table"},
        {"attacks", [](Tables& t, size_t n) { t.attacks.assign(n, Attack{3, 1, 1, 1, 1, 1, 1, 1}); },
         [](Tables& t) { t.terminate_attacks = false; }, "Unterminated attack table"},
    };
    for (const auto& c : cases) {
        Tables t = sample();
        // At the usual addresses a full table would run into the next one and spoil its records.
        t.at = kSpaced;
        // 255 records and the terminator make 256, the most that is read. With 256 records and no
        // terminator the limit is reached without an end.
        c.fill(t, 255);
        EXPECT_TRUE(load(t, Reader::Tables).ok()) << c.name << ": " << load(t, Reader::Tables).error();
        c.fill(t, 256);
        c.unterminate(t);
        EXPECT_EQ(load(t, Reader::Tables).error(), c.want) << c.name;
    }
}

TEST(WeaponsLoad, Refusals) {
    Tables t = sample();
    const Bytes exe_bytes = t.exe(kLoad);
    const morvek_test::FakeAssets game = t.game();
    const executable::Executable exe = executable::Executable::create(exe_bytes).value();
    // Uses one executable throughout and moves just the table addresses, so each error comes from
    // the address alone.
    const auto with = [&](TableAddresses at) { return Weapons::load_tables(game, exe, kMainFolder, at); };
    const uint64_t length = exe_bytes.size();

    TableAddresses low = kMainTables;
    low.hitboxes = kLoad - 24;
    EXPECT_EQ(with(low).error(), "EXE address before base");
    TableAddresses high = kMainTables;
    high.arrow_frames = kLoad + uint32_t(length);
    // The load address corresponds to file offset 2048, so kLoad + length maps to length + 2048,
    // past the end. The message names that offset and the 4 bytes wanted there.
    EXPECT_EQ(with(high).error(), "Missing asset bytes " + std::to_string(length + 2048) + "+4, length " +
                                      std::to_string(length));

    struct Case {
        const char* name;
        std::function<void(Tables&)> edit;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"missing file", [](Tables& t) { t.files.erase(t.files.begin()); },
         "Missing AFS asset K:/WORK/CDIMAGE/HUMAN/WEAPON/KATANA.TMD"},
        {"broken model", [](Tables& t) { t.files[1].second[0] = 0x40; }, "Expected unrelocated TMD"},
    };
    for (const auto& c : cases) {
        Tables edited = sample();
        c.edit(edited);
        EXPECT_EQ(load(edited).error(), c.want) << c.name;
    }

    // Stems outside the executable and stems that are not UTF-8.
    const auto with_stem = [&](uint32_t address, std::string_view text) {
        morvek_test::ExeBuilder b(kLoad);
        // A model record takes 12 bytes, with the stem's address at 0 and the number at 4. Offset
        // 16 is thus the number of the second record, and -1 there ends the table.
        b.poke_u32(kMainTables.models, address);
        b.poke_i16(kMainTables.models + 4, 19);
        b.poke_i16(kMainTables.models + 16, -1);
        b.poke(kStems, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        b.extend_to(kStems + 0x10);
        const Bytes bytes = b.build();
        const auto e = executable::Executable::create(bytes).value();
        return Weapons::load(game, e);
    };
    EXPECT_EQ(with_stem(kLoad - 1, "").error(), "EXE string before base");
    EXPECT_EQ(with_stem(0x80200000, "").error(), "EXE string outside file");
    // Compares just the beginning of the message; the description of the UTF-8 fault after it is
    // left open.
    EXPECT_EQ(with_stem(kStems, "KAT\xFF").error().rfind("Invalid asset name: ", 0), 0u);
}

TEST(Grips, KeepTheFacesInTheMiddleHalfOfTheLongAxis) {
    // Blade of length 400 along y: half is 200; the vertex at 200 is kept,
    // the one at 400 is not, and all vertices stay.
    const GeometryMap models = {{19, {blade(400)}}, {5, {blade(400)}}};
    // Both entries have the same geometry, yet only 19 appears in the result: the weapon's number
    // decides who gets a grip.
    const GeometryMap g = grips(models);
    ASSERT_EQ(g.size(), 1u);
    const Geometry& kept = g.at(19)[0];
    // Vertices of dropped faces are kept, because the remaining faces refer to vertices by index
    // and removing one would shift the rest.
    EXPECT_EQ(kept.vertices, blade(400).vertices);
    EXPECT_EQ(kept.faces, (std::vector<Face>{triangle(0, 1, 3), triangle(0, 1, 4)}));

    struct Case {
        const char* name;
        std::vector<model::Short3> vertices;
        size_t kept;  // faces of the four below that stay
    };
    // Faces use vertices (0, 1, k) for k = 2..5.
    const std::vector<Case> cases = {
        // x and z tie at 100: z is the long axis, so of (100, 0, 0),
        // (0, 0, 100), (60, 0, 0) and (0, 0, 40) three faces stay.
        {"tie goes to z", {{0, 0, 0}, {0, 0, 0}, {100, 0, 0}, {0, 0, 100}, {60, 0, 0}, {0, 0, 40}}, 3},
        {"z long", {{0, 0, 0}, {0, 0, 20}, {0, 0, 40}, {0, 0, -20}, {0, 0, 21}, {30, 0, 0}}, 2},
        // −32768 counts as 32768, so half is 16384.
        {"most negative", {{0, 0, 0}, {0, 0, 0}, {0, -32768, 0}, {0, -16384, 0}, {0, 16385, 0}, {0, 0, 0}}, 2},
    };
    // In "z long" the greatest extent is 40, so the limit is 20: z = -20 and z = 0 stay, 40 and 21
    // go, which leaves 2 faces. In "most negative" -16384 lies exactly on the limit and stays,
    // while 16385 goes. Taking the extent as 32767 would wrongly drop the former.
    for (const auto& c : cases) {
        Geometry g4;
        g4.vertices = c.vertices;
        // Normals must come through unchanged as well, for the same reason as the vertices.
        g4.normals = {{0, 0, 1}};
        for (uint16_t k = 2; k < 6; ++k) g4.faces.push_back(triangle(0, 1, k));
        const GeometryMap out = grips({{4, {g4}}});
        ASSERT_EQ(out.size(), 1u) << c.name;
        EXPECT_EQ(out.at(4)[0].normals, g4.normals) << c.name;
        EXPECT_EQ(out.at(4)[0].faces.size(), c.kept) << c.name;
    }
    // A model without vertices has no extent; it is still listed.
    EXPECT_EQ(grips({{4, {Geometry{}}}}), (GeometryMap{{4, {Geometry{}}}}));
}

// Adds one of each imported kind to a loaded sample, with optionals both filled and empty so that
// either state is encoded. The attack and the model share the key -32768, and the -32767 inside
// the attack is also the key of the transition.
Weapons with_imports() {
    Weapons w = load(sample()).value();
    w.imported_attacks[-32768] = ImportedAttack{{Contact{3, Hitbox{2, {1, 2, 3}, 4, {}, {}}}, std::nullopt},
                                                {std::nullopt, int16_t(-32767), std::nullopt},
                                                true,
                                                std::pair<int16_t, int16_t>{4, 9}};
    w.transitions[-32767] = WeaponTransition{12, true};
    auto vram = std::make_shared<texture::Vram>();
    vram->pixels.set(5, 0x7FFF);
    auto model = std::make_shared<ImportedModel>(ImportedModel{"morvek2/sword", "Sword", {blade(50)}, vram});
    // The map is held through a pointer to const, so it is built whole and the pointer replaced;
    // it cannot be filled in place.
    w.imported_models = std::make_shared<const ImportedModels>(ImportedModels{{-32768, model}});
    return w;
}

TEST(WeaponsRecord, BinaryFormRoundTrips) {
    const Weapons w = with_imports();
    auto back = codec::decode<Weapons>(codec::encode(w));
    ASSERT_TRUE(back.ok()) << back.error();
    // The decoded maps are new objects, so equality has to compare what the pointers refer to and
    // not the pointers.
    EXPECT_EQ(*back, w);
    EXPECT_EQ(back->imported_models->at(-32768)->vram->pixels[5], 0x7FFF);

    Weapons changed = w;
    // A copied Weapons shares its maps with the source. The geometry map is therefore copied
    // before one of the spear's two objects is removed; otherwise w would change too and the two
    // would still be equal.
    auto models = std::make_shared<GeometryMap>(*w.models);
    (*models)[4].pop_back();
    changed.models = models;
    EXPECT_FALSE(changed == w);

    // Signed numbers are written in zigzag form, where n >= 0 becomes 2n: 1 is stored as 2 and 11
    // as 22. Fields follow one another with no names or lengths.
    EXPECT_EQ(codec::encode(Hitbox{1, {2, 3, 4}, 5, {6, 7, 8}, {9, 10, 11}}),
              (Bytes{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}));
    // The first 0x02 decodes as the number 1; the second is read as the bool, for which 2 is
    // refused.
    EXPECT_EQ(codec::decode<WeaponTransition>(Bytes{0x02, 0x02}).error(), "Invalid bool byte 2");
    EXPECT_EQ(codec::decode<Draw>(Bytes{0x02}).value(), Draw::Twin);
    // Variants are numbered from 0 and Twin, at 2, is the last, so 3 is the first index refused.
    EXPECT_EQ(codec::decode<Draw>(Bytes{0x03}).error(), "Unknown variant index 3");
}

TEST(WeaponsRecord, CaptureSharesTheModelMaps) {
    const Weapons w = with_imports();
    morvek_test::FlatCapture capture;
    ASSERT_TRUE(w.capture(capture).ok());
    // Capture and encode must write the fields in the same order, or a captured state could not be
    // decoded.
    EXPECT_EQ(capture.bytes(), codec::encode(w));
    // The three shared entries are the maps held by pointer and the six values are the plain
    // fields. A change in field order or in the way a field is held shows up here.
    EXPECT_EQ(capture.log(), (std::vector<std::string>{"shared_arc", "shared_arc", "value", "value", "value", "value",
                                                       "value", "value", "shared_arc"}));
    morvek_test::FlatCapture full;
    // Four entries fit and the fifth fails. The error must reach the caller at once, so the log
    // stays at four.
    full.fail_after = 4;
    EXPECT_EQ(w.capture(full).error(), "Capture full");
    EXPECT_EQ(full.log().size(), 4u);
}

TEST(AttackJson, ObjectAndArrayForms) {
    const Attack a{0x501, 10, 4, 9, 12, 3, 5, 8};
    // 0x501 is written as decimal 1281, and the keys appear in a fixed order.
    EXPECT_EQ(codec::to_json(a).dump(),
              R"({"clip":1281,"power":10,"start":4,"end":9,"combo":12,"steering":3,"trail_start":5,"trail_end":8})");
    EXPECT_EQ(codec::read_json<Attack>(codec::to_json(a).dump()).value(), a);
    EXPECT_EQ(codec::read_json<Attack>("[1281, 10, 4, 9, 12, 3, 5, 8]").value(), a);
    // Keys may come in any order, and an unknown one is skipped along with its whole value, here
    // an array.
    auto extra = codec::read_json<Attack>(
        R"({"trail_end":8,"trail_start":5,"steering":3,"combo":12,"end":9,"start":4,"power":10,"clip":1281,"x":[]})");
    ASSERT_TRUE(extra.ok()) << extra.error();
    EXPECT_EQ(*extra, a);

    struct Case {
        const char* text;
        std::string want;
    };
    // Columns count from 1 and point at the last character read. The seven-element array is
    // refused at its closing bracket, column 21; the second "clip" ends at column 16; and 40000,
    // above the i16 limit of 32767, ends at column 13.
    const std::vector<Case> cases = {
        {"[1, 2, 3, 4, 5, 6, 7]", "invalid length 7, expected struct Attack with 8 elements at line 1 column 21"},
        {R"({"clip":1,"power":1,"start":1,"end":1,"combo":1,"steering":1,"trail_start":1})", "missing field `trail_end` at line 1 column 77"},
        {R"({"clip":1,"clip":2,"power":1,"start":1,"end":1,"combo":1,"steering":1,"trail_start":1,"trail_end":1})",
         "duplicate field `clip` at line 1 column 16"},
        {R"({"clip":40000,"power":1,"start":1,"end":1,"combo":1,"steering":1,"trail_start":1,"trail_end":1})",
         "invalid value: integer `40000`, expected i16 at line 1 column 13"},
    };
    for (const auto& c : cases) EXPECT_EQ(codec::read_json<Attack>(c.text).error(), c.want) << c.text;
}

}  // namespace
}  // namespace morvek_assets::weapon
