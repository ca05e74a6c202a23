// The appearance library of the main disc: the bodies, keys, clips, voices
// and shared images its load gathers from the kit's library variant, its
// failures, and its small helpers (labels, coverage, idle clip, sources).
#include "pc/visuals/appearance/library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "assets/audio/bank.h"
#include "assets/codec.h"
#include "assets/model/model.h"
#include "assets/stage/mission_assets.h"
#include "core/game/game.h"
#include "core/game/moveset.h"
#include "core/ai/programs.h"
#include "core/random.h"
#include "pc/settings/settings.h"
#include "pc/visuals/appearance/library/import.h"
#include "pc/visuals/catalog.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/library_bodies.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/test_paths.h"

namespace appearance_library_test {

namespace library = morvek_pc::visuals::appearance::library;
namespace exe = morvek_assets::executable;
namespace model = morvek_assets::model;
using library::Body;
using library::Library;
using morvek_assets::texture::Vram;

// The `think` value the load test expects for the bodies in its table other than the guard, whose
// value comes from an enemy in the kit's layout.
constexpr int16_t kDefaultThink = 0x4445;

// The registry of second-game discs, for one scope: a file listing `entries`
// (edition, path), or none.
class Registry {
public:
    // The variable is set even when there are no entries. It then names a file that was not
    // written, which keeps a load from picking up the second-game discs registered on the machine
    // that runs the tests.
    explicit Registry(const std::vector<std::pair<std::string, std::string>>& entries = {})
        : env_({{"MORVEK_M2_CONFIG", (dir_ / "morvek2-disc.json").string()}}) {
        if (entries.empty()) return;
        std::string text = R"({"selected": null, "entries": [)";
        for (size_t i = 0; i < entries.size(); ++i)
            text += (i ? ", " : "") + std::string("[\"") + entries[i].first + "\", \"" + entries[i].second + "\"]";
        morvek_test::write_text(dir_ / "morvek2-disc.json", text + "]}");
    }
    const morvek_test::TempDir& dir() const { return dir_; }

private:
    // Must be declared before `env_`, whose initialiser builds its path from this folder; members
    // are initialised in the order of their declaration.
    morvek_test::TempDir dir_;
    morvek_test::ScopedEnv env_;
};

// Returns a new kit on each call, so a test may alter its bodies or its disc without touching
// another test's.
morvek_test::MissionKit library_kit() {
    morvek_test::MissionKit kit;
    kit.library = true;
    return kit;
}

// A failure to open the disc returns early through the macro, so callers see it in the same result
// as a failure of the load itself.
morvek_assets::Result<Library> load(const morvek_test::DravelDisc& disc) {
    const auto assets = MORVEK_TRY(disc.open(disc.files()));
    return Library::load(assets);
}

// The kit's library, loaded once.
const Library& kit_library() {
    // A static local: the first test that asks pays for the load and later ones share the result.
    // It is const, so a test that changes the library copies it first.
    static const Library loaded = [] {
        // Without the empty registry, bodies from a second-game disc could join the library, and
        // the count of 15 below would depend on the machine.
        const Registry none;
        auto result = load(library_kit().dravel());
        if (!result.ok()) {
            // The failure is recorded against the test that asked first. Later tests get the empty
            // library and fail on their own lookups.
            ADD_FAILURE() << result.error();
            return Library{};
        }
        return std::move(*result);
    }();
    return loaded;
}

using morvek_test::body;
using morvek_test::clip_ids;

// The stage's assets loaded apart from the library, for tests to compare against. The hero matters
// as well as the stage, because the two heroes' images differ.
morvek_assets::stage::MissionAssets mission(size_t stage, uint16_t hero, uint32_t layout = 0) {
    const morvek_test::MissionKit kit = library_kit();
    const auto assets = kit.game_assets().value();
    const auto main = exe::Executable::create(assets.main_executable()).value();
    return morvek_assets::stage::MissionAssets::load_equipped(assets, main, stage, hero, layout,
                                                              morvek_assets::script::Language::English, 0)
        .value();
}

// The expected parts and hero packs come from what the kit wrote, and the expected images from
// missions loaded separately, so the library is not compared with itself.
TEST(LibraryLoad, BodiesOfTheDiscWithTheirKeysModelsAndImages) {
    const Library& l = kit_library();
    const auto first = mission(0, 0);
    const auto first_quira = mission(0, 1);
    const auto last = mission(10, 1);
    const auto kit = library_kit();
    const auto& disc = kit.written();

    struct Case {
        std::string key, model_path, label;
        std::optional<std::string> row;  // the row it moves by
    };
    // A model with a row of its own has a `disc:` key and one without has a `resource:` key. The
    // second kind may still borrow a row: the armour VENDARUA moves by VENDARYO's, while STATUE
    // has none. The label puts a known name before the file's stem and is otherwise the stem
    // alone.
    const Case cases[] = {
        {"disc:0", "HUMAN/VENDARYO.MAD", "Vendaryo \u00b7 VENDARYO", "VENDARYO"},
        {"resource:HUMAN/VENDARUA.MAD", "HUMAN/VENDARUA.MAD", "Vendaryo (armour) \u00b7 VENDARUA", "VENDARYO"},
        {"resource:HUMAN/QUIRAS.MAD", "HUMAN/QUIRAS.MAD", "Quira (alternate) \u00b7 QUIRAS", "QUIRA"},
        {"disc:16", "HUMAN/GUARD.MAD", "GUARD", "GUARD"},
        {"disc:40", "HUMAN/NINJA.MAD", "Murreth \u00b7 NINJA", "NINJA"},
        {"disc:42", "HUMAN/KUMA.MAD", "Bear \u00b7 KUMA", "KUMA"},
        {"disc:43", "HUMAN/DOG.MAD", "Dog \u00b7 DOG", "DOG"},
        {"resource:HUMAN/STATUE.MAD", "HUMAN/STATUE.MAD", "STATUE", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const Body& b = body(l, c.key);
        EXPECT_EQ(b.key, c.key);
        EXPECT_EQ(b.model_path, c.model_path);
        EXPECT_EQ(b.label, c.label);
        EXPECT_EQ(b.character ? std::optional(b.character->name) : std::nullopt, c.row);
        EXPECT_FALSE(b.native);
        EXPECT_FALSE(b.imported);
        // Cuts the six characters of `HUMAN/` and the four of `.MAD`. For `HUMAN/KUMA.MAD`, 14
        // characters long, this takes 14 - 10 = 4 from position 6 and gives `KUMA`.
        const std::string stem = c.model_path.substr(6, c.model_path.size() - 10);
        EXPECT_EQ(b.parts, disc.bodies.at(stem));
    }
    // One image per mission, shared by the bodies found in it.
    const Body& guard = body(l, "disc:16");
    // Compares the contents here and the pointers on the next line: the image must be right, and
    // the other bodies must share this very one instead of holding equal copies.
    EXPECT_EQ(*guard.vram, first.vram);
    for (const char* key : {"disc:145", "disc:129", "disc:169", "disc:20"}) EXPECT_EQ(body(l, key).vram, guard.vram);
    // The heroes' own packs on copies: the armour borrows Vendaryo's image.
    Vram dressed = first.vram;
    // The pack goes onto a copy, because the mission's plain image is still what the guard and its
    // neighbours are expected to have.
    ASSERT_TRUE(dressed.upload_tpd_images(disc.hero_packs[0]).ok());
    EXPECT_EQ(*body(l, "disc:0").vram, dressed);
    EXPECT_EQ(*body(l, "resource:HUMAN/VENDARUA.MAD").vram, dressed);
    // The two images are equal in content, yet the pointers differ: the armour holds an image of
    // its own.
    EXPECT_NE(body(l, "resource:HUMAN/VENDARUA.MAD").vram, body(l, "disc:0").vram);
    Vram quira = first_quira.vram;
    // The second hero's pack goes over the image of a mission loaded for that hero, not over the
    // first hero's.
    ASSERT_TRUE(quira.upload_tpd_images(disc.hero_packs[1]).ok());
    EXPECT_EQ(*body(l, "disc:1").vram, quira);
    // A model no mission has: every image covers it alike, the last wins.
    EXPECT_EQ(*body(l, "disc:40").vram, last.vram);
    // The same stage for the other hero gives a different image. Without this check the one above
    // could pass whichever hero was loaded last.
    EXPECT_NE(*body(l, "disc:40").vram, mission(10, 0).vram);
}

// Follows what a body takes from outside its model file: the `think` value from a layout's
// enemies, the voice source from a cast, and the clips from the registrations of its row.
TEST(LibraryLoad, ThinkValuesVoiceSourcesClipsAndIdles) {
    const Library& l = kit_library();
    const auto first = mission(0, 0);
    const auto kit = library_kit();
    // The mission's idle, when its registrations give one: the clip an
    // animal found before its own.
    const std::optional<size_t> mission_idle = library::idle({}, first.registrations, first.clips());

    using Voice = morvek_assets::stage::imports::Voice;
    const auto& guards = kit.disc.layouts[0].enemies;
    ASSERT_FALSE(guards.empty());
    // The guard's case needs a value that stands out, so a layout whose first enemy had 0 would
    // prove little.
    ASSERT_NE(guards[0].think, 0);
    // Cast slots: the kit's seven kinds, then NINJA and the second DOG.
    struct Case {
        std::string key;
        int16_t think;
        std::optional<Voice> voice;
    };
    // A model that borrows a row takes its voice too: QUIRAA has the same source as `disc:1`. KUMA
    // shows that having a row is not enough, for it is in no cast and gets no voice.
    const Case cases[] = {
        {"disc:0", kDefaultThink, Voice{0, 0, 5}},
        {"disc:1", kDefaultThink, Voice{0, 1, 5}},
        {"resource:HUMAN/QUIRAA.MAD", kDefaultThink, Voice{0, 1, 5}},
        {"disc:16", guards[0].think, Voice{0, 0, 8}},
        {"disc:40", kDefaultThink, Voice{0, 0, 13}},
        {"disc:42", kDefaultThink, std::nullopt},
        // The first DOG row is in no cast; the second is.
        {"disc:43", kDefaultThink, Voice{0, 0, 14}},
        {"resource:HUMAN/STATUE.MAD", kDefaultThink, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const Body& b = body(l, c.key);
        EXPECT_EQ(b.think, c.think);
        EXPECT_EQ(b.voice_source, c.voice);
    }

    // Clips: the row's registrations (and the idle clip found before) in
    // ascending number; one that no file carries is dropped.
    for (const char* key : {"disc:40", "disc:42", "disc:43"}) {
        SCOPED_TRACE(key);
        const Body& b = body(l, key);
        // Put together in any order and sorted afterwards, since the number of the mission's idle
        // clip may fall before, between or after the two beast clips.
        std::vector<int16_t> expected = {morvek_test::kBeastClips[0], morvek_test::kBeastClips[1]};
        if (mission_idle) expected.push_back(first.clips()[*mission_idle].id);
        std::ranges::sort(expected);
        EXPECT_EQ(clip_ids(b), expected);
        ASSERT_TRUE(b.idle);
        // `idle` is a position in `motions`, not a clip number, so the number is looked up through
        // it.
        EXPECT_EQ((*b.motions)[*b.idle].id, morvek_test::kBeastClips[0]);
    }
    const Body& hero = body(l, "disc:0");
    EXPECT_TRUE(std::ranges::is_sorted(clip_ids(hero)));
    std::set<int16_t> registered;
    for (const auto& r : hero.character->motions) registered.insert(r.clip);
    // Checked in this direction only: a loaded clip must be registered, but a registered clip that
    // no file carries is dropped and may be absent.
    for (const int16_t id : clip_ids(hero)) EXPECT_TRUE(registered.contains(id)) << id;
    ASSERT_TRUE(hero.idle);
    // The armour uses the hero's row, so it ends up with the same clips.
    EXPECT_EQ(clip_ids(body(l, "resource:HUMAN/VENDARUA.MAD")), clip_ids(hero));
    const Body& statue = body(l, "resource:HUMAN/STATUE.MAD");
    // A body without moves still has a clip list, an empty one, so `motions` can be followed here
    // without a null check.
    EXPECT_TRUE(statue.motions->empty());
    EXPECT_FALSE(statue.idle);
    EXPECT_FALSE(statue.voice);
}

// Each voiced body has one voice set per language in the map under its own key, and `voice` itself
// points at the Japanese one.
TEST(LibraryLoad, VoicesInFourLanguagesSharedBySlot) {
    const Library& l = kit_library();
    size_t voiced = 0;
    for (const Body& b : l.bodies) {
        SCOPED_TRACE(b.key);
        const bool has = l.voices.contains({b.key, "en"});
        // The two go together: a source without a loaded voice, or a voice without a source, fails
        // here.
        EXPECT_EQ(b.voice != nullptr, b.voice_source.has_value());
        if (!b.voice_source) {
            EXPECT_FALSE(has);
            continue;
        }
        ++voiced;
        // Holds addresses, not contents. If two languages were given the same set, the count would
        // drop to three.
        std::set<const void*> distinct;
        for (const char* code : {"en", "fr", "it", "ja"}) {
            ASSERT_TRUE(l.voices.contains({b.key, code})) << code;
            distinct.insert(l.voices.at({b.key, code}).get());
        }
        EXPECT_EQ(distinct.size(), 4u) << "one set per bank";
        EXPECT_EQ(b.voice, l.voices.at({b.key, "ja"}));
        // The Japanese bank's programs are louder than the French one's.
        EXPECT_EQ(b.voice->bank->programs.at(0)->volume, 93);
    }
    // Shows that the map holds nothing else. Entries under aliases such as `resource:` paths would
    // raise the total above four per voiced body.
    EXPECT_EQ(l.voices.size(), 4 * voiced);
    // One bank slot, one set: the hero and its armour.
    EXPECT_EQ(body(l, "disc:0").voice, body(l, "resource:HUMAN/VENDARUA.MAD").voice);
    // These compare pointers: bodies with one voice source share one loaded set, while the hero
    // and the guard, with different sources, do not.
    EXPECT_EQ(body(l, "disc:1").voice, body(l, "resource:HUMAN/QUIRAS.MAD").voice);
    EXPECT_NE(body(l, "disc:0").voice, body(l, "disc:16").voice);
}

// The library keeps its bodies in label order and finds them through an index of positions.
TEST(LibraryLoad, SortedByLabelAndIndexedByKeysPathsAndRows) {
    const Library& l = kit_library();
    std::vector<std::string> labels;
    for (const Body& b : l.bodies) labels.push_back(b.label);
    EXPECT_TRUE(std::ranges::is_sorted(labels));
    EXPECT_EQ(l.bodies.size(), 15u);  // every HUMAN model of the kit
    for (size_t i = 0; i < l.bodies.size(); ++i) {
        // The index stores positions, so it has to match the sorted order; moving the bodies after
        // it was built would make these lookups reach the wrong ones.
        EXPECT_EQ(l.index.at(l.bodies[i].key), i);
        // Each body answers to its path as well as to its key. For a body whose key is already the
        // path form, the two lookups are the same entry.
        EXPECT_EQ(l.index.at("resource:" + l.bodies[i].model_path), i);
    }
    // Both rows named DOG reach the one body.
    EXPECT_EQ(l.get("disc:44"), l.get("disc:43"));
    // The second DOG row is only another way in: the body keeps the key of the first row.
    EXPECT_EQ(l.get("disc:44")->key, "disc:43");
    // A row without a model file names nothing.
    EXPECT_EQ(l.get("disc:41"), nullptr);
}

// One bad bank or one bad model on the main disc fails the whole load; the library does not come
// back with that item left out.
TEST(LibraryLoad, MainDiscFailuresEndTheLoad) {
    const Registry none;
    {
        SCOPED_TRACE("a voice bank of one language");
        auto disc = library_kit().dravel();
        // Zeroes the third 32-bit entry of the table, 8 bytes in. It should hold the address of a
        // string inside the executable, and 0 lies below the base address. The other languages are
        // left intact.
        disc.main.poke_u32(morvek_assets::audio::bank::kBankPrefixes + 8, 0);
        const auto loaded = load(disc);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), "EXE string before base");
    }
    {
        SCOPED_TRACE("a model whose parts hang from each other");
        auto kit = library_kit();
        auto parts = kit.disc.bodies.at("GUARD");
        parts.resize(2);
        // Part 0 hangs from part 1 and part 1 from part 0, so neither leads to a root. The loop
        // goes in as an extra model, and the kit's own stay as they were.
        parts[0].parent = 1;
        parts[1].parent = 0;
        kit.disc.bodies["ZZLOOP"] = parts;
        const auto loaded = load(kit.dravel());
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), "Cyclic model hierarchy");
    }
}

