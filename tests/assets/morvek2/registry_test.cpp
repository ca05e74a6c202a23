/*
 * Checks how a Registry is read from a module image, how it answers lookups, and that it survives
 * encoding and loading from a disc. The parsing tests start from one small valid GameModule, turn
 * it into bytes with morvek_test::game_module and hand those to Registry::parse, so a refusal case
 * has to change just one detail. The lookup and codec tests fill a Registry by hand instead, which
 * lets them hold repeated kinds and negative frames that parsing refuses. Parsing and loading run
 * for both editions, because module addresses and some frame numbers depend on the edition.
 */
#include "assets/morvek2/registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/morvek2/volume.h"
#include "tests/support/asset_bytes.h"
#include "tests/support/capture.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"

namespace morvek_assets::morvek2::registry {
namespace {

using edition::Edition;
using morvek_test::GameModule;
using morvek_test::ModuleActor;
using weapon::WeaponTransition;

// Two actors, a shared list, casts on two maps, a timing table and one
// stealth list.
GameModule base_module(Edition edition) {
    // The edition is stored in the description because the module's base address depends on it. It
    // must match the edition later given to Registry::parse.
    GameModule m{.edition = edition};
    // The five words come back in this order as the actor's numeric fields. Negative values and
    // 0x5012, whose two bytes differ, make a sign or byte-order mistake visible.
    m.actors = {{.kind = 3, .name = "enemy_a", .words = {-2, int16_t(0x5012), 14, 16, -18}, .motions = {{1, 10}, {2, 20}}},
                {.kind = 255, .name = "Hero_07", .words = {}, .motions = {}}};
    // Motion 1 is also in enemy_a's own list, with another clip. Parsing keeps the two lists
    // apart; the choice between them is made later, by clip().
    m.shared_motions = {{1, 99}, {4, 40}};
    m.casts.resize(24);
    // A cast may name just those kinds that the actor table holds, here 3 and 255. Filling the
    // first and last of the 24 maps shows that the whole table is read.
    m.casts[0] = {{{3, 255}, {}, {255}}};
    m.casts[23] = {{{}, {3}, {}}};
    m.timing = {{1, 7}, {9, 0}};
    m.stealth[0] = {{6, 0, 1}};
    return m;
}

TEST(Morvek2Registry, ParsesEveryTable) {
    for (Edition edition : {Edition::Europe, Edition::Japan}) {
        SCOPED_TRACE(int(edition));
        const auto registry = Registry::parse(morvek_test::game_module(base_module(edition)), edition);
        ASSERT_TRUE(registry.ok()) << registry.error();
        EXPECT_EQ(registry->edition, edition);
        EXPECT_EQ(registry->actors,
                  (std::vector<Actor>{{3, "enemy_a", -2, 0x5012, 14, 16, -18, {{1, 10}, {2, 20}}},
                                      {255, "Hero_07", 0, 0, 0, 0, 0, {}}}));
        EXPECT_EQ(registry->motions, (std::vector<Registration>{{1, 99}, {4, 40}}));
        ASSERT_EQ(registry->casts.size(), 24u);
        EXPECT_EQ(registry->casts[0].groups, (std::array<std::vector<int16_t>, 3>{{{3, 255}, {}, {255}}}));
        EXPECT_EQ(registry->casts[23].groups, (std::array<std::vector<int16_t>, 3>{{{}, {3}, {}}}));
        // A map whose three groups are all empty must equal a default Cast, with nothing carried
        // over from its neighbours.
        EXPECT_EQ(registry->casts[5], Cast{});
        // Stored at 30 per second for both editions.
        EXPECT_EQ(registry->weapon_timing, (std::vector<Timing>{{1, 7}, {9, 0}}));
        ASSERT_EQ(registry->stealth[0][0].size(), 1u);
        // Stealth frames, unlike weapon timing, are converted while parsing: a stored 6 becomes 6
        // * 25 / 30 = 5 for Europe and stays 6 for Japan.
        EXPECT_EQ(registry->stealth[0][0][0].frame, edition == Edition::Europe ? 5 : 6);
        EXPECT_TRUE(registry->imported_weapon_events.empty());
    }
}

// Each case applies one change to a fresh valid module and names the exact error expected. Two
// values of the error are special: an empty string means the module must still parse, and
// "readers" means that some out-of-range read must be reported.
TEST(Morvek2Registry, Refusals) {
    struct Case {
        const char* name;
        std::function<void(GameModule&)> change;
        std::string error;  // empty: parses
    };
    // The reference return type matters: with a plain deduced type the lambda would return a copy,
    // and the changes would never reach the module.
    const auto first = [](GameModule& m) -> ModuleActor& { return m.actors[0]; };
    // Several cases come in pairs around a limit. A name of 31 characters leaves room for its zero
    // in 32 bytes, while 32 characters do not. In the same way a cast group takes 15 kinds but not
    // 16. Kinds end at 255, which the base module already uses, so 256 is the first one too high.
    const std::vector<Case> cases = {
        {"kind 256", [&](GameModule& m) { first(m).kind = 256; }, "Invalid or duplicate Morvek 2 actor kind"},
        {"kind -2", [&](GameModule& m) { first(m).kind = -2; }, "Invalid or duplicate Morvek 2 actor kind"},
        {"a repeated kind", [](GameModule& m) { m.actors[1].kind = 3; }, "Invalid or duplicate Morvek 2 actor kind"},
        {"a 31-character name", [&](GameModule& m) { first(m).name = std::string(31, 'z'); }, ""},
        {"32 name bytes without a zero", [&](GameModule& m) { first(m).name = std::string(32, 'z'); },
         "Unterminated Morvek 2 model name"},
        {"an empty name", [&](GameModule& m) { first(m).name = ""; }, "Invalid Morvek 2 model name"},
        {"a-b", [&](GameModule& m) { first(m).name = "a-b"; }, "Invalid Morvek 2 model name"},
        {"a name pointer below the base",
         [&](GameModule& m) { first(m).name_pointer = edition::addresses(m.edition).module_base - 1; },
         "Invalid Morvek 2 character pointer"},
        {"a list pointer below the base", [&](GameModule& m) { first(m).motions_pointer = 0x1000; },
         "Invalid Morvek 2 character pointer"},
        {"a name running off the module",
         [&](GameModule& m) {
             // The module is built once here just to learn its size. A name starting 8 bytes
             // before the end cannot supply the 32 bytes that a name may occupy, so the read must
             // be refused instead of running past the image.
             const uint32_t at = uint32_t(morvek_test::game_module(m).size()) - 8;
             first(m).name_pointer = edition::addresses(m.edition).module_base + at;
         },
         "readers"},
        {"a negative clip", [&](GameModule& m) { first(m).motions = {{1, -1}}; }, "Invalid Morvek 2 motion registration"},
        {"a negative shared motion", [](GameModule& m) { m.shared_motions = {{-5, 1}}; },
         "Invalid Morvek 2 motion registration"},
        {"the shared list unterminated", [](GameModule& m) { m.shared_motions.assign(2048, {1, 1}); },
         "Unterminated Morvek 2 motion registry"},
        {"a negative timing frame", [](GameModule& m) { m.timing = {{1, -1}}; },
         "Invalid Morvek 2 weapon animation timing"},
        {"a cast of an unknown kind", [](GameModule& m) { m.casts[12][2] = {3, 4}; },
         "Unknown actor in Morvek 2 map cast"},
        {"a cast group of 16 kinds", [](GameModule& m) { m.casts[12][1].assign(16, 3); },
         "Unterminated Morvek 2 map cast"},
        {"a cast group of 15 kinds", [](GameModule& m) { m.casts[12][1].assign(15, 3); }, ""},
        {"a stealth event", [](GameModule& m) { m.stealth[4] = {{1, 9, 0}}; }, "Unknown Morvek 2 stealth event"},
        {"a module cut short", [](GameModule& m) { m.size = 0x2000; }, "readers"},
    };
    for (Edition edition : {Edition::Europe, Edition::Japan}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", edition " << int(edition));
            // A new module for every case keeps one change from leaking into the next. The change
            // has to come before game_module, which turns the description into bytes.
            GameModule module = base_module(edition);
            c.change(module);
            const auto registry = Registry::parse(morvek_test::game_module(module), edition);
            if (c.error.empty()) {
                EXPECT_TRUE(registry.ok()) << registry.error();
            } else if (c.error == "readers") {
                // The text of such an error carries offsets and lengths that vary with the module,
                // so its form is checked and not its exact wording.
                EXPECT_TRUE(morvek_test::bounded_read_message(registry.error())) << registry.error();
            } else {
                EXPECT_EQ(registry.error(), c.error);
            }
        }
    }
}

