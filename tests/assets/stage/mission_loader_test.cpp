/*
 * Loads whole missions from a made-up disc and checks the record, the order of file reads and the
 * error texts. MissionDisc holds the values and writes them out as files, game_of() puts these
 * into a FakeAssets that notes each read, and load() runs MissionAssets::load_equipped on it.
 * by_hand() builds the expected record from the same values, and it uploads pictures in the
 * loader's order because they share one video memory. Other tests alter a value or the bytes of a
 * file and look at what comes back. Files are made by d.assets(), so a value changed afterwards
 * reaches them when that is called again.
 */
#include <gtest/gtest.h>

#include <functional>

#include "assets/executable.h"
#include "assets/game/game_assets.h"
#include "assets/game/stage.h"
#include "assets/stage/mission_assets.h"
#include "tests/support/acm_writer.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/fake_assets.h"
#include "tests/support/mission_disc.h"
#include "tests/support/model_files.h"
#include "tests/support/motion_files.h"
#include "tests/support/share.h"
#include "tests/support/texture_files.h"

namespace morvek_assets::stage {
namespace {

using morvek_test::MissionDisc;
using morvek_test::StageObjects;
using Files = std::map<std::string, Bytes>;
using script::Language;

// Start of the error for an absent file; the path inside the disc follows it. Tests append the
// path they removed, so a failure names the exact file.
constexpr const char* kVolume = "Missing AFS asset K:/WORK/CDIMAGE/";

// Arguments of one load, so that a test names just those it cares about. Layout 0 asks for all
// layouts and 1 to 3 for a single one, while the records count layouts from 0.
struct Call {
    uint32_t layout = 0;
    Language language = Language::English;
    int8_t outfit = 0;
    std::optional<uint16_t> hero = std::nullopt;  // the disc's own by default
    std::optional<size_t> stage = std::nullopt;
};

// The game of a mission disc with these files.
morvek_test::FakeAssets game_of(const MissionDisc& d, const Files& files) {
    morvek_test::DravelDisc disc;
    // The executable's tables come from the disc's own values, apart from the asset files. A test
    // that changes a table value such as stage_kinds therefore needs the change in `d` before this
    // runs.
    d.plant_tables(disc.main);
    morvek_test::FakeAssets game;
    game.main = disc.files().main;
    game.files.insert(files.begin(), files.end());
    return game;
}

// This form leaves the game with the caller, who can look at game.reads afterwards. The two below
// build a game of their own and drop it.
Result<MissionAssets> load(const morvek_test::FakeAssets& game, const MissionDisc& d, const Call& call = {}) {
    const auto exe = MORVEK_TRY(executable::Executable::create(game.main));
    return MissionAssets::load_equipped(game, exe, call.stage.value_or(d.stage), call.hero.value_or(d.hero),
                                        call.layout, call.language, call.outfit);
}

Result<MissionAssets> load(const MissionDisc& d, const Files& files, const Call& call = {}) {
    return load(game_of(d, files), d, call);
}

Result<MissionAssets> load(const MissionDisc& d, const Call& call = {}) { return load(d, d.assets(), call); }

using morvek_test::share;

// The record a correct load gives, put together step by step from the
// values the disc was written from.
MissionAssets by_hand(const MissionDisc& d, const AssetReader& game, const Call& call) {
    const Files files = d.assets();
    const auto exe = executable::Executable::create(game.main_executable()).value();
    MissionAssets m;
    m.stage = game::read_stages(exe).value().at(d.stage);
    // Upload order matters from here to the map picture: stage pack, common pack, hero pack, the
    // images, then font, misc and map picture. A later upload overwrites an earlier one where they
    // overlap, so moving a step can change the expected pixels.
    EXPECT_TRUE(m.vram.upload_tpd_images(d.stage_pack).ok());
    EXPECT_TRUE(m.vram.upload_tpd(d.common_pack).ok());
    EXPECT_TRUE(m.vram.upload_tpd(d.hero_packs[d.hero]).ok());
    for (const auto& image : d.images) m.images.edit().push_back(m.vram.upload_tim(image).value());
    m.map = share(d.map);
    m.objects = share(d.objects);
    m.object_names = {"GATE", "TREE"};
    m.placements = {Placement{0, false, {100, 0, 200}, 1024}, Placement{1, false, {-300, 0, 900}, -2048},
                    Placement{0, true, {500, -20, 1200}, 3072}};
    m.stage_enemies = {Enemy{4, 30, 0, {0, 0, 4000}, 2048, {}}};
    m.stage_pickups = {{5, Pickup{5, {10, 0, 20}}}};
    m.stage_con = d.con.bytes();
    m.terrain = terrain::AreaMap::parse(morvek_test::write_acm(d.terrain)).value();
    m.characters = d.characters;
    m.stage_kinds = d.stage_kinds;
    m.hero_stage_kind = d.hero_stage_kind;
    // The first two story actors depend on the hero, kinds 3 and 6 for hero 0 and kinds 2 and 5
    // for hero 1. The third is kind 40 for both.
    const int16_t first = d.hero == 0 ? 3 : 2;
    const int16_t second = d.hero == 0 ? 6 : 5;
    m.story_actors = {executable::StoryActor{first, {1000, 0, 2000}, 1024, 7},
                      executable::StoryActor{second, {3000, 0, 4000}, 0, 0},
                      executable::StoryActor{40, {5000, 0, 6000}, 0, 0}};
    std::vector<Layout> layouts;
    for (const Layout& layout : d.layouts) {
        Layout l = layout;
        // File names count from 1 and indexes from 0, so index 1 is read from IE_2. A call with
        // layout 2 keeps just that entry.
        l.bytes = files.at(d.stage_file("IE_" + std::to_string(l.index + 1)));
        if (call.layout == 0 || call.layout == l.index + 1) layouts.push_back(l);
    }
    // The first kept layout becomes the selected one: index 0 when all are loaded, index 1 for a
    // call with layout 2. The full list is stored just for layout 0.
    m.select_layout(layouts.front());
    if (call.layout == 0) m.layouts = layouts;

    CharacterModels models;
    const std::string word(kHeroWords[d.hero]);
    // Pairs each kind with the model file its body comes from. The kinds 31, 32 and 33 belong to
    // the enemies of one layout each, so they join when that layout is loaded; the others are
    // needed whichever layout is chosen.
    std::vector<std::pair<int16_t, std::string>> kinds = {
        {int16_t(d.hero), word}, {169, "KAGE"}, {20, "GUARD"}, {21, "ARCH"}, {22, "SPEAR"}, {30, "NINJA"},
        {first, d.hero == 0 ? "MONK" : "ROAD"}, {second, d.hero == 0 ? "LORD" : "HIME"}, {40, "CRAB"}};
    if (call.layout == 0 || call.layout == 1) kinds.emplace_back(31, "DOG");
    if (call.layout == 0 || call.layout == 2) kinds.emplace_back(32, "BEAR");
    if (call.layout == 0 || call.layout == 3) kinds.emplace_back(33, "SUMO");
    for (const auto& [kind, name] : kinds) models[kind] = d.bodies.at(name);
    m.models = share(models);
    Clips clips;
    // Clips are appended in the order common, hero, stage. The stage file counts from 1, so stage
    // 3 uses STAGE4.
    for (const std::string& name : std::vector<std::string>{"COMMON", word, "STAGE" + std::to_string(d.stage + 1)})
        for (const auto& c : d.motions.at(name)) clips.push_back(c);
    m.motions = share(clips);
    m.item_models = share(NumberedModels(d.items.begin(), d.items.end()));
    m.font = font::Font::load(game, exe, m.vram).value();
    // Needs stage_con, which is set above, and has to run before the map picture is uploaded.
    m.misc = misc::Misc::load(game, exe, m.stage_con, m.vram).value();
    m.map_image = m.vram.upload_tim(d.map_picture).value();
    m.map_placement = d.map_placement;
    m.scripts = script::Scripts::load(game, d.stage, d.hero, call.language).value();
    m.registrations = d.registrations;
    m.weapons = weapon::Weapons::load_tables(game, exe, weapon::kMainFolder, weapon::kMainTables).value();
    m.death_events = d.death_events;
    return m;
}

// Covers both heroes, each with all layouts and with a single one. The language is French instead
// of the default, so a loader that ignored the argument would not match.
TEST(LoadEquipped, TheStageAsAssembledByHand) {
    for (const uint16_t hero : {0, 1}) {
        for (const uint32_t layout : {0u, 2u}) {
            const MissionDisc d(3, hero);
            const auto game = game_of(d, d.assets());
            const Call call{layout, Language::French};
            const auto m = load(game, d, call);
            ASSERT_TRUE(m.ok()) << m.error();
            const MissionAssets want = by_hand(d, game, call);
            EXPECT_EQ(*m, want) << "hero " << hero << " layout " << layout;
            // Spot checks of what the comparison rests on.
            EXPECT_EQ(m->layout, layout == 0 ? 0u : 1u);
            EXPECT_EQ(m->layouts.has_value(), layout == 0);
            EXPECT_EQ(m->story_actors[0].kind, hero == 0 ? 3 : 2);
            EXPECT_EQ(m->scripts->language, Language::French);
            EXPECT_FALSE(m->trial_setup || m->sandbox_vram || m->reinforcements[0] || m->reinforcements[1]);
            EXPECT_FALSE(m->orvan_terrain.has_value());
            EXPECT_TRUE(m->tanka_images.empty());
            EXPECT_EQ(m->images.size(), 62u);
            // MAP: a square and two triangles; placed: 1 + 3 + 1 (the clone).
            EXPECT_EQ(m->triangle_count(), 9u);
        }
    }
}

TEST(LoadEquipped, ThroughTheOpenedDisc) {
    const MissionDisc d(5, 1);
    morvek_test::DravelDisc disc;
    d.plant(disc, d.assets());
    const auto game = disc.open(disc.files());
    ASSERT_TRUE(game.ok()) << game.error();
    const auto exe = executable::Executable::create(game->main_executable()).value();
    const auto m = MissionAssets::load_equipped(*game, exe, 5, 1, 2, Language::Japanese, -1);
    ASSERT_TRUE(m.ok()) << m.error();
    // The same mission read through an opened disc and through the in-memory files must give equal
    // records, which ties the other tests here to the real disc path.
    EXPECT_EQ(*m, load(d, Call{.layout = 2, .language = Language::Japanese, .outfit = -1}).value());
}

TEST(LoadEquipped, ArgumentsBeforeAnyFile) {
    const MissionDisc d;
    // Heroes 0 and 1 and layouts 0 to 3 are accepted, so these calls are each one past the end.
    // The empty read list shows that the arguments are checked before a file is opened.
    for (const Call& call : {Call{.hero = 2}, Call{.layout = 4}}) {
        const auto game = game_of(d, d.assets());
        EXPECT_EQ(load(game, d, call).error(), "Invalid character or layout");
        EXPECT_TRUE(game.reads.empty());
    }
    EXPECT_EQ(load(d, Call{.stage = 11}).error(), "Unknown stage");
    EXPECT_TRUE(load(d, Call{.layout = 3}).ok());
}

// What stage 3 reads for hero 0, all three layouts and English, in order.
std::vector<std::string> stage_three_reads() {
    // Two ways of counting meet in these names: the stage folder uses the stage number itself,
    // ST03, while the motion and script files use the number plus one, STAGE4.
    std::vector<std::string> r = {"STAGE/ST03/TIM.TPD", "IMAGE/COMMON.TPD", "HUMAN/VENDARYO.TPD", "IMAGE/IMAGES.ARC",
                                  "STAGE/ST03/MAP.MAD", "STAGE/ST03/OBJECTS.MAD", "STAGE/ST03/STAGE.CON",
                                  "STAGE/ST03/STAGE.ACM", "STAGE/ST03/IE_1", "STAGE/ST03/IE_2", "STAGE/ST03/IE_3"};
    // The hero, 169, the stage-and-hero kind, the two stage kinds, the
    // STAGE.CON enemy, the layouts' enemies, the story actors.
    for (const char* body : {"VENDARYO", "KAGE", "GUARD", "ARCH", "SPEAR", "NINJA", "DOG", "BEAR", "SUMO", "MONK",
                             "LORD", "CRAB"})
        r.push_back(std::string("HUMAN/") + body + ".MAD");
    // The three language folders are all read although the call asks for English, so a disc
    // without the French file fails for an English load too.
    for (const char* file : {"HUMAN/MOTION/COMMON.AMD", "HUMAN/MOTION/VENDARYO.AMD", "HUMAN/MOTION/STAGE4.AMD",
                             "IMAGE/MODELS.ARC", "IMAGE/FONT.TIM", "STAGE/ST03/CHIZU.TIM", "ANIM/ENGLISH/STAGE4V.CAD",
                             "ANIM/FRENCH/STAGE4V.CAD", "ANIM/ITALIAN/STAGE4V.CAD", "ANIM/STAGE4V.CAD",
                             "ANIM/STAGE4.ESD", "HUMAN/WEAPON/KATANA.TMD", "HUMAN/WEAPON/YARI.TMD"})
        r.push_back(file);
    return r;
}

TEST(LoadEquipped, StepsReadInOrderAndEachMissingFileStopsThere) {
    const MissionDisc d;
    const Files files = d.assets();
    const auto game = game_of(d, files);
    ASSERT_TRUE(load(game, d).ok());
    const std::vector<std::string> reads = stage_three_reads();
    EXPECT_EQ(game.reads, reads);

    // Removes one file at a time. The error must name that file, and the read list must end with
    // it: without the third file there are exactly three reads, the last being the failed one.
    // This works because no path occurs twice in the list.
    for (size_t i = 0; i < reads.size(); ++i) {
        Files missing = files;
        missing.erase(reads[i]);
        const auto without = game_of(d, missing);
        EXPECT_EQ(load(without, d).error(), kVolume + reads[i]);
        EXPECT_EQ(without.reads, std::vector<std::string>(reads.begin(), reads.begin() + long(i) + 1)) << reads[i];
    }
}

// `error` is compared as a prefix. `check` runs for the cases that load and is null for those that
// fail.
struct ConCase {
    const char* name;
    StageObjects con;
    std::string error;  // empty: loads
    std::function<void(const MissionAssets&)> check;
};

// Records in the stage file are numbered by position, and the number counts every record, not just
// those of one type. Clones, enemy slots and pickup keys all use it.
TEST(LoadEquipped, StageObjectFile) {
    Files extra;
    extra["STAGE/ST03/CAVE.ACM"] =
        morvek_test::write_acm({morvek_test::plain_row(2, {morvek_test::flat_node(0, 0, 1, 1, 9)})});
    const std::vector<ConCase> cases = {
        {"empty", StageObjects(), "",
         [](const MissionAssets& m) {
             EXPECT_TRUE(m.object_names.empty() && m.placements.empty() && m.stage_enemies.empty() &&
                         m.stage_pickups.empty());
             EXPECT_TRUE(m.stage_con.empty());
         }},
        {"skipped records take numbers", StageObjects().skipped(1).skipped(5).enemy(30, {1, 2, 3}, 0xF000), "",
         [](const MissionAssets& m) {
             // The two skipped records take numbers 0 and 1, so the enemy gets slot 2. The value
             // 0xF000 is read as signed and becomes -4096.
             ASSERT_EQ(m.stage_enemies.size(), 1u);
             EXPECT_EQ(m.stage_enemies[0], (Enemy{2, 30, 0, {1, 2, 3}, int16_t(0xF000), {}}));
         }},
        {"named objects in named order",
         StageObjects().enemy(30).object("A", {1, 1, 1}, 7).object("B").clone(1, {2, 2, 2}, -7), "",
         [](const MissionAssets& m) {
             // The clone names record 1. Record 0 is the enemy, so record 1 is "A", whose place
             // among the objects is 0. A clone thus names a record, while the placement made from
             // it names an object part.
             EXPECT_EQ(m.object_names, (std::vector<std::string>{"A", "B"}));
             EXPECT_EQ(m.placements, (std::vector<Placement>{{0, false, {1, 1, 1}, 7}, {1, false, {}, 0},
                                                             {0, true, {2, 2, 2}, -7}}));
         }},
        {"pickup kinds sign-extended", StageObjects().pickup(-2, {4, 5, 6}).pickup(24), "",
         [](const MissionAssets& m) {
             // -2 is widened to 32 bits with its sign and then kept as unsigned, which gives
             // 0xFFFFFFFE. The first value of each pair is the record number.
             EXPECT_EQ(m.stage_pickups, (std::vector<std::pair<uint64_t, Pickup>>{{0, Pickup{0xFFFFFFFE, {4, 5, 6}}},
                                                                                 {1, Pickup{24, {}}}}));
         }},
        {"the last terrain record wins", StageObjects().terrain("GONE").terrain("CAVE"), "",
         [](const MissionAssets& m) { EXPECT_EQ(m.terrain.rows.at(0).level, 4); }},
        {"an empty terrain name", StageObjects().terrain(""), std::string(kVolume) + "STAGE/ST03/.ACM", nullptr},
        {"a clone of itself", StageObjects().object("A").clone(1), "Invalid CON clone", nullptr},
        {"a clone of a later record", StageObjects().clone(1).object("A"), "Invalid CON clone", nullptr},
        {"a clone of an enemy", StageObjects().enemy(30).object("A").clone(0), "Invalid CON clone", nullptr},
        {"a clone of a clone", StageObjects().object("A").clone(0).clone(1), "Invalid CON clone", nullptr},
        {"a clone of -1", StageObjects().object("A").clone(-1), "Invalid CON clone", nullptr},
        {"more objects than OBJECTS.MAD", StageObjects().object("A").object("B").object("C"),
         "CON object outside MAD archive", nullptr},
        {"a name that is not UTF-8", StageObjects().object("A\xFF"), "Invalid asset name: ", nullptr},
        {"an unknown enemy kind", StageObjects().enemy(77), "Unknown actor kind 77 in stage ST03", nullptr},
        {"a negative enemy kind", StageObjects().enemy(-5), "Unknown actor kind -5 in stage ST03", nullptr},
    };
    for (const auto& c : cases) {
        // The disc is new for each case, and its object list is replaced before assets() writes
        // the files.
        MissionDisc d;
        d.con = c.con;
        Files files = d.assets();
        files.insert(extra.begin(), extra.end());
        const auto m = load(d, files);
        if (c.error.empty()) {
            ASSERT_TRUE(m.ok()) << c.name << ": " << m.error();
            EXPECT_EQ(m->stage_con, c.con.bytes()) << c.name;
            c.check(*m);
        } else {
            ASSERT_FALSE(m.ok()) << c.name;
            EXPECT_EQ(m.error().substr(0, c.error.size()), c.error) << c.name;
        }
    }

    MissionDisc d;
    Files files = d.assets();
    // One byte more leaves the length no longer a multiple of the 32-byte record, and the file is
    // refused even though the records before it are whole.
    files[d.stage_file("STAGE.CON")].push_back(0);
    EXPECT_EQ(load(d, files).error(), "Partial CON record");
}

TEST(LoadEquipped, PlacedDoorsMustNameObjectModels) {
    // The executable's door rows here name object model 0 for both leaves.
    MissionDisc d;
    // With no objects at all, even model 0 is out of range. The stage file is replaced as well,
    // since its objects would otherwise be refused first.
    d.objects.clear();
    // Rows no door or gate uses are not checked.
    d.con = StageObjects().props({{.kind = 3}});
    // Kind 3 is neither door nor gate, so the rows that name object 0 go unused and the stage
    // loads. Kind 1 brings in the door rows and kind 2 the gate rows.
    const auto snowy = load(d, d.assets());
    ASSERT_TRUE(snowy.ok()) << snowy.error();
    d.con = StageObjects().props({{.kind = 1}});
    EXPECT_EQ(load(d, d.assets()).error(), "Door row 0 names object model 0, which the stage lacks");
    d.con = StageObjects().props({{.kind = 3}, {.kind = 2}});
    EXPECT_EQ(load(d, d.assets()).error(), "Gate row 0 names object model 0, which the stage lacks");
}

TEST(LoadEquipped, AlternateOutfit) {
    struct Case {
        int8_t outfit;
        std::string first;   // model name of kind-0 rows
        std::string second;  // of kind-1 rows
    };
    // Outfit 0 keeps both names. For the first hero the other values tried all give the same
    // model; for the second, -1 gives QUIRAS while 1 and -128 give QUIRAA.
    const std::vector<Case> cases = {{-1, "VENDARUA", "QUIRAS"}, {1, "VENDARUA", "QUIRAA"}, {0, "VENDARYO", "QUIRA"},
                                     {-128, "VENDARUA", "QUIRAA"}};
    for (const auto& c : cases) {
        for (const uint16_t hero : {0, 1}) {
            const MissionDisc d(3, hero);
            const auto m = load(d, Call{.outfit = c.outfit});
            ASSERT_TRUE(m.ok()) << m.error();
            // Both heroes' rows change whichever hero is played. Row 2, which belongs to neither,
            // keeps its name.
            EXPECT_EQ(m->characters[0].name, c.first);
            EXPECT_EQ(m->characters[1].name, c.second);
            EXPECT_EQ(m->characters[2].name, "ROAD");
            // The hero's body is read from the replaced name.
            EXPECT_EQ(m->character_models().at(int16_t(hero)), d.bodies.at(hero == 0 ? c.first : c.second));
        }
    }
}

TEST(LoadEquipped, StagesWithFilesOfTheirOwn) {
    {
        // Stage 4 reads its second map.
        MissionDisc d(4, 0);
        const auto m = load(d);
        ASSERT_TRUE(m.ok()) << m.error();
        ASSERT_TRUE(m->orvan_terrain.has_value());
        EXPECT_EQ(*m->orvan_terrain, terrain::AreaMap::parse(morvek_test::write_acm(d.orvan_terrain)).value());
        // Removing the second map must fail the load, so on this stage the file is required and
        // not merely used when present.
        Files files = d.assets();
        files.erase(d.stage_file("ORVANE.ACM"));
        EXPECT_EQ(load(d, files).error(), std::string(kVolume) + "STAGE/ST04/ORVANE.ACM");
    }
    {
        // Stage 9's motion file is STAGE10.
        MissionDisc d(9, 1);
        const auto m = load(d);
        ASSERT_TRUE(m.ok()) << m.error();
        // The stage clips are appended last, so the last clip shows which stage file was read. The
        // name is the stage number plus one, 9 + 1.
        EXPECT_EQ(m->clips().back().id, 0x21);
        EXPECT_EQ(m->clips().size(), 5u);
        EXPECT_EQ(m->clips()[2].id, 0x11);
    }
    {
        // The first hero's last stage keeps the first 6 tanka sprites.
        MissionDisc d(10, 0);
        auto m = load(d);
        ASSERT_TRUE(m.ok()) << m.error();
        ASSERT_EQ(m->tanka_images.size(), 6u);
        texture::Vram scratch;
        // The expected sprites are decoded into a separate video memory, then cut to six.
        std::vector<texture::Image> seven = scratch.upload_tpd_images(d.tanka_pack).value();
        seven.resize(6);
        EXPECT_EQ(m->tanka_images, seven);
        std::vector<Bytes> five;
        // Five sprites are one short of the six that are kept, so the load is refused instead of
        // giving a shorter list.
        for (uint16_t i = 0; i < 5; ++i) five.push_back(morvek_test::picture(uint16_t(32 + 4 * i), 8, 2, 2, 1));
        d.tanka_pack = morvek_test::tpd(five);
        EXPECT_EQ(load(d).error(), "Missing tanka sprites");
        // The second hero's does not read the file.
        MissionDisc quira(10, 1);
        // With the file removed, a load that still read it would fail, so success here shows that
        // the second hero does without it.
        Files files = quira.assets();
        files.erase("ANIM/TANKA.TPD");
        m = load(quira, files);
        ASSERT_TRUE(m.ok()) << m.error();
        EXPECT_TRUE(m->tanka_images.empty());
    }
}

TEST(LoadEquipped, ItemModelsSkipThreeEntries) {
    const auto m = load(MissionDisc());
    ASSERT_TRUE(m.ok()) << m.error();
    // Keys keep their entry numbers, so the skipped entries leave a gap and later models are not
    // renumbered. Thirty models agree with numbers 0 to 32 less the three.
    EXPECT_EQ(m->numbered_models().size(), 30u);
    for (const uint32_t e : {22u, 23u, 24u}) EXPECT_FALSE(m->numbered_models().contains(e)) << e;
    EXPECT_TRUE(m->numbered_models().contains(32));
}

// Every read entry of the item archive must be a model, so a mission without
// model 27 stops at its entry.
TEST(LoadEquipped, AMissionWithoutAnItemModelIsRefused) {
    MissionDisc d;
    d.items.erase(27);
    // The message comes from the model reader, which wants 4 bytes at offset 0 of an entry holding
    // 2. It stops the load before the check that would report a lacking item model.
    EXPECT_EQ(load(d).error(), "Missing asset bytes 0+4, length 2");
}

TEST(LoadEquipped, ReaderMessages) {
    struct Case {
        const char* name;
        std::function<void(MissionDisc&, Files&)> edit;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"parented map part", [](MissionDisc& d, Files& f) {
             // Values changed on the disc take effect once the files are written again, hence the
             // call to assets() here. The cases that damage bytes edit the files directly.
             d.map[1].parent = 0;
             f = d.assets();
         }, "Unexpected parented map geometry"},
        {"bad AMD", [](MissionDisc&, Files& f) { f["HUMAN/MOTION/STAGE4.AMD"] = Bytes{0xFF, 0xFF, 0xFF, 0xFF}; },
         "STAGE4.AMD: "},
        {"bad layout", [](MissionDisc& d, Files& f) { f[d.stage_file("IE_2")].resize(6999); },
         "Missing asset bytes"},
        {"bad MAD", [](MissionDisc& d, Files& f) { f[d.stage_file("OBJECTS.MAD")][0] ^= 1; }, "Invalid MAD signature"},
        {"unknown stage kind", [](MissionDisc& d, Files& f) {
             d.stage_kinds[1] = 150;
             f = d.assets();
         }, "Unknown actor kind 150 in stage ST03"},
    };
    for (const auto& c : cases) {
        MissionDisc d;
        Files files = d.assets();
        c.edit(d, files);
        const auto m = load(d, files);
        ASSERT_FALSE(m.ok()) << c.name;
        EXPECT_EQ(m.error().substr(0, c.error.size()), c.error) << c.name << ": " << m.error();
    }
}

TEST(LoadEquipped, LaterUploadsWin) {
    MissionDisc d;
    // The hero's pack over the common one; the map picture over the stage's.
    d.common_pack = morvek_test::tpd({morvek_test::picture(16, 0, 4, 2, 0x0300)});
    d.map_picture = morvek_test::picture(0, 0, 8, 8, 0x0700);
    const auto m = load(d);
    ASSERT_TRUE(m.ok()) << m.error();
    // Both packs write this pixel, the common one with 0x0300 and the hero's with 0x0400.
    // Uploading them the other way round would leave 0x0300.
    EXPECT_EQ(m->vram.pixels[16], 0x0400);
    EXPECT_EQ(m->vram.pixels[0], 0x0700);
    EXPECT_EQ(m->vram.pixels[640], 0x0200);  // the stage pack's second picture stays
}

TEST(LoadEquipped, TruncatedStageObjectsAndLayouts) {
    MissionDisc d;
    const Files files = d.assets();
    const Bytes con = files.at(d.stage_file("STAGE.CON"));
    for (size_t n = 0; n < con.size(); n += 7) {
        Files cut = files;
        cut[d.stage_file("STAGE.CON")].resize(n);
        const auto m = load(d, cut);
        // Records are 32 bytes long, so a cut at another length leaves a partial record. Where a
        // step of 7 meets a multiple of 32, as at 0 or 224, whole records remain and the result is
        // left unchecked.
        if (n % 32 != 0) {
            EXPECT_EQ(m.error(), "Partial CON record") << n;
        }
    }
    for (const size_t n : {0u, 1u, 136u, 5000u, 6999u}) {
        Files cut = files;
        cut[d.stage_file("IE_3")].resize(n);
        // rfind with position 0 tests for a prefix, since the offsets later in the message vary
        // with the cut. The third layout is read because the default call loads all of them.
        EXPECT_EQ(load(d, cut).error().rfind("Missing asset bytes", 0), 0u) << n;
    }
}

}  // namespace
}  // namespace morvek_assets::stage