// A second-game disc is optional: when it can't be used the main library still loads in full. A
// missing path is passed over in silence, and a file that can't be read as a disc gives one line
// on stderr.
TEST(LibraryLoad, SecondGameDiscsOnlyPrintTheirFailures) {
    const auto disc = library_kit().dravel();
    {
        SCOPED_TRACE("a path that is gone");
        const Registry gone({{"Europe", std::string("/nonexistent/morvek2.cue")}});
        testing::internal::CaptureStderr();
        const auto loaded = load(disc);
        // Fetching the text also ends the capture, so it is done before any assertion that could
        // leave the test.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        // The same count as the library loaded without a registry, so no main-disc body was lost.
        EXPECT_EQ(loaded->bodies.size(), kit_library().bodies.size());
    }
    {
        SCOPED_TRACE("a file that is no disc");
        // Used for its folder only. The registry that lists the file is made after it, and sets
        // the variable again to a file in a folder of its own.
        Registry broken;
        const auto file = broken.dir() / "broken.bin";
        ASSERT_TRUE(morvek_test::write_text(file, "not a disc"));
        const Registry listed({{"Japan", file.string()}});
        testing::internal::CaptureStderr();
        const auto loaded = load(disc);
        const std::string printed = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        EXPECT_TRUE(printed.starts_with("Morvek 2 model library: ")) << printed;
        // One newline in all, together with a newline at the end, means exactly one line.
        EXPECT_EQ(std::ranges::count(printed, '\n'), 1) << printed;
        EXPECT_TRUE(printed.ends_with("\n"));
    }
}