TEST(Morvek2Registry, TableLimits) {
    for (Edition edition : {Edition::Europe, Edition::Japan}) {
        SCOPED_TRACE(int(edition));
        // Kinds are unique and below 256, so 256 actors are the most a table
        // can hold: its 257th entry must be the marker, well within the 512
        // entries the reader allows.
        const auto full = Registry::parse(morvek_test::game_module(morvek_test::crowded_module(edition, 256, 3)), edition);
        ASSERT_TRUE(full.ok()) << full.error();
        EXPECT_EQ(full->actors.size(), 256u);
        // The last actor is checked by name and by list length, so losing or reordering entries
        // near the end of a full table would be noticed.
        EXPECT_EQ(full->actors[255].model, "actor_255");
        EXPECT_EQ(full->actors[255].motions.size(), 3u);
        // With 257 actors at least one kind must be repeated or lie above 255. The kind check
        // therefore refuses the table before its length can matter.
        EXPECT_EQ(Registry::parse(morvek_test::game_module(morvek_test::crowded_module(edition, 257, 3)), edition).error(),
                  "Invalid or duplicate Morvek 2 actor kind");
    }

    // Motion lists: the marker as the 2,048th entry, or past it.
    const auto list = [](size_t entries, bool end) {
        // Builds a motion list of 8-byte entries: motion, clip and a 32-bit word. With end set,
        // the marker follows as a further whole entry.
        morvek_assets::Bytes bytes;
        for (size_t i = 0; i < entries; ++i) {
            // The remainder keeps the motion within the positive int16_t range, since a negative
            // motion would be refused for another reason than the one under test.
            morvek_test::push_i16(bytes, int16_t(i % 30000));
            morvek_test::push_i16(bytes, 7);
            // A filler that is neither zero nor part of the result: entries must be accepted
            // whatever this word holds.
            morvek_test::push_u32(bytes, 0xEEEEEEEE);
        }
        // The comma operators put all three writes under the one condition, so the marker is
        // written whole or not at all.
        if (end) morvek_test::push_i16(bytes, -1), morvek_test::push_i16(bytes, -1), morvek_test::push_u32(bytes, 0);
        return bytes;
    };
    EXPECT_EQ(motions(list(2047, true), 0).value().size(), 2047u);
    // Here the marker is the 2,049th entry. The reader gives up after 2,048 entries, so a marker
    // that does exist further on no longer helps.
    EXPECT_EQ(motions(list(2048, true), 0).error(), "Unterminated Morvek 2 motion registry");
    // The marker itself must lie wholly inside the module.
    morvek_assets::Bytes short_marker = list(2, true);
    // Two entries and the marker take 24 bytes. With 23 left, the marker's two -1 values are still
    // readable but its last byte is gone, and that alone must cause a refusal.
    short_marker.resize(short_marker.size() - 1);
    EXPECT_TRUE(morvek_test::bounded_read_message(motions(short_marker, 0).error()));
    // A marker in first place is a valid empty list and not an error.
    EXPECT_EQ(motions(list(0, true), 0).value().size(), 0u);

    // Weapon timing: at most 63 entries; no repeats, nothing negative.
    const auto timing = [](size_t entries, bool end, int16_t repeat_of_first = -1) {
        morvek_assets::Bytes bytes;
        for (size_t i = 0; i < entries; ++i) {
            // Motions count up from 100, so they are distinct by default. Passing 100 gives the
            // last entry the first one's motion: five entries then hold 100, 101, 102, 103 and
            // 100.
            morvek_test::push_i16(bytes, i + 1 == entries && repeat_of_first >= 0 ? repeat_of_first : int16_t(i + 100));
            morvek_test::push_i16(bytes, int16_t(i));
        }
        // The -7 beside the marker's -1 shows that the first value alone ends the table: a frame
        // of -7 in an ordinary entry would be refused as negative.
        if (end) morvek_test::push_i16(bytes, -1), morvek_test::push_i16(bytes, -7);
        return bytes;
    };
    EXPECT_EQ(weapon_timing(timing(63, true), 0).value().size(), 63u);
    EXPECT_EQ(weapon_timing(timing(64, true), 0).error(), "Unterminated Morvek 2 weapon animation timing");
    EXPECT_EQ(weapon_timing(timing(5, true, 100), 0).error(), "Invalid Morvek 2 weapon animation timing");
    morvek_assets::Bytes negative = timing(3, true);
    // Entries are 4 bytes long, so byte 4 is the motion of the second entry. It becomes -3 and not
    // -1, because -1 would end the table there instead of being refused.
    morvek_test::put_i16(negative, 4, -3);
    EXPECT_EQ(weapon_timing(negative, 0).error(), "Invalid Morvek 2 weapon animation timing");
}

