// The second game's characters joining the library as bodies, from a small
// second-game disc and main-game bodies made in memory: keys and labels of
// both editions, what each borrows from its source body, actor numbers,
// the imported movesets and the failures that stop a disc.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/morvek2/edition.h"
#include "pc/visuals/appearance/library.h"
#include "pc/visuals/appearance/library/morvek2/moveset.h"
#include "tests/support/library_bodies.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/morvek2_kit.h"

namespace morvek2_bodies_test {

namespace library = morvek_pc::visuals::appearance::library;
namespace m2 = morvek_assets::morvek2;
using library::Body;
using library::Library;
using m2::edition::Edition;
using morvek_test::ModuleActor;

constexpr int16_t kWeapon = 0x0101;  // "katana" on joint 1, with a contact
constexpr int16_t kIdle = 0x20, kStrike = 0x21, kWalk = 0x22;

ModuleActor actor(int16_t kind, std::string name, bool attacks = true) {
    ModuleActor a{.kind = kind, .name = std::move(name), .words = {100, kWeapon, 64, 0, 0}};
    a.motions = {{0x000, kIdle}, {0x003, kWalk}};
    if (attacks) a.motions.emplace_back(0x900, kStrike);
    return a;
}

morvek_test::MotClip clip(int16_t id) {
    return {.id = id, .frames = 12, .root = morvek_test::ramp(12), .joints = {morvek_test::ramp(12)}};
}

// The three heroes under their stems, "bren2" (its moveset dropped when
// `bren2_attacks` is cleared), "tora", a guard and a name no table holds;
// the aliases "venda" and "bren2_m" beside them.
m2::DiscInput disc(Edition edition, bool bren2_attacks = true) {
    morvek_test::Morvek2Disc game(edition);
    morvek_test::GameModule module{.edition = edition};
    module.actors = {actor(0, "vendaryo"), actor(1, "quira"),   actor(2, "brenomar"), actor(50, "bren2", bren2_attacks),
                     actor(51, "tora"),    actor(52, "guard"), actor(53, "zzz")};
    module.casts.resize(24);
    game.module = morvek_test::game_module(module);
    int16_t tag = 1;
    for (const char* name : {"vendaryo", "quira", "brenomar", "bren2", "tora", "guard", "zzz", "venda", "bren2_m"})
        game.add_actor(name, morvek_test::tagged_model(tag++), morvek_test::texture_archive({}));
    game.add_motions(0, 0, morvek_test::mot({.clips = {clip(kIdle), clip(kStrike), clip(kWalk)}}));
    game.add_weapon_files(
        {.registry = {{.id = kWeapon, .model = "katana", .joint = 1, .kind = 1, .radius = 30}},
         .attacks = std::vector<morvek_test::AttackRecord>{{.motion = kStrike, .start = 2, .end = 6, .mask = 1u << 1}},
         .models = {{"katana", morvek_test::tagged_model(40)}},
         .textures = morvek_test::texture_archive(morvek_test::small_tims(2))});
    morvek_test::SoundFiles sound{.letters = "VQB"};
    uint8_t bank = 1;
    for (char letter : {'V', 'Q', 'B'}) sound.stage_banks[{letter, 0}] = morvek_test::program_bank(bank++, 8);
    game.add_sound_banks(sound);
    return game.input(game.files());
}

morvek_assets::motion::Clip main_clip(int16_t id) {
    morvek_assets::motion::Clip c;
    c.id = id;
    c.duration = 3;
    return c;
}

// Main-game bodies: KUMA and BUSI with rows, NINJA without one, VENDARYO
// the first hero's voice donor.
Library main_library(bool with_busi = true) {
    Library l;
    const auto add = [&l](std::string key, std::string stem, std::optional<int16_t> row, int16_t clip, int16_t think,
                          uint64_t stage) {
        Body b;
        b.key = key;
        b.model_path = "HUMAN/" + stem + ".MAD";
        if (row) b.character = morvek_assets::executable::Character{.kind = *row, .name = stem};
        b.motions = std::make_shared<const library::Clips>(library::Clips{main_clip(clip), main_clip(int16_t(clip + 1))});
        b.think = think;
        b.voice_source = morvek_assets::stage::imports::Voice{stage, 0, 6};
        l.index[key] = l.bodies.size();
        l.bodies.push_back(std::move(b));
    };
    add("disc:5", "KUMA", 5, 10, 7, 1);
    if (with_busi) add("disc:16", "BUSI", 16, 20, 8, 2);
    add("resource:HUMAN/NINJA.MAD", "NINJA", std::nullopt, 30, 9, 3);
    add("disc:0", "VENDARYO", 0, 40, 11, 4);
    return l;
}

using morvek_test::body;
using morvek_test::clip_ids;

TEST(Morvek2Bodies, EachCharacterBorrowsFromItsSourceBody) {
    Library l = main_library();
    const size_t main_bodies = l.bodies.size();
    const auto input = disc(Edition::Japan);
    const auto added = l.load_morvek2(input);
    ASSERT_TRUE(added.ok()) << added.error();
    // Seven registry names and two aliases, in name order.
    std::vector<std::string> keys;
    for (size_t i = main_bodies; i < l.bodies.size(); ++i) keys.push_back(l.bodies[i].key);
    EXPECT_EQ(keys, (std::vector<std::string>{"morvek2-jp:bren2", "morvek2-jp:bren2_m", "morvek2-jp:brenomar",
                                              "morvek2-jp:guard", "morvek2-jp:quira", "morvek2-jp:tora",
                                              "morvek2-jp:venda", "morvek2-jp:vendaryo", "morvek2-jp:zzz"}));

    struct Expected {
        const char* key;
        const char* label;
        int16_t actor;
        std::optional<int16_t> row;   // the borrowed row's kind
        int16_t first_clip;           // of the borrowed clips
        int16_t think;
        uint64_t voice_stage;         // of the voice source
        int16_t moveset;              // the imported moveset's character number
    };
    const Expected cases[] = {
        {"morvek2-jp:tora", "tora \u00b7 Morvek 2 (Japan)", 51, 5, 10, 7, 1, 51},
        {"morvek2-jp:zzz", "zzz \u00b7 Morvek 2 (Japan)", 53, 16, 20, 8, 2, 53},
        {"morvek2-jp:guard", "guard \u00b7 Morvek 2 (Japan)", 52, 16, 20, 8, 2, 52},
        // NINJA has no row: "disc:16" lends instead.
        {"morvek2-jp:bren2", "Brennomar (Ferrin) \u00b7 Morvek 2 (Japan)", 50, 16, 20, 8, 2, 50},
        {"morvek2-jp:bren2_m", "Brennomar (Ferrin, masked) \u00b7 Morvek 2 (Japan)", 50, 16, 20, 8, 2, 50},
        {"morvek2-jp:brenomar", "Brennomar \u00b7 Morvek 2 (Japan)", 2, 16, 20, 8, 2, 2},
        // QUIRA is not in the library; no "disc:1" donor either.
        {"morvek2-jp:quira", "Quira \u00b7 Morvek 2 (Japan)", 1, 16, 20, 8, 2, 1},
        // The first hero's donor lends its voice source.
        {"morvek2-jp:vendaryo", "Vendaryo \u00b7 Morvek 2 (Japan)", 0, 0, 40, 11, 4, 0},
        {"morvek2-jp:venda", "Vendaryo (alternate) \u00b7 Morvek 2 (Japan)", 0, 0, 40, 11, 4, 0},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.key);
        const Body& b = body(l, c.key);
        EXPECT_EQ(b.label, c.label);
        EXPECT_EQ(b.model_path, "morvek2/actors/" + std::string(c.key).substr(11));
        ASSERT_TRUE(b.native);
        EXPECT_EQ(b.native->actor, c.actor);
        EXPECT_FALSE(b.native->parts.empty());
        EXPECT_EQ(b.parts.size(), 15u);
        ASSERT_TRUE(b.character);
        EXPECT_EQ(b.character->kind, c.row);
        const std::vector<int16_t> ids = clip_ids(b);
        ASSERT_EQ(ids.size(), 3u);
        EXPECT_EQ(ids[0], c.first_clip);
        // The own idle clip last, numbered 32767.
        EXPECT_EQ(ids[2], 32767);
        EXPECT_EQ(b.idle, 2u);
        EXPECT_EQ(b.think, c.think);
        ASSERT_TRUE(b.voice_source);
        EXPECT_EQ(b.voice_source->stage, c.voice_stage);
        ASSERT_TRUE(b.imported);
        EXPECT_TRUE(b.equipment);
    }
    // The movesets are the disc's, shared by the bodies of one kind.
    const auto registry = m2::registry::Registry::load(input).value();
    const auto movesets =
        library::morvek2::moveset::load(input, registry, m2::audio::voices(input, registry).value()).value();
    for (const Expected& c : cases) EXPECT_EQ(*body(l, c.key).imported, *movesets.at(c.moveset)) << c.key;
    EXPECT_EQ(body(l, "morvek2-jp:bren2").imported, body(l, "morvek2-jp:bren2_m").imported);
    EXPECT_EQ(body(l, "morvek2-jp:vendaryo").imported, body(l, "morvek2-jp:venda").imported);
    // Heroes speak their map-0 banks; the others are in no cast.
    EXPECT_TRUE(body(l, "morvek2-jp:quira").voice);
    EXPECT_FALSE(body(l, "morvek2-jp:tora").voice);
    EXPECT_EQ(body(l, "morvek2-jp:tora").equipment, body(l, "morvek2-jp:zzz").equipment);
}

