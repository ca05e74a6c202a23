/*
 * Builds small game discs from an editable fixture area, loads the world's Assets from them and
 * checks the result against the separate loaders, exact values or exact error texts. An area has
 * to be edited before its disc is opened, because the disc is made from the area as it stands at
 * that moment. The loading tests follow equipped(), which fills a whole Assets for one hero and
 * area, and then load_actor(), which adds what one more actor kind needs. The later tests take a
 * hand-filled Assets through the binary codec and the frame capture, which have to produce the
 * same bytes.
 */
#include "core/morvek2/world/assets.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/morvek2/audio.h"
#include "assets/morvek2/commands.h"
#include "assets/morvek2/math.h"
#include "assets/morvek2/motions.h"
#include "assets/morvek2/registry.h"
#include "assets/morvek2/weapons.h"
#include "tests/support/capture.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world::assets {
namespace {

namespace m2 = morvek_assets::morvek2;
namespace codec = morvek_assets::codec;
using morvek_test::Morvek2Area;
using morvek_test::Morvek2Disc;

// The area's disc kept alive with its input, reads logged.
struct Opened {
    // Members are built in declaration order, whatever order this list has: log, game, files,
    // input. The input is made from game, files and log, so it has to stay declared last.
    explicit Opened(const Morvek2Area& area)
        : game(area.disc()), files(game.files()), input(game.logged_input(files, log)) {}
    // Shared with the input, which appends to it as it reads. Tests clear it after opening to
    // count just the reads of the call under test.
    std::shared_ptr<morvek_test::ReadList> log = std::make_shared<morvek_test::ReadList>();
    Morvek2Disc game;
    Morvek2Disc::Files files;
    m2::DiscInput input;