// A hand-made registry for the lookups. Kind 3, several motions and one timing entry are repeated
// on purpose, with different values, so the tests can tell which of two matches is taken.
Registry query_registry(Edition edition) {
    Registry r;
    r.edition = edition;
    r.actors = {{.kind = 3, .model = "a", .motions = {{1, 10}, {2, 20}, {1, 11}}},
                {.kind = 8, .model = "b", .motions = {}},
                {.kind = 3, .model = "second", .motions = {{5, 55}}}};
    r.motions = {{1, 99}, {5, 50}, {5, 51}};
    // Decoding refuses any other number of casts, and the codec test below starts from this
    // registry.
    r.casts.resize(24);
    r.weapon_timing = {{1, 7}, {2, 12}, {1, 30}, {6, -6}};
    return r;
}

TEST(Morvek2Registry, Queries) {
    const Registry europe = query_registry(Edition::Europe);
    const Registry japan = query_registry(Edition::Japan);
    // Two actors have kind 3, and the first in table order wins. An unknown kind gives a null
    // pointer, so callers must check before using the result.
    EXPECT_EQ(europe.actor(3)->model, "a");
    EXPECT_EQ(europe.actor(4), nullptr);

    // The actor's own list is searched first and then the shared one. Kind 3 with motion 5 gives
    // 50 from the shared list, not 55, which belongs to the hidden second actor of that kind. An
    // unknown kind gives nothing even for motion 1, which the shared list does have.
    struct Clip {
        int16_t kind, motion;
        std::optional<int16_t> clip;
    };
    for (const Clip& c : std::vector<Clip>{{3, 1, 10},  // in both lists: the actor's, first match
                                           {3, 2, 20},
                                           {3, 5, 50},  // the shared list only, first match
                                           {8, 5, 50},
                                           {8, 1, 99},
                                           {3, 7, std::nullopt},
                                           {4, 1, std::nullopt}}) {  // no such actor
        EXPECT_EQ(europe.clip(c.kind, c.motion), c.clip) << c.kind << " " << c.motion;
    }

    // A listed motion uses its stored frame, rescaled for Europe: 7 * 25 / 30 is 5.83 and becomes
    // 5. A motion without an entry uses a third of the fallback, with no rescaling, so 10 gives 3
    // in both columns. Division cuts toward zero, so -10 and -11 both give -3.
    struct Frame {
        const Registry* registry;
        int16_t motion, fallback, frame, frame_30hz;
    };
    for (const Frame& f : std::vector<Frame>{{&europe, 1, 0, 5, 7},
                                             {&japan, 1, 0, 7, 7},
                                             {&europe, 2, 0, 10, 12},
                                             {&europe, 6, 0, -5, -6},
                                             {&europe, 4, 10, 3, 3},
                                             {&europe, 4, -10, -3, -3},
                                             {&japan, 4, -11, -3, -3}}) {
        SCOPED_TRACE(testing::Message() << int(f.registry->edition) << " motion " << f.motion);
        EXPECT_EQ(f.registry->weapon_frame(f.motion, f.fallback), f.frame);
        EXPECT_EQ(f.registry->weapon_frame_30hz(f.motion, f.fallback), f.frame_30hz);
    }

    // Imported events: the later duplicate wins; the 30 Hz frame ignores them.
    Registry imported = europe;
    // Before any import the answer is 2 for every motion tried, with or without a timing entry, so
    // 2 stands for "no imported event". After an import the transition's flag gives 1 or 0.
    for (int16_t m = -2; m < 10; ++m) EXPECT_EQ(imported.imported_weapon_sound(m), 2) << m;
    imported.replace_imported_weapon_events(
        {{1, WeaponTransition{40, false}}, {2, WeaponTransition{3, false}}, {1, WeaponTransition{44, true}}});
    // Imported frames are returned as given: 44 stays 44 for Europe, where a stored frame would be
    // rescaled.
    EXPECT_EQ(imported.weapon_frame(1, 0), 44);
    EXPECT_EQ(imported.weapon_frame(2, 0), 3);
    // Motion 4 has neither an imported event nor a timing entry, so it still ends at a third of
    // the fallback, 30 / 3 = 10.
    EXPECT_EQ(imported.weapon_frame(4, 30), 10);
    EXPECT_EQ(imported.weapon_frame_30hz(1, 0), 7);
    EXPECT_EQ(imported.imported_weapon_sound(1), 1);
    EXPECT_EQ(imported.imported_weapon_sound(2), 0);
    EXPECT_EQ(imported.imported_weapon_sound(4), 2);
    // The new list replaces the old one and is not merged with it. Motion 1 loses its import and
    // falls back to its stored 7, which is 5 for Europe.
    imported.replace_imported_weapon_events({{2, WeaponTransition{8, true}}});
    EXPECT_EQ(imported.weapon_frame(1, 0), 5);
    imported.replace_imported_weapon_events({});
    EXPECT_TRUE(imported.imported_weapon_events.empty());
    // Importing must leave the other fields alone, so clearing the imports gives back a registry
    // equal to the starting one.
    EXPECT_EQ(imported, europe);
}