// A model part of one face on a 15-bit page at (u, v) 0 to 3.
model::Part textured_part(uint8_t u0, size_t faces = 1) {
    model::Face face;
    face.texture = model::Texture{0x100, 0};
    // The corners span four texels each way, since both ends count: from u0 to u0 + 3 and from 0
    // to 3. That region of 4 by 4 is where the coverage test gets its 16.
    for (const auto& [u, v] : {std::pair{u0, 0}, std::pair{uint8_t(u0 + 3), 0}, std::pair{u0, 3}})
        face.corners.push_back(model::Corner{.uv = {u, uint8_t(v)}});
    model::Geometry g;
    // The faces are identical copies, so that a count by region can be told from a count by face.
    g.faces.assign(faces, face);
    model::Part part;
    part.geometry = {g};
    return part;
}

// The weapons the humanoid bodies' moves bring, read from the game the load
// runs: stage 0 for hero 0 in layout 1, one second of quiet updates.
TEST(LibraryEquipment, HumanoidBodiesGetTheirRowsWeaponsSharedByKey) {
    // The expected weapons come from a game this test runs itself. Its stage, random state and
    // number of updates have to match those of the load, or equal moves could give different
    // equipment.
    const Library& l = kit_library();
    const auto kit = library_kit();
    const auto assets = kit.game_assets().value();
    const auto main = exe::Executable::create(assets.main_executable()).value();
    morvek_core::random::Random random(0);
    random.calls = 1;
    auto game = morvek_core::game::Game::with_random(mission(0, 0, 1), main, 0, random).value();
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(game.step(0).ok());
    const auto image = std::make_shared<const Vram>(game.assets.vram);
    const auto expected = [&](const Body& b) {
        // Each call gives the shared game's player another moveset, so the equipment has to be
        // read straight after it, before the next call changes it again.
        EXPECT_TRUE(game.set_player_moveset(b.character, *b.motions, false, false).ok());
        return game.player_equipment(image).value();
    };

    const Body& guard = body(l, "disc:16");
    const Body& ninja = body(l, "disc:40");
    ASSERT_EQ(guard.parts.size(), 15u);
    ASSERT_TRUE(guard.character && ninja.character);
    // Makes sure the two rows differ in the values that decide which bodies share equipment. If
    // they agreed, the later check that guard and ninja have separate equipment could not hold.
    ASSERT_NE(std::pair(guard.character->parameters[0], guard.character->parameters[3]),
              std::pair(ninja.character->parameters[0], ninja.character->parameters[3]));
    // Seven copies of the guard, each then changed in one respect, with the first left alone as
    // the one to compare with.
    std::vector<Body> bodies(7, guard);
    // The copies come with equipment from the library's own load. Clearing it makes sure that what
    // is found afterwards was set by the call under test.
    for (Body& b : bodies) b.equipment.reset();
    bodies[1].parts.pop_back();                   // 14 parts
    bodies[2].parts.push_back(guard.parts[0]);    // 16 parts
    bodies[3].character.reset();                  // no row
    // Neither the row's number nor `parameters[1]` takes part in the sharing, so this body must
    // still get the first one's equipment.
    bodies[4].character->kind = 999;              // another row, the same weapon values
    bodies[4].character->parameters[1] += 5;
    bodies[5] = ninja;
    bodies[5].equipment.reset();
    bodies[6].equipment = std::make_shared<const morvek_assets::weapon::Equipment>();  // replaced
    const auto untouched = std::make_shared<const morvek_assets::weapon::Equipment>();
    // Put on the body with 14 parts: a body that does not qualify keeps what it had, whereas body
    // 6, which qualifies, has its equipment replaced.
    bodies[1].equipment = untouched;
    ASSERT_TRUE(Library::load_equipment(bodies, assets).ok());

    ASSERT_TRUE(bodies[0].equipment);
    EXPECT_EQ(*bodies[0].equipment, expected(guard));
    // Without this, two empty sets of equipment would satisfy the comparison above.
    EXPECT_FALSE(bodies[0].equipment->entries.empty());
    EXPECT_EQ(bodies[1].equipment, untouched);
    EXPECT_FALSE(bodies[2].equipment);
    EXPECT_FALSE(bodies[3].equipment);
    // Pointers again: one set of equipment is made and shared, not built anew for each body.
    EXPECT_EQ(bodies[4].equipment, bodies[0].equipment);
    EXPECT_EQ(bodies[6].equipment, bodies[0].equipment);
    ASSERT_TRUE(bodies[5].equipment);
    EXPECT_NE(bodies[5].equipment, bodies[0].equipment);
    EXPECT_EQ(*bodies[5].equipment, expected(ninja));
    // The library's own load gave its humanoid bodies theirs.
    EXPECT_TRUE(guard.equipment);
    EXPECT_FALSE(body(l, "resource:HUMAN/STATUE.MAD").equipment);
}