    // Counts the logged reads that fall on one named resource. One load may take several reads, so
    // tests compare counts between resources instead of expecting 1.
    size_t reads(std::string_view folder, std::string_view name) const {
        return morvek_test::resource_reads(input, *log, folder, name);
    }
};

// Returns the keys in the map's own iteration order. Callers compare with alphabetical lists, so
// an order change in the container fails them as well as a missing or extra key.
std::vector<std::string> keys(const auto& map) {
    std::vector<std::string> out;
    for (const auto& [key, value] : map) out.push_back(key);
    return out;
}

// Each field has to equal what its own loader returns from the same disc, so a field filled from
// the wrong table, map or hero shows up here. Literal numbers are added beside some comparisons
// because two calls to one loader would agree even if both were wrong.
TEST(Morvek2WorldAssets, EquippedMatchesEveryLoaderCalledAlone) {
    const Morvek2Area area;
    const Opened disc(area);
    const m2::DiscInput& input = disc.input;
    // The default area is hero 0 on map 3 at sequence 20. The loader calls below repeat those
    // numbers by hand, so changing the fixture's defaults means changing them too.
    const Assets a = Assets::equipped(input, area.hero, area.layout(), false).value();

    EXPECT_EQ(a.campaign, m2::campaign::Campaign::load(input).value());
    EXPECT_EQ(a.ambience_interval, m2::audio::interval(input, 3).value());
    EXPECT_EQ(a.ambience_interval, 33);
    EXPECT_EQ(a.items, m2::items::Items::load(input).value());
    EXPECT_EQ(a.sprites, m2::effects::Sprites::load(input).value());
    EXPECT_EQ(a.effect_rules, m2::effects::Rules::load(input).value());
    EXPECT_EQ(a.camera_tables, m2::camera::Tables::load(input).value());
    EXPECT_EQ(a.hero, 0u);
    EXPECT_EQ(a.sequence, 20u);
    const auto level = m2::level::Level::japanese_scene(input, 3, 20, false).value();
    EXPECT_EQ(a.level, level);
    // The draw distance is held twice, in the level and beside it, and both have to start out
    // equal.
    EXPECT_EQ(a.draw_distance, level.draw_distance);
    EXPECT_EQ(a.resources.registry, m2::registry::Registry::load(input).value());
    // The clip map and the math tables sit behind pointers, so they are dereferenced here to
    // compare contents and not addresses.
    EXPECT_EQ(*a.resources.clips, m2::motions::for_map(input, 0, 3).value());
    EXPECT_EQ(a.resources.clips->size(), 4u);
    EXPECT_EQ(a.resources.weapons, m2::weapons::Weapons::load(input).value());
    EXPECT_EQ(a.resources.commands, m2::commands::Commands::load(input).value());
    EXPECT_EQ(*a.resources.math.shared_tables(), m2::math::math_tables(input).value());
    EXPECT_EQ(a.cast, (std::vector<int16_t>{morvek_test::kAreaGuard, morvek_test::kAreaCaptain, morvek_test::kAreaHound}));

    // The hero and the cast: one rig per model, one model per named weapon part.
    EXPECT_EQ(keys(a.rigs), (std::vector<std::string>{"captain", "guard", "hound", "vend"}));
    // Rigs are keyed by model name, so the key alone is enough to load the same rig again for
    // comparison.
    for (const auto& [name, rig] : a.rigs) EXPECT_EQ(rig, m2::characters::rig(input, name).value()) << name;
    EXPECT_EQ(keys(a.weapon_models), (std::vector<std::string>{"fang", "katana", "ninjato"}));
    for (const auto& [name, model] : a.weapon_models) EXPECT_EQ(model, m2::weapons::model(input, name).value()) << name;
    EXPECT_EQ(a.weapon_textures, m2::weapons::textures(input).value());

    // equipped() leaves these five empty. hand_filled() below gives them values so that the codec
    // and capture tests cover them.
    EXPECT_TRUE(a.imported_models.empty());
    EXPECT_TRUE(a.model_sources.empty());
    EXPECT_TRUE(a.imported_part_names.empty());
    EXPECT_TRUE(a.texture_scrolls.empty());
    EXPECT_TRUE(a.pickups.empty());
    EXPECT_EQ(a.loot, m2::loot::Loot::load(input).value());
    EXPECT_EQ(a.collision_rules, m2::collision::Rules::load(input).value());
    EXPECT_EQ(a.combat_rules, m2::combat::Rules::load(input).value());
    // Little-endian words, row by row.
    const auto bytes = m2::motions::spline_basis(input).value();
    // 33 rows of 4 words of 2 bytes make 264. This is an ASSERT because the lines below index up
    // to byte 263.
    ASSERT_EQ(bytes.size(), 264u);
    EXPECT_EQ(a.spline_basis[0][1], int16_t(bytes[2] | bytes[3] << 8));
    // The last word of the last row: (32 * 4 + 3) * 2 = 262. Together with word 1 of row 0 it
    // catches swapped rows and columns, swapped bytes and a short copy.
    EXPECT_EQ(a.spline_basis[32][3], int16_t(bytes[262] | bytes[263] << 8));

    // Copies point at one set of math tables.
    const Assets copy = a;
    EXPECT_EQ(copy.resources.math.shared_tables().get(), a.resources.math.shared_tables().get());
    EXPECT_EQ(copy, a);
}

// equipped() changes some actor records by hero, map, sequence and outfit before it loads models,
// so the cases check the changed record and also which rigs and weapon models followed from it.
// Failing cases remove one needed record or model and expect the message of the step that misses
// it.
TEST(Morvek2WorldAssets, EquippedStepsAndMessages) {
    using morvek_test::kAreaHeroWeapon;
    // Returns a copy of the record. The kind has to be in the registry, since the lookup result is
    // dereferenced unchecked.
    const auto record = [](const Assets& a, int16_t kind) { return *a.resources.registry.actor(kind); };
    // Takes the kind out of the area's actor list, so the disc built afterwards has no record for
    // it. Cast lists still naming the kind are left alone.
    const auto drop = [](Morvek2Area& area, int16_t kind) {
        std::erase_if(area.actors, [&](const morvek_test::ModuleActor& a) { return a.kind == kind; });
    };
    struct Case {
        std::string what;
        std::function<void(Morvek2Area&)> edit;
        std::string error;  // empty: loads
        // Runs only for cases that load. The default does nothing, so failing cases can stop after
        // their error text.
        std::function<void(const Assets&)> check = [](const Assets&) {};
    };
    // Makes one case for hero 2. The inner functions capture by copy because they run from the
    // table after this call has returned and its parameters are gone.
    const auto brennomar = [&](size_t map, bool alternate, std::string model) {
        return Case{"Brennomar on map " + std::to_string(map) + (alternate ? ", alternate" : ""),
                    [=](Morvek2Area& area) {
                        area.hero = 2;
                        area.map = map;
                        area.alternate = alternate;
                    },
                    "",
                    [=](const Assets& a) {
                        // The model depends on both map and outfit. Maps 12 and 13 give the "_m"
                        // names in either outfit; map 14 gives "bren2" in the normal outfit but
                        // the same "brena" as map 11 in the alternate one.
                        EXPECT_EQ(record(a, 2).model, model);
                        EXPECT_EQ(record(a, 2).skill(), alternate ? 5 : 2);
                        // The rig has to be loaded under the changed name, which fails if rigs are
                        // collected before the record is changed.
                        EXPECT_TRUE(a.rigs.contains(model));
                        EXPECT_EQ(a.level.index, map);
                    }};
    };
    const std::vector<Case> cases = {
        {"sequence 93 keeps Vendaryo's weapon", [](Morvek2Area& area) { area.sequence = 93; }, "",
         [&](const Assets& a) {
             // The neighbouring sequence pins the boundary: 93 leaves the record alone and 94
             // changes it.
             EXPECT_EQ(record(a, 0).weapon(), kAreaHeroWeapon);
             EXPECT_TRUE(a.weapon_models.contains("ninjato"));
         }},
        {"sequence 94 arms Vendaryo with 0x1000", [](Morvek2Area& area) { area.sequence = 94; }, "",
         [&](const Assets& a) {
             EXPECT_EQ(record(a, 0).weapon(), 0x1000);
             EXPECT_FALSE(a.weapon_models.contains("ninjato"));  // the new id names no part
             EXPECT_EQ(a.sequence, 94u);
         }},
        {"Quira at sequence 94 keeps her weapon",
         [](Morvek2Area& area) {
             // The weapon change depends on the hero as well as the sequence: hero 1 at 94 keeps
             // what the record holds.
             area.hero = 1;
             area.sequence = 94;
         },
         "", [&](const Assets& a) { EXPECT_EQ(record(a, 1).weapon(), kAreaHeroWeapon); }},
        {"sequence 94 without Vendaryo",
         [&](Morvek2Area& area) {
             // Same missing record as the "hero without a record" case, but another message: at
             // sequence 94 the weapon step looks for record 0 first and names Vendaryo.
             area.sequence = 94;
             drop(area, 0);
         },
         "Missing Morvek 2 Vendaryo definition"},
        brennomar(11, false, "bren"),
        brennomar(12, false, "bren2_m"),
        brennomar(13, false, "bren2_m"),
        brennomar(14, false, "bren2"),
        brennomar(11, true, "brena"),
        brennomar(12, true, "brena_m"),
        brennomar(13, true, "brena_m"),
        brennomar(14, true, "brena"),
        {"map 14 without Brennomar",
         [&](Morvek2Area& area) {
             area.hero = 2;
             area.map = 14;
             drop(area, 2);
         },
         "Missing Morvek 2 Brennomar definition"},
        {"Vendaryo's alternate outfit",
         [](Morvek2Area& area) { area.alternate = true; }, "",
         [&](const Assets& a) {
             // The outfit replaces both the model name and the skill. The key list then shows that
             // "vend" is not loaded beside "venda".
             EXPECT_EQ(record(a, 0).model, "venda");
             EXPECT_EQ(record(a, 0).skill(), 5);
             EXPECT_EQ(keys(a.rigs), (std::vector<std::string>{"captain", "guard", "hound", "venda"}));
         }},
        {"Quira's alternate outfit",
         [](Morvek2Area& area) {
             area.hero = 1;
             area.alternate = true;
         },
         "", [&](const Assets& a) { EXPECT_EQ(record(a, 1).model, "quiraa"); }},
        {"alternate outfit without the hero's record",
         [&](Morvek2Area& area) {
             // The outfit step needs the hero's record and reports its absence in its own words,
             // before the general actor lookup would.
             area.hero = 1;
             area.alternate = true;
             drop(area, 1);
         },
         "Missing Morvek 2 hero definition"},
        {"map 12 dresses the story character",
         [](Morvek2Area& area) {
             // The default cast does not name this kind, so it is added to make its rig load and
             // the changed model name visible in the rigs.
             area.map = 12;
             area.cast[0].push_back(morvek_test::kAreaStory);
         },
         "",
         [&](const Assets& a) {
             EXPECT_EQ(record(a, morvek_test::kAreaStory).model, kStoryModel);
             EXPECT_TRUE(a.rigs.contains(std::string(kStoryModel)));
             EXPECT_FALSE(a.rigs.contains("storyb"));
         }},
        {"map 12 on a disc without the stand-in model",
         [](Morvek2Area& area) {
             area.map = 12;
             area.cast[0].push_back(morvek_test::kAreaStory);
             // The record can still be renamed, but the rig it now names is not on the disc. This
             // has its own message instead of the general missing resource one.
             area.models.erase(std::string(kStoryModel));
         },
         "Map 12's story character needs its retail model name, which this build does not have"},
        {"map 12 without the story character",
         [&](Morvek2Area& area) {
             // The cast does not ask for the story character here, yet map 12 still fails: its
             // record is needed for the change of model whether or not it appears.
             area.map = 12;
             drop(area, morvek_test::kAreaStory);
         },
         "Missing Morvek 2 story actor"},
        {"map 11 leaves the story character", [](Morvek2Area& area) { area.map = 11; }, "",
         [&](const Assets& a) { EXPECT_EQ(record(a, morvek_test::kAreaStory).model, "storyb"); }},
        {"map at the cast count", [](Morvek2Area& area) { area.map = 24; }, "Invalid Morvek 2 cast"},
        // The registry itself refuses a cast naming a kind it lacks.
        {"cast kind without a record", [](Morvek2Area& area) { area.cast[0] = {morvek_test::kAreaGuard, 99}; },
         "Unknown actor in Morvek 2 map cast"},
        {"hero without a record", [&](Morvek2Area& area) { drop(area, 0); }, "Missing Morvek 2 actor definition"},
        {"a cast rig the disc lacks", [](Morvek2Area& area) { area.models.erase("hound"); },
         "Missing Morvek 2 resource o:\\cdimage\\game\\actor/hound.mdl"},
        {"each hero's own cast list",
         [](Morvek2Area& area) { area.hero = 2; }, "",
         [](const Assets& a) {
             // Cast lists are indexed by hero. Hero 2's holds just the hound, so the guard's and
             // captain's rigs stay unloaded.
             EXPECT_EQ(a.cast, std::vector<int16_t>{morvek_test::kAreaHound});
             EXPECT_EQ(keys(a.rigs), (std::vector<std::string>{"bren", "hound"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh area for each case keeps one edit from leaking into the next.
        Morvek2Area area;
        c.edit(area);
        const auto loaded = area.assets();
        if (!c.error.empty()) {
            // A case that loads against expectation is reported as "loaded", which avoids asking a
            // successful result for its error.
            EXPECT_EQ(loaded.ok() ? std::string("loaded") : loaded.error(), c.error);
            continue;
        }
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        EXPECT_EQ(loaded.value().hero, area.hero);
        c.check(loaded.value());
    }
}

// Both editions' discs hold the fixture's tables where the second game's
// executable keeps them: the whole sine wave (whose end shares words with
// the root windows), the arctangent, and the root entries a positive
// number reads.
TEST(Morvek2WorldAssets, TheAreasDiscHoldsTheSyntheticMathTables) {
    const auto& expected = morvek_test::synthetic_math_tables();
    for (const auto edition : {m2::edition::Edition::Japan, m2::edition::Edition::Europe}) {
        SCOPED_TRACE(int(edition));
        Morvek2Area area;
        area.edition = edition;
        const Opened disc(area);
        const auto tables = m2::math::math_tables(disc.input).value();
        EXPECT_EQ(tables.sin_cos, expected.sin_cos);
        EXPECT_EQ(tables.arctangent, expected.arctangent);
        // The sine and arctangent tables are compared whole, but the root tables just from entry
        // 320 to 511, the part that positive numbers use.
        for (size_t i = 320; i < 512; ++i) {
            EXPECT_EQ(tables.square_root[i], expected.square_root[i]) << i;
            EXPECT_EQ(tables.inverse_square_root[i], expected.inverse_square_root[i]) << i;
        }
    }
}

// Two refusals: a bad hero number is turned down before the disc is touched, while the other
// edition's disc is turned down by one of the loaders.
TEST(Morvek2WorldAssets, RefusesBeforeReadingAndOnTheEuropeanDisc) {
    Morvek2Area area;
    {
        const Opened disc(area);
        // Opening the disc may already have logged reads, so the log is emptied to make the check
        // below speak for equipped() alone.
        disc.log->clear();
        // Heroes run from 0 to 2, so 3 is the first invalid number.
        EXPECT_EQ(Assets::equipped(disc.input, 3, area.layout(), false).error(), "Invalid Morvek 2 hero");
        EXPECT_TRUE(disc.log->empty());
    }
    area.edition = m2::edition::Edition::Europe;
    const Opened europe(area);
    const auto refused = Assets::equipped(europe.input, 0, area.layout(), false);
    // The error has to come through unchanged from the combat rules loader. If another loader
    // refused earlier with different text, this comparison would fail.
    EXPECT_EQ(refused.error(), m2::combat::Rules::load(europe.input).error());
    EXPECT_TRUE(refused.error().ends_with("the Japanese disc")) << refused.error();
}

TEST(Morvek2WorldAssets, ReadsEachSharedModelOnce) {
    namespace characters = m2::characters;
    Morvek2Area area;
    // Kind 0 is also the hero, so it is asked for three times in all: once as hero and twice by
    // the cast.
    area.cast[0] = {0, morvek_test::kAreaGuard, morvek_test::kAreaCaptain, 0};
    const Opened disc(area);
    const Assets a = Assets::equipped(disc.input, 0, area.layout(), false).value();
    EXPECT_EQ(keys(a.rigs), (std::vector<std::string>{"captain", "guard", "vend"}));
    EXPECT_EQ(keys(a.weapon_models), (std::vector<std::string>{"katana", "ninjato"}));
    const size_t once = disc.reads(characters::kActorFolder, "guard.mdl");
    EXPECT_GT(once, 0u);
    // The guard is listed once and gives the cost of a single load. Three loads of "vend" would
    // show three times that count.
    EXPECT_EQ(disc.reads(characters::kActorFolder, "vend.mdl"), once);
    EXPECT_EQ(disc.reads(m2::weapons::kFolder, "katana.mdl"), disc.reads(m2::weapons::kFolder, "ninjato.mdl"));
    EXPECT_GT(disc.reads(m2::weapons::kFolder, "katana.mdl"), 0u);
}

// Loading a kind whose clips, rig and weapon are already present has to succeed without reading
// the disc, so repeated calls cost no disc access.
TEST(Morvek2WorldAssets, LoadActorOfACompleteKindChangesNothing) {
    const Morvek2Area area;
    const Opened disc(area);
    Assets a = Assets::equipped(disc.input, 0, area.layout(), false).value();
    const Assets before = a;
    disc.log->clear();
    ASSERT_TRUE(a.load_actor(disc.input, morvek_test::kAreaGuard).ok());
    EXPECT_EQ(a, before);
    // Compares the pointers: the clip map has to be the same object, not an equal copy, or
    // captures would see it as a new shared part.
    EXPECT_EQ(a.resources.clips, before.resources.clips);
    EXPECT_TRUE(disc.log->empty());

    // An unknown kind is refused and leaves the assets as they were.
    EXPECT_EQ(a.load_actor(disc.input, 99).error(), "Unknown Morvek 2 actor definition");
    EXPECT_EQ(a, before);
}

TEST(Morvek2WorldAssets, LoadActorAddsClipsRigAndWeaponModels) {
    Morvek2Area area;
    // With the guard alone in the cast, the hound is missing its rig and weapon model, and the two
    // ASSERTs confirm that starting point.
    area.cast[0] = {morvek_test::kAreaGuard};
    const Opened disc(area);
    Assets a = Assets::equipped(disc.input, 0, area.layout(), false).value();
    ASSERT_FALSE(a.rigs.contains("hound"));
    ASSERT_FALSE(a.weapon_models.contains("fang"));

    // Its clips are in the area's bundle already: the rig and the weapon come.
    ASSERT_TRUE(a.load_actor(disc.input, morvek_test::kAreaHound).ok());
    EXPECT_EQ(a.rigs.at("hound"), m2::characters::rig(disc.input, "hound").value());
    EXPECT_EQ(a.weapon_models.at("fang"), m2::weapons::model(disc.input, "fang").value());

    // The stranger's clip lies in another hero's bundle.
    const auto clips = a.resources.clips;
    ASSERT_TRUE(a.load_actor(disc.input, morvek_test::kAreaStranger).ok());
    // The clip map grows from 4 to 5 by way of a new map. Other Assets copies may share the old
    // one, so adding to it in place would change them as well.
    EXPECT_EQ(a.resources.clips->size(), clips->size() + 1);
    EXPECT_EQ(a.resources.clips->at(morvek_test::kAreaStrangerClip),
              m2::motions::collect(disc.input, {morvek_test::kAreaStrangerClip}).value().at(morvek_test::kAreaStrangerClip));
    EXPECT_EQ(clips->size(), 4u);  // the earlier map is not changed in place
    EXPECT_TRUE(a.rigs.contains("wanderer"));
}

// A kind with missing clips is refused, and the message lists each missing clip in the order of
// the record's motions, which is why 0x100 comes before 0x20.
TEST(Morvek2WorldAssets, LoadActorNamesTheClipsTheDiscLacks) {
    Morvek2Area area;
    // Each motion pairs an id with a clip. The first two clips are not on the disc and the last
    // two are, so the message has to leave the found ones out.
    area.actors.push_back({.kind = 0x47,
                           .name = "ghost",
                           .words = {1, morvek_test::kAreaHoundWeapon, 0, 0, 0},
                           .motions = {{0x0000, 0x100}, {0x0003, 0x20}, {0x0700, morvek_test::kAreaStrangerClip},
                                       {0x0701, morvek_test::kAreaIdleClip}}});
    const Opened disc(area);
    Assets a = Assets::equipped(disc.input, 0, area.layout(), false).value();
    EXPECT_EQ(a.load_actor(disc.input, 0x47).error(),
              "ghost (0x47) is unavailable: the Japanese disc omits animation clips 0x100, 0x20");
    // The clip found stays; nothing else is loaded.
    EXPECT_TRUE(a.resources.clips->contains(morvek_test::kAreaStrangerClip));
    EXPECT_FALSE(a.rigs.contains("ghost"));
}

// Fills the fields equipped() leaves empty, with negative numbers among them so that lost signs
// would show. The area is gone when this returns, so the result has to stand without it.
Assets hand_filled() {
    const Morvek2Area area;
    Assets a = area.assets().value();
    auto model = std::make_shared<morvek_assets::weapon::ImportedModel>();
    // The model's own key differs from the map key "sword". It matches the key in model_sources,
    // which ties the model to its source names.
    model->key = "override-player";
    model->name = "sword";
    a.imported_models.emplace("sword", std::move(model));
    a.model_sources["override-player"] = {"vend", "sword"};
    a.imported_part_names[7] = "gate";
    morvek_core::effects::texture::TextureScroll scroll;
    scroll.speed = {1, -2};
    scroll.texture = {0, 256, 16, 16};
    a.texture_scrolls.push_back(scroll);
    a.pickups = {{4, {100, -20, 300}}, {22, {-5, 0, 7}}};
    return a;
}

// Decoding has to give an equal value, and encoding that value again has to give the same bytes,
// so the stored form does not depend on which pointers hold the data.
TEST(Morvek2WorldAssets, StoredFormRoundTrips) {
    const Assets a = hand_filled();
    const auto stored = codec::encode(a);
    const Assets back = codec::decode<Assets>(stored).value();
    EXPECT_EQ(back, a);
    EXPECT_EQ(codec::encode(back), stored);
    EXPECT_EQ(back.imported_models.at("sword")->name, "sword");
    // Dropping just the last byte has to give an error and not a value with a damaged tail.
    EXPECT_EQ(codec::decode<Assets>(morvek_assets::ByteSpan(stored).first(stored.size() - 1)).error(),
              "Binary record ends early");
}

// A flat capture writes everything out and has to match the codec byte for byte. A frame capture
// writes a shared part once and refers back to it in later frames, as long as the same object
// stays in the same place.
TEST(Morvek2WorldAssets, CapturesSharedPartsOncePerFrame) {
    const Assets a = hand_filled();
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(a.capture(flat).ok());
    EXPECT_EQ(flat.bytes(), codec::encode(a));

    const auto count = [](const std::vector<std::string>& log, const std::string& what) {
        return std::count(log.begin(), log.end(), what);
    };
    morvek_test::FrameCapture frames;
    ASSERT_TRUE(a.capture(frames).ok());
    const auto first = count(frames.log(), "shared");
    EXPECT_GT(first, 0);
    // Starts a new frame with an empty log, so the counts below belong to that frame alone.
    // Nothing has changed, so each part written before now becomes a reference.
    frames.next_frame();
    ASSERT_TRUE(a.capture(frames).ok());
    EXPECT_EQ(count(frames.log(), "shared"), 0);
    EXPECT_EQ(count(frames.log(), "reference"), first);
    frames.next_frame();

    // One more kind, whose model sorts last among the rigs: the new clip map
    // and the new rig's parts and image are new entries; the recorder keeps
    // entries by place, so the three after the rigs (weapon models, weapon
    // image, imported model) are written once more, and never again.
    Assets grown = a;
    const Morvek2Area area;
    const auto game = area.disc();
    const auto files = game.files();
    ASSERT_TRUE(grown.load_actor(game.input(files), morvek_test::kAreaStranger).ok());
    ASSERT_TRUE(grown.capture(frames).ok());
    // One clip map, two entries for the new rig and three moved entries make 6.
    EXPECT_EQ(count(frames.log(), "shared"), 6);
    // Of the first frame's entries, the replaced clip map and the three moved ones are not
    // referred to, which leaves first - 4.
    EXPECT_EQ(count(frames.log(), "reference"), first - 4);
    frames.next_frame();
    ASSERT_TRUE(grown.capture(frames).ok());
    EXPECT_EQ(count(frames.log(), "shared"), 0);
    // The two entries of the new rig are the net growth: 6 + (first - 4) = first + 2.
    EXPECT_EQ(count(frames.log(), "reference"), first + 2);

    // Stops the capture at its first write, at an early one and at its very last. The size_t casts
    // give the list a single element type.
    for (size_t after : {size_t(0), size_t(5), flat.log().size() - 1}) {
        SCOPED_TRACE(after);
        morvek_test::FlatCapture full;
        full.fail_after = after;
        EXPECT_EQ(a.capture(full).error(), "Capture full");
        // Nothing may be written after the refusal, so the log holds exactly the entries accepted
        // before it.
        EXPECT_EQ(full.log().size(), after);
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::world::assets

namespace morvek_core::morvek2::world::assets {
namespace {

// Fills the level's five scenery lists by hand and checks that codec, capture and comparison all
// take them in. A list left out of any of these would lose data or hide a change.
TEST(Morvek2WorldAssets, TheLevelsSceneryListsTravelInTheStoredFormAndTheCapture) {
    Assets a = hand_filled();
    auto& level = a.level;
    EXPECT_TRUE(level.emitters.empty() && level.stage_lights.empty() && level.light_colours.empty() &&
                level.scenery_models.empty() && level.scenery_extents.empty());  // nothing loads them yet
    // The two rows differ in each field, with negative positions and the largest 16-bit value
    // among them, so swapped rows or narrowed numbers would show.
    level.emitters = {{true, 5, {100, -200, 300}, 7}, {false, 0, {-1, 2, -3}, 0xFFFF}};
    level.stage_lights = {{1, 2, 3, 4, 5}, {-1, -2, -3, -4, -5}};
    level.light_colours = {{10, 20, 30, 40, 50}};
    level.scenery_models = {{0, -500, 0, 0, 0, 0}};
    level.scenery_extents = {{0, 0, 0, 100, 200, 300}, {1, 1, 1, 1, 1, 1}};
    const auto stored = codec::encode(a);
    EXPECT_EQ(codec::decode<Assets>(stored).value(), a);
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(a.capture(flat).ok());
    EXPECT_EQ(flat.bytes(), stored);
    using Change = void (*)(morvek_assets::morvek2::level::Level&);
    // One change for each list, some of them to the last element, such as scenery_extents[1][5]
    // going from 1 to 2, so that a comparison or encoding that stops short is noticed.
    for (const Change change : std::vector<Change>{
             [](auto& l) { l.emitters[1].enabled = true; }, [](auto& l) { l.stage_lights.pop_back(); },
             [](auto& l) { l.light_colours[0][4] = 0; }, [](auto& l) { l.scenery_models.clear(); },
             [](auto& l) { l.scenery_extents[1][5] = 2; }}) {
        // Each change starts from a new copy, so the difference found comes from that change
        // alone.
        Assets other = a;
        change(other.level);
        EXPECT_NE(other, a);
        EXPECT_NE(codec::encode(other), stored);
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::world::assets