TEST(Morvek2Bodies, EachEditionOnceAndBothSideBySide) {
    Library l = main_library();
    const size_t main_bodies = l.bodies.size();
    ASSERT_TRUE(l.load_morvek2(disc(Edition::Japan)).ok());
    const size_t japan = l.bodies.size() - main_bodies;
    ASSERT_TRUE(l.load_morvek2(disc(Edition::Japan)).ok());
    EXPECT_EQ(l.bodies.size() - main_bodies, japan);
    const auto europe = l.load_morvek2(disc(Edition::Europe));
    ASSERT_TRUE(europe.ok()) << europe.error();
    ASSERT_EQ(l.bodies.size() - main_bodies, 2 * japan);
    for (size_t i = main_bodies; i < main_bodies + japan; ++i) {
        const Body& jp = l.bodies[i];
        const Body& eu = l.bodies[i + japan];
        SCOPED_TRACE(jp.key);
        EXPECT_EQ("morvek2-jp:" + eu.key.substr(8), jp.key);
        EXPECT_TRUE(jp.label.ends_with(" \u00b7 Morvek 2 (Japan)"));
        EXPECT_TRUE(eu.label.ends_with(" \u00b7 Morvek 2 (Europe)"));
        EXPECT_EQ(l.get(eu.key), &eu);
    }
    // Two loads of the same discs give the same bodies.
    Library again = main_library();
    ASSERT_TRUE(again.load_morvek2(disc(Edition::Japan)).ok());
    ASSERT_TRUE(again.load_morvek2(disc(Edition::Europe)).ok());
    ASSERT_EQ(again.bodies.size(), l.bodies.size());
    for (size_t i = 0; i < l.bodies.size(); ++i) {
        EXPECT_EQ(again.bodies[i].key, l.bodies[i].key);
        EXPECT_EQ(*again.bodies[i].motions, *l.bodies[i].motions);
        if (l.bodies[i].imported) { EXPECT_EQ(*again.bodies[i].imported, *l.bodies[i].imported); }
    }
}