using Voice = std::shared_ptr<const morvek_assets::audio::voice::VoiceSet>;

// The game keeps the chosen weapon and voice as raw bytes, so the tests convert the setting's text
// before comparing.
morvek_assets::Bytes bytes(std::string_view text) { return morvek_assets::Bytes(text.begin(), text.end()); }

// The voice-set map's entry under a slot; none when absent.
Voice slot(const morvek_core::game::Game& game, int16_t key) {
    // An absent slot and a slot holding a null voice both come back as null, so a test can tell
    // that a slot has no voice but not which of the two it is.
    const auto found = game.assets.voice_sets->find(key);
    return found == game.assets.voice_sets->end() ? nullptr : found->second;
}

// A game of the library kit in English: stage 0 for hero 0 in layout 1.
morvek_core::game::Game kit_game() {
    // A new game on each call, since the tests go on to change its moveset, voices and characters.
    const auto kit = library_kit();
    const auto assets = kit.game_assets().value();
    const auto main = exe::Executable::create(assets.main_executable()).value();
    morvek_core::random::Random random(0);
    random.calls = 1;
    return morvek_core::game::Game::with_random(mission(0, 0, 1), main, 0, random).value();
}

// A selection is either a body's key, spoken in the language passed in, or `voice:`, a language
// code, a colon and a key, which fixes the language.
TEST(LibraryQueries, VoiceSelectionsOfMainGameBodies) {
    const Library& l = kit_library();
    const Body& guard = body(l, "disc:16");
    ASSERT_TRUE(guard.voice);
    const std::string own = guard.key;
    const std::string alias = "resource:" + guard.model_path;
    // Confirms that the alias reaches the guard, so that the alias case below tests the voice
    // lookup and not the body lookup.
    ASSERT_EQ(l.get(alias), &guard);
    const std::string statue = body(l, "resource:HUMAN/STATUE.MAD").key;
    struct Case {
        std::string selection;
        size_t language;
        std::string code;   // of the expected entry under the guard's own key; empty for none
        std::string error;  // empty on success
    };
    // `voice:ja` has no second colon and is malformed, hence the different message. `voice::` and
    // `voice:xx:` have the right shape but name no known language, so they count as unavailable,
    // and the message repeats the whole selection. `voice:fr:` gives French even though language 3
    // is passed, which alone would give Japanese.
    const Case cases[] = {
        {"", 0, "", ""},
        {"voice:ja", 0, "", "Invalid voice selection"},
        {"voice::" + own, 0, "", "Voice unavailable: voice::" + own},
        {"voice:xx:" + own, 0, "", "Voice unavailable: voice:xx:" + own},
        // A fixed language whatever the game's.
        {"voice:fr:" + own, 3, "fr", ""},
        {own, 1, "fr", ""},
        {own, 3, "ja", ""},
        // An alias finds the voice under the body's own key.
        {alias, 2, "it", ""},
        {"nobody", 0, "", "Voice unavailable: nobody"},
        {statue, 0, "", "Voice unavailable: " + statue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        const auto found = l.voice_in(c.selection, c.language);
        if (!c.error.empty()) {
            ASSERT_FALSE(found.ok());
            EXPECT_EQ(found.error(), c.error);
            continue;
        }
        ASSERT_TRUE(found.ok()) << found.error();
        // An empty selection succeeds with no voice. Callers have to tell that null from an error,
        // because it means that nothing was chosen.
        if (c.code.empty())
            EXPECT_FALSE(*found);
        else
            EXPECT_EQ(*found, l.voices.at({own, c.code}));
    }
    // The second game's own language.
    EXPECT_EQ(l.voice(own).value(), l.voices.at({own, "ja"}));
}

// A second-game body's voice comes from its imported moveset when it has one, and otherwise from
// the body itself.
TEST(LibraryQueries, VoiceSelectionsOfSecondGameBodies) {
    // The sets are all empty, so only their addresses tell them apart.
    const auto set = [] { return std::make_shared<const morvek_assets::audio::voice::VoiceSet>(); };
    const Voice moves_voice = set(), own_voice = set();
    Library l;
    // The nested optional has three states: an empty outer one means no imported moveset, an empty
    // inner one means a moveset without a voice, and a filled one carries the voice.
    const auto add = [&l, &own_voice](std::string name, std::optional<std::optional<Voice>> imported) {
        Body b;
        b.key = "morvek2-jp:" + name;
        b.model_path = "morvek2/actors/" + name;
        b.voice = own_voice;
        if (imported) {
            auto moves = std::make_shared<morvek_core::game::moveset::Imported>();
            moves->voice = *imported;
            b.imported = moves;
        }
        // The position is taken before the push, while the size is still the index the new body
        // will get.
        l.index[b.key] = l.bodies.size();
        l.bodies.push_back(std::move(b));
    };
    add("moves", Voice(moves_voice));
    // The inner type is written out on purpose. A plain `std::nullopt` would empty the outer
    // optional and say that there is no moveset, as for the next body.
    add("mute", std::optional<Voice>{});  // an imported moveset without a voice
    add("plain", std::nullopt);
    EXPECT_EQ(l.voice_in("morvek2-jp:moves", 0).value(), moves_voice);
    EXPECT_EQ(l.voice_in("morvek2-jp:plain", 0).value(), own_voice);
    // A moveset without a voice does not fall back to the body's own, though `mute` has one. The
    // fixed-language form is refused as well: the voice map of this library is empty.
    for (const char* selection : {"morvek2-jp:mute", "voice:en:morvek2-jp:moves"}) {
        const auto refused = l.voice_in(selection, 0);
        ASSERT_FALSE(refused.ok()) << selection;
        EXPECT_EQ(refused.error(), "Voice unavailable: " + std::string(selection));
    }
    // Without voiced bodies the list holds only the moveset's own.
    Library silent;
    // Takes the `mute` body and removes its own voice too, so there is nothing left to offer.
    silent.bodies.push_back(l.bodies[1]);
    silent.bodies[0].voice.reset();
    silent.index[silent.bodies[0].key] = 0;
    EXPECT_EQ(silent.voice_choices(), (library::Choices{{"", "Follow moveset"}}));
}

// An empty selection succeeds with no body. A body without equipment and an unknown key get the
// same message.
TEST(LibraryQueries, WeaponSelections) {
    const Library& l = kit_library();
    EXPECT_EQ(l.weapon("").value(), nullptr);
    EXPECT_EQ(l.weapon("disc:16").value(), &body(l, "disc:16"));
    for (const char* selection : {"resource:HUMAN/STATUE.MAD", "nobody"}) {
        const auto refused = l.weapon(selection);
        ASSERT_FALSE(refused.ok()) << selection;
        EXPECT_EQ(refused.error(), "Weapon equipment unavailable: " + std::string(selection));
    }
}

// The player takes the moves, weapon and voice the settings name, each
// change reported once.
TEST(LibraryPlayer, MovesWeaponAndVoiceFromTheSettings) {
    const Library& l = kit_library();
    auto game = kit_game();
    const Body& guard = body(l, "disc:16");
    const Body& ninja = body(l, "disc:40");
    const Body& hero = body(l, "disc:0");
    ASSERT_TRUE(guard.character && ninja.character && ninja.equipment && ninja.voice);
    morvek_pc::settings::Settings s;
    // `model_moveset` is still off, so the model's moves are not taken.
    s.player_model = "disc:16";
    // A body chosen for its looks alone changes nothing.
    EXPECT_FALSE(l.apply_player(game, s).value());
    EXPECT_FALSE(game.moveset.key);

    // With the switch on and no moveset named, the moves come from the body chosen as the player's
    // model.
    s.model_moveset = true;
    EXPECT_TRUE(l.apply_player(game, s).value());
    EXPECT_EQ(game.moveset.key, guard.character->kind);
    // The moveset's voice in the game's language, not the body's Japanese.
    EXPECT_EQ(slot(game, guard.character->kind), l.voices.at({guard.key, "en"}));
    // The same settings again: the return value says whether something changed, so an unchanged
    // call must give false.
    EXPECT_FALSE(l.apply_player(game, s).value());

    s.weapon_model = "disc:40";
    s.voice_model = "voice:fr:" + hero.key;
    EXPECT_TRUE(l.apply_player(game, s).value());
    EXPECT_EQ(game.moveset.equipment, bytes("disc:40"));
    // The weapon's body brings its voice into slot -1, and the voice chosen by name goes into slot
    // -2. Both stand beside the moveset's own, which is kept under the row's number.
    EXPECT_EQ(slot(game, -1), ninja.voice);
    EXPECT_EQ(slot(game, -2), l.voices.at({hero.key, "fr"}));
    EXPECT_EQ(game.moveset.extra, bytes(s.voice_model));
    EXPECT_FALSE(l.apply_player(game, s).value());

    // The empty voice after a voice empties slot -2.
    s.voice_model.clear();
    EXPECT_TRUE(l.apply_player(game, s).value());
    EXPECT_FALSE(slot(game, -2));
    EXPECT_FALSE(l.apply_player(game, s).value());

    // A weapon no body brings fails before the moves change.
    s.moveset_model = "disc:40";
    s.weapon_model = "resource:HUMAN/STATUE.MAD";
    const auto refused = l.apply_player(game, s);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Weapon equipment unavailable: resource:HUMAN/STATUE.MAD");
    EXPECT_EQ(game.moveset.key, guard.character->kind);

    // Moves off: the hero's own moves back.
    s.model_moveset = false;
    s.weapon_model.clear();
    EXPECT_TRUE(l.apply_player(game, s).value());
    EXPECT_FALSE(game.moveset.key);
    EXPECT_TRUE(game.moveset.equipment.empty());
    EXPECT_FALSE(l.apply_player(game, s).value());
}

// A later step's failure keeps what the earlier ones installed.
TEST(LibraryPlayer, AFailingWeaponKeepsTheNewMoves) {
    // A copy, because the test changes a body and the shared library must stay as loaded.
    Library l = kit_library();
    auto broken = std::make_shared<morvek_assets::weapon::Equipment>();
    // The body has equipment, so the lookup succeeds and the fault shows only when the weapon is
    // installed, after the moves. In the test above the lookup itself failed, and so the moves
    // stayed as they were.
    broken->entries.push_back({.slot = 99});
    l.bodies[l.index.at("disc:40")].equipment = broken;
    auto game = kit_game();
    morvek_pc::settings::Settings s;
    s.model_moveset = true;
    s.moveset_model = "disc:16";
    s.weapon_model = "disc:40";
    const auto applied = l.apply_player(game, s);
    ASSERT_FALSE(applied.ok());
    EXPECT_EQ(applied.error(), "Invalid imported weapon slot");
    // There is no rollback: the error is returned, yet the player already has the guard's moves.
    EXPECT_EQ(game.moveset.key, body(l, "disc:16").character->kind);
    // A moveset no body brings, chosen by name.
    s.moveset_model = "nobody";
    EXPECT_EQ(l.apply_player(game, s).error(), "Moveset unavailable: nobody");
}

// A second-game body's imported moveset, its weapons and voice.
TEST(LibraryPlayer, ASecondGameBodysMovesAndWeapons) {
    // Copied because the next call adds second-game bodies, which must not appear in the shared
    // library.
    Library l = kit_library();
    ASSERT_TRUE(l.load_morvek2(morvek_test::Morvek2Kit::shared().input()).ok());
    // Taken after the bodies were added, since growing the vector can move them and leave an
    // earlier reference dangling.
    const Body& quira = body(l, "morvek2-jp:quira");
    // Three steps: the body has an imported moveset, the moveset has an entry for a voice, and the
    // pointer in it is not null.
    ASSERT_TRUE(quira.imported && quira.imported->voice && *quira.imported->voice);
    auto game = kit_game();
    morvek_pc::settings::Settings s;
    s.model_moveset = true;
    s.moveset_model = quira.key;
    EXPECT_TRUE(l.apply_player(game, s).value());
    EXPECT_EQ(game.moveset.key, quira.imported->character.kind);
    EXPECT_TRUE(game.player_actor().imported_moveset);
    EXPECT_EQ(slot(game, quira.imported->character.kind), *quira.imported->voice);
    EXPECT_FALSE(l.apply_player(game, s).value());
    // One body now serves as moves, weapon and voice, and its imported voice ends up in slots -1
    // and -2 as well.
    s.weapon_model = quira.key;
    s.voice_model = quira.key;
    EXPECT_TRUE(l.apply_player(game, s).value());
    EXPECT_EQ(slot(game, -1), *quira.imported->voice);
    EXPECT_EQ(slot(game, -2), *quira.imported->voice);
    EXPECT_FALSE(l.apply_player(game, s).value());
}

namespace import = library::import;

// Bodies without a row take the behaviour of the animal body nearest in
// part count, then of the smaller fourth value, then the earlier one.
TEST(LibraryImport, BehaviourDonors) {
    // Without a `kind` the body has no row. The value that the cases call the fourth is
    // `parameters[2]`, and only the number of parts counts, so empty parts will do.
    const auto make = [](std::string key, size_t parts, std::optional<int16_t> kind, int16_t fourth) {
        Body b;
        b.key = std::move(key);
        b.parts.resize(parts);
        if (kind) {
            b.character = exe::Character{.kind = *kind};
            b.character->parameters[2] = fourth;
        }
        return b;
    };
    struct Case {
        const char* name;
        std::vector<Body> bodies;  // the custom body first
        std::string expected;      // empty: the no-animal message
    };
    // For 15 parts, bodies of 14 and 16 are equally near, so the fourth value decides and 3 beats
    // 5. Nearness comes first, though: 17 parts (2 away) beats 10 (5 away) in spite of the larger
    // fourth value. In the fourth case the dog wins from 5 away, because the two exact matches are
    // ruled out. A body with a row is its own donor, animal or not.
    const Case cases[] = {
        {"the smaller fourth value on equal distance",
         {make("custom", 15, {}, 0), make("small", 14, 0xA1, 5), make("large", 16, 0xA2, 3)}, "large"},
        {"the earlier on a full tie",
         {make("custom", 15, {}, 0), make("small", 14, 0xA1, 3), make("large", 16, 0xA2, 3)}, "small"},
        {"the nearest first",
         {make("custom", 15, {}, 0), make("far", 10, 0x1A3, 1), make("near", 17, 0xA2, 9)}, "near"},
        {"never a fourth value of 0, nor a row outside the animals",
         {make("custom", 15, {}, 0), make("tired", 15, 0xA1, 0), make("guard", 15, 16, 4), make("dog", 20, 0xA4, 2)},
         "dog"},
        {"a row of its own", {make("custom", 15, 16, 0), make("dog", 15, 0xA4, 2)}, "custom"},
        {"no animal", {make("custom", 15, {}, 0), make("guard", 15, 16, 4)}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library l;
        l.bodies = c.bodies;
        const auto found = import::actor_behavior(l, l.bodies[0]);
        if (c.expected.empty()) {
            ASSERT_FALSE(found.ok());
            EXPECT_EQ(found.error(), "No animal behavior is available for this resource-only model");
        } else {
            ASSERT_TRUE(found.ok()) << found.error();
            EXPECT_EQ((*found)->key, c.expected);
        }
    }
}

// Importing adds a body's character, model and voice to the game's assets once. The cache passed
// in returns the same record for later requests.
TEST(LibraryImport, ABodyJoinsTheMissionOncePerCache) {
    Library l = kit_library();
    ASSERT_TRUE(l.load_morvek2(morvek_test::Morvek2Kit::shared().input()).ok());
    // A copy of the guard without idle registrations and with zero sizes.
    Body bare = body(l, "disc:16");
    bare.key = "custom:bare";
    // Action 0 marks an idle registration, so this leaves the row without one while the body still
    // has its idle clip.
    std::erase_if(bare.character->motions, [](const exe::MotionRegistration& r) { return r.action == 0; });
    bare.character->parameters[1] = bare.character->parameters[2] = bare.character->parameters[3] = 0;
    ASSERT_TRUE(bare.idle && bare.voice_source);
    // Index first, push second, so that the size is the new body's position.
    l.index[bare.key] = l.bodies.size();
    l.bodies.push_back(bare);

    auto game = kit_game();
    std::map<std::string, import::Imported> cache;
    // Taken only after the push above, which may have moved the bodies and would leave an earlier
    // reference dangling.
    const Body& guard = body(l, "disc:16");
    const size_t voices = game.assets.imported_voices.size();
    const size_t characters = game.assets.characters.size();
    const auto first = import::import_actor(game, l, "disc:16", cache);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first->think, guard.think);
    // Imported voices are numbered from 128 upwards by their place in `imported_voices`: the new
    // one gets 128 plus the number of voices there before it.
    EXPECT_EQ(first->voice_bank, int16_t(128 + voices));
    ASSERT_EQ(game.assets.imported_voices.size(), voices + 1);
    EXPECT_EQ(game.assets.imported_voices.back(), *guard.voice_source);
    // Again, and through an alias: the cached one, nothing added.
    for (const std::string& key : {std::string("disc:16"), "resource:" + guard.model_path}) {
        const auto again = import::import_actor(game, l, key, cache);
        ASSERT_TRUE(again.ok()) << key;
        EXPECT_EQ(*again, *first);
    }
    EXPECT_EQ(game.assets.imported_voices.size(), voices + 1);
    EXPECT_EQ(game.assets.characters.size(), characters + 1);
    // Three requests in two spellings, one entry: the cache goes by the body found and not by the
    // text asked for.
    EXPECT_EQ(cache.size(), 1u);
    // Registrations holding an idle stay as they are (their clips renumbered).
    const auto actions = [](const exe::Character& c) {
        std::vector<int16_t> out;
        for (const auto& r : c.motions) out.push_back(r.action);
        return out;
    };
    // Read only until the next import, which appends to `characters` and may move its elements.
    const exe::Character& made = game.assets.characters[first->actor.character];
    EXPECT_EQ(actions(made), actions(*guard.character));
    // A main-game body keeps the importer's model key.
    EXPECT_FALSE(game.assets.imported_models->at(first->actor.model).name);

    // Without an idle: one appended; the sizes raised to 1.
    const auto raised = import::import_actor(game, l, bare.key, cache);
    ASSERT_TRUE(raised.ok()) << raised.error();
    const exe::Character& bare_made = game.assets.characters[raised->actor.character];
    std::vector<int16_t> expected = actions(*bare.character);
    // The added idle goes last, so the registrations already there keep their order.
    expected.push_back(0);
    EXPECT_EQ(actions(bare_made), expected);
    EXPECT_EQ(bare_made.parameters[1], 1);
    EXPECT_EQ(bare_made.parameters[2], 1);
    EXPECT_EQ(bare_made.parameters[3], 1);
    // The parts are the same as the guard's, yet the model is registered anew, since the two
    // bodies have different keys.
    EXPECT_NE(raised->actor.model, first->actor.model);

    // A second-game body's model key is its path.
    const auto quira = import::import_actor(game, l, "morvek2-jp:quira", cache);
    ASSERT_TRUE(quira.ok()) << quira.error();
    EXPECT_EQ(game.assets.imported_models->at(quira->actor.model).name, "morvek2/actors/quira");

    // Failures add nothing.
    const auto before = game.assets.characters.size();
    // A library of one body without a row, and so without an animal to lend its behaviour.
    Library statue_only;
    statue_only.bodies = {body(l, "resource:HUMAN/STATUE.MAD")};
    // The index has to be filled in by hand. Left empty, the lookup would fail first, with the
    // message for an unknown model.
    statue_only.index = {{statue_only.bodies[0].key, 0}};
    const std::tuple<const Library*, std::string, const char*> failures[] = {
        {&l, "nobody", "Unknown actor model"},
        {&statue_only, statue_only.bodies[0].key, "No animal behavior is available for this resource-only model"}};
    for (const auto& [from, key, message] : failures) {
        const auto refused = import::import_actor(game, *from, key, cache);
        ASSERT_FALSE(refused.ok()) << key;
        EXPECT_EQ(refused.error(), message);
    }
    // The guard, the bare copy and the second-game body; neither refused request left an entry.
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(game.assets.characters.size(), before);
    // The imported actor can be placed.
    const auto program = morvek_core::ai::programs::Programs::decode(uint16_t(first->think));
    ASSERT_TRUE(program.ok()) << program.error();
    const auto& start = game.player_actor().position;
    const auto placed = game.place_actor(size_t(first->actor.character), uint16_t(first->actor.model), *program,
                                         {start.x + 1000, start.y, start.z}, 0, true);
    ASSERT_TRUE(placed.ok()) << placed.error();
    EXPECT_TRUE(game.roster.get(*placed));
}

// The record's binary form: the actor's, a presence byte and a zigzag
// voice bank, then a zigzag `think`.
TEST(LibraryImport, TheRecordsBinaryForm) {
    const morvek_assets::stage::imports::Actor actor{5, 300};
    // Starts from the actor's own encoding, so the test pins only what the record adds after it.
    auto voiced = morvek_assets::codec::encode(actor);
    // Zigzag maps 129 to 258, which takes two bytes of seven bits each: 0x82 for the low bits with
    // the continuation bit, then 0x02. It maps -3 to 5.
    voiced.insert(voiced.end(), {1, 0x82, 0x02, 0x05});  // 129, -3
    EXPECT_EQ(morvek_assets::codec::encode(import::Imported{actor, int16_t(129), -3}), voiced);
    auto silent = morvek_assets::codec::encode(actor);
    // Without a voice bank the presence byte is 0 and no number follows it, so `think` comes next:
    // 3 maps to 6.
    silent.insert(silent.end(), {0, 0x06});  // 3
    EXPECT_EQ(morvek_assets::codec::encode(import::Imported{actor, std::nullopt, 3}), silent);
}

// Names are matched with their case, so `kuma` gets no prefix and comes back unchanged, as the
// empty name does.
TEST(LibraryHelpers, LabelsCoverageAndIdle) {
    EXPECT_EQ(library::label("KUMA"), "Bear \u00b7 KUMA");
    EXPECT_EQ(library::label("kuma"), "kuma");
    EXPECT_EQ(library::label(""), "");
    EXPECT_EQ(library::label("VENDARUA"), "Vendaryo (armour) \u00b7 VENDARUA");

    Vram vram;
    // Texels at x 0 to 3 are opaque; 8 to 11 transparent (word 0).
    for (size_t y = 0; y < 4; ++y)
        for (size_t x = 0; x < 4; ++x) vram.pixels.set(y * 1024 + x, 0x7FFF);
    const model::Part twice = textured_part(0, 2);
    // Both faces cover the same 4 by 4 texels, so the result is 16 and not 32.
    EXPECT_EQ(library::coverage(std::span(&twice, 1), vram), 16u) << "one region counted once";
    const std::vector<model::Part> both = {textured_part(0), textured_part(8)};
    EXPECT_EQ(library::coverage(both, vram), 16u) << "a transparent region adds nothing";
    model::Part plain = textured_part(0);
    // A face without a texture has no region to look at, so it adds nothing even where the image
    // is opaque.
    plain.geometry[0].faces[0].texture.reset();
    EXPECT_EQ(library::coverage(std::span(&plain, 1), vram), 0u);
    // The same faces over an image of zero words, which count as transparent.
    EXPECT_EQ(library::coverage(std::span(&twice, 1), Vram{}), 0u);

    std::vector<morvek_assets::motion::Clip> clips(3);
    clips[0].id = 5;
    clips[1].id = 7;
    clips[2].id = 7;
    // In the first list, clip 5 exists but has action 0x100, which is not an idle, and clip 9 is
    // an idle that no clip carries. The search goes on to the second list, where 7 comes first and
    // is found at positions 1 and 2; the earlier is taken. Clip 5 at position 0 loses because the
    // order of registrations decides, not the order of clips.
    const std::vector<exe::MotionRegistration> own = {{0x100, 5}, {0, 9}}, more = {{0, 7}, {0, 5}};
    EXPECT_EQ(library::idle(own, more, clips), 1u) << "a missing first clip, then the first 7";
    EXPECT_EQ(library::idle(own, {}, clips), std::nullopt);
    EXPECT_EQ(library::idle({}, {}, clips), std::nullopt);
}

// Gives one source per part, its key ending in the part's index. Bodies from the main game with a
// row are named by its number, the others by their path.
TEST(LibraryHelpers, SourcesByModelIdentity) {
    Body b;
    b.label = "Guard";
    b.parts.resize(2);
    // Gives the second part real storage, so that the pointer comparison at the end does not
    // compare two nulls.
    b.parts[1].geometry.resize(3);
    b.model_path = "HUMAN/GUARD.MAD";
    struct Case {
        const char* what;
        std::string path;
        std::optional<int16_t> row;
        std::string first, second;
    };
    // Row 148 is 0x94, written as four hexadecimal digits. A second-game path is kept even when
    // there is a row, so the row's number alone does not decide the form.
    const Case cases[] = {
        {"a row", "HUMAN/GUARD.MAD", 148, "actors/0094/0", "actors/0094/1"},
        {"no row", "HUMAN/GUARD.MAD", std::nullopt, "HUMAN/GUARD.MAD/0", "HUMAN/GUARD.MAD/1"},
        {"second game with a row", "morvek2/actors/guard", 3, "morvek2/actors/guard/0", "morvek2/actors/guard/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        b.model_path = c.path;
        // The body is reused for all the cases, so a row left from the one before has to be
        // cleared first.
        b.character.reset();
        if (c.row) b.character = exe::Character{.kind = *c.row};
        const auto sources = b.sources();
        ASSERT_EQ(sources.size(), 2u);
        EXPECT_EQ(sources[0].key, c.first);
        EXPECT_EQ(sources[1].key, c.second);
        EXPECT_EQ(sources[1].label, "Guard");
        // A source refers to the body's own geometry and does not copy it, so the body must
        // outlive its sources.
        EXPECT_EQ(sources[1].geometry.data(), b.parts[1].geometry.data());
        EXPECT_EQ(sources[1].kind, morvek_pc::visuals::catalog::kActor);
    }
}

}  // namespace appearance_library_test