TEST(Morvek2Registry, BinaryFormAndCapture) {
    Registry registry = query_registry(Edition::Europe);
    registry.actors[1].value_12 = -32768;
    // The codec stores cast values without looking them up among the actors, so a -1 must come
    // back unchanged.
    registry.casts[4].groups = {{{3, -1}, {}, {8}}};
    // One event of each of eight types, those without any value included, so that mixing up two
    // types in the encoding would break the equality below.
    registry.stealth[1][2] = {{-1, registry::stealth::TypeZero{9}}, {2, registry::stealth::TypeOne{63, 0xC00}},
                              {3, registry::stealth::TypeTwo{0xFF}}, {4, registry::stealth::Control1{}},
                              {5, registry::stealth::Control2{}},    {6, registry::stealth::Control3{}},
                              {7, registry::stealth::Control4{}},    {8, registry::stealth::Control5{}}};
    registry.replace_imported_weapon_events({{-4, WeaponTransition{-9, true}}, {6, WeaponTransition{2, false}}});
    const morvek_assets::Bytes bytes = codec::encode(registry);
    EXPECT_EQ(bytes[0], 0);  // Europe
    const auto back = codec::decode<Registry>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, registry);

    // A save state with a cast missing.
    Registry short_casts = registry;
    // Encoding does not check the count, so 23 casts are written without complaint. It is decoding
    // that has to refuse them.
    short_casts.casts.pop_back();
    EXPECT_EQ(codec::decode<Registry>(codec::encode(short_casts)).error(), "Invalid Morvek 2 map cast count");

    morvek_test::FlatCapture flat;
    ASSERT_TRUE(registry.capture(flat).ok());
    // Capturing must write the same bytes as codec::encode, as a single value, so the two forms
    // cannot drift apart.
    EXPECT_EQ(flat.bytes(), bytes);
    EXPECT_EQ(flat.log(), std::vector<std::string>{"value"});
}

TEST(Morvek2Registry, LoadsFromTheDiscsModule) {
    for (Edition edition : {Edition::Europe, Edition::Japan}) {
        SCOPED_TRACE(int(edition));
        morvek_test::Morvek2Disc game(edition);
        // The module has to be set before files() is called, because the disc contents are put
        // together there.
        game.module = morvek_test::game_module(base_module(edition));
        const auto files = game.files();
        const auto input = game.input(files);
        const auto loaded = Registry::load(input);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        EXPECT_EQ(*loaded, Registry::parse(game.module, edition).value());
        const auto opened = volume::Volume::open(input);
        ASSERT_TRUE(opened.ok()) << opened.error();
        // Three routes must agree: load from the disc input, parse of the raw module bytes, and
        // read from a volume that is already open.
        EXPECT_EQ(Registry::read(*opened).value(), *loaded);
    }
    // The volume's messages pass through: the kit's default module has no
    // registry tables.
    morvek_test::Morvek2Disc bare;
    const auto files = bare.files();
    EXPECT_FALSE(Registry::load(bare.input(files)).ok());
}

}  // namespace
}  // namespace morvek_assets::morvek2::registry