TEST(Morvek2Bodies, WithoutASourceBodyOnlyTheOwnIdleAndADonorsVoice) {
    Library l;
    ASSERT_TRUE(l.load_morvek2(disc(Edition::Japan)).ok());
    const Body& tora = body(l, "morvek2-jp:tora");
    EXPECT_EQ(clip_ids(tora), (std::vector<int16_t>{32767}));
    EXPECT_EQ(tora.idle, 0u);
    EXPECT_FALSE(tora.character);
    EXPECT_EQ(tora.think, 0);
    EXPECT_FALSE(tora.voice_source);

    // Only the donor of "vendaryo" lends a voice source.
    Library donor_only = main_library(false);
    std::erase_if(donor_only.bodies, [](const Body& b) { return b.key != "disc:0"; });
    donor_only.index = {{"disc:0", 0}};
    donor_only.bodies[0].model_path = "HUMAN/OTHER.MAD";
    ASSERT_TRUE(donor_only.load_morvek2(disc(Edition::Japan)).ok());
    EXPECT_FALSE(body(donor_only, "morvek2-jp:tora").voice_source);
    const Body& vendaryo = body(donor_only, "morvek2-jp:vendaryo");
    ASSERT_TRUE(vendaryo.voice_source);
    EXPECT_EQ(vendaryo.voice_source->stage, 4u);
    EXPECT_FALSE(vendaryo.character);
}

TEST(Morvek2Bodies, ACharacterWithoutAnActorStopsTheDiscAndKeepsTheBodiesBefore) {
    // Without "bren2"'s moveset there is no kind for "bren2_m".
    Library l = main_library();
    const size_t main_bodies = l.bodies.size();
    const auto added = l.load_morvek2(disc(Edition::Japan, false));
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error(), "Morvek 2 model has no source actor definition");
    ASSERT_EQ(l.bodies.size(), main_bodies + 1);
    EXPECT_EQ(l.bodies.back().key, "morvek2-jp:bren2");
    EXPECT_FALSE(l.bodies.back().imported);
    EXPECT_FALSE(l.get("morvek2-jp:bren2_m"));

    // A disc that is neither edition adds nothing.
    morvek_test::Morvek2Disc game(Edition::Japan);
    auto files = game.files();
    files.system_cnf = morvek_assets::Bytes{'B', 'O', 'O', 'T'};
    Library empty;
    const auto refused = empty.load_morvek2(game.input(files));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(empty.bodies.empty());
}

// The kit's second-game disc, which the program plays, holds the registry
// names its heroes' alias models stand for, so every character joins.
TEST(Morvek2Bodies, TheKitsDiscAddsEveryHeroAlias) {
    Library l = main_library();
    const auto added = l.load_morvek2(morvek_test::Morvek2Kit::shared().input());
    ASSERT_TRUE(added.ok()) << added.error();
    for (const char* key : {"morvek2-jp:venda", "morvek2-jp:vendaryo", "morvek2-jp:quiraa", "morvek2-jp:quira",
                            "morvek2-jp:brena", "morvek2-jp:brena_m", "morvek2-jp:brenomar", "morvek2-jp:bren2_m"}) {
        const Body& b = body(l, key);
        EXPECT_TRUE(b.native) << key;
        EXPECT_TRUE(b.imported) << key;
    }
    const Body& masked = body(l, "morvek2-jp:bren2_m");
    const Body& bren2 = body(l, "morvek2-jp:bren2");
    ASSERT_TRUE(masked.native && bren2.native);
    EXPECT_EQ(masked.native->actor, bren2.native->actor);
}

}  // namespace morvek2_bodies_test
