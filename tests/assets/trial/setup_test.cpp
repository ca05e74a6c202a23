/*
 * Checks the record that goes with a loaded trial mission, first as bytes and then as the loader
 * fills it. The load tests share one test disc, paint tiles into a fresh mission and run it
 * through MissionAssets::load_trial. Expected values come from the disc's tables and from a
 * separate stage build with an equally seeded generator, so the random draws must match as well as
 * the data.
 */
#include "assets/trial/setup.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "assets/bytes.h"
#include "assets/codec.h"
#include "assets/game/game_assets.h"
#include "assets/motion/clip.h"
#include "assets/stage/mission_assets.h"
#include "assets/trial/tables.h"
#include "assets/trial/terrain.h"
#include "assets/trial/theme.h"
#include "tests/support/mission_disc.h"
#include "tests/support/trial_files.h"

namespace morvek_assets::trial::setup {
namespace {

// Inside a test body gtest's own Setup would hide the record.
using Record = Setup;

TEST(SetupBinary, TheMissionFirstThenTheListsAndPictures) {
    Record s;
    s.mission.title = "T";
    s.mission.placements = {mission::Placement{0, {3, 4}, {}}};
    s.characters = {0, 1, 7, -3};
    s.cell_codes = {0, 0xFF, 0x83};
    s.ornaments = {{mission::Point{2, 31}, 5}};
    s.marked = {300};
    s.timer = texture::Image{0x9, 0x7C0, {16, 32}, 24, 8};
    s.candles = {texture::Image{}, texture::Image{1, 2, {3, 4}, 5, 6}};

    const Bytes b = codec::encode(s);
    const Bytes m = codec::encode(s.mission);
    // Guards the iterator arithmetic below, which would run past the end of a result shorter than
    // the mission's bytes.
    ASSERT_GT(b.size(), m.size());
    EXPECT_EQ(Bytes(b.begin(), b.begin() + long(m.size())), m);
    // Each list starts with its length. Signed numbers are zigzagged, so 7 becomes 0x0E, -3
    // becomes 5 and the point (2, 31) becomes 0x04, 0x3E. Larger numbers go out seven bits at a
    // time, lowest first: 300 is 2 × 128 + 44, giving 0xAC, 0x02. Cell codes stay single bytes, so
    // 0xFF takes one.
    const Bytes rest = {0x04, 0x00, 0x02, 0x0E, 0x05,              // kinds
                        0x03, 0x00, 0xFF, 0x83,                    // cell codes
                        0x01, 0x04, 0x3E, 0x05,                    // (point, number)
                        0x01, 0xAC, 0x02,                          // marked
                        0x09, 0xC0, 0x0F, 0x10, 0x20, 0x18, 0x08,  // timer
                        0x02, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    EXPECT_EQ(Bytes(b.begin() + long(m.size()), b.end()), rest);
    const auto back = codec::decode<Record>(b);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, s);
    // Appended to bytes already written: the same bytes after them.
    codec::Writer w;
    w.bytes = {0xAB, 0xCD};
    codec::write(w, s);
    EXPECT_EQ(Bytes(w.bytes.begin() + 2, w.bytes.end()), b);
}

using stage::MissionAssets;
using morvek_test::TrialFiles;

// A main-game disc with its common files and the mission editor's, opened.
struct TrialDisc {
    // Both sets of files go onto the disc before files() is taken, and the tables and theme are
    // then read through the opened game. The theme loaded is number 0, whatever theme a mission
    // names later. As game is declared after disc and written, it is destroyed before them.
    explicit TrialDisc(const TrialFiles& trial = TrialFiles()) {
        const morvek_test::MissionDisc common;
        common.plant(disc, common.assets());
        trial.install(disc);
        written = disc.files();
        game = std::make_unique<game::GameAssets>(disc.open(written).value());
        tables = Tables::load(*game).value();
        theme = Theme::load(*game, 0).value();
    }

    Result<MissionAssets> load(const mission::Mission& m, uint16_t hero, random::Random& random) const {
        return MissionAssets::load_trial(*game, tables, theme, m, hero, random);
    }

    morvek_test::DravelDisc disc;
    morvek_test::DravelDisc::Files written;
    std::unique_ptr<game::GameAssets> game;
    Tables tables;
    Theme theme;
};

// Built on the first call and shared from then on. It is const, so a test that needs other tables
// changes a copy.
const TrialDisc& trial_disc() {
    static const TrialDisc disc;
    return disc;
}

// The 30 is the target's character kind and turns up again among the loaded models. The mission's
// placements[0] decides where the stage starts.
mission::Mission target_mission(uint64_t theme = 0) {
    return mission::Mission::create(theme, mission::Objective::Assassinate, 30).value();
}

TEST(TrialLoad, TheRecordAsTheTileMissionFillsIt) {
    const TrialDisc& d = trial_disc();
    mission::Mission m = target_mission();
    m.title = "Night";
    *m.cell(3, 4) = {morvek_test::kTrialGround, morvek_test::kTrialCover};  // bit 13: marked
    *m.cell(5, 4) = {morvek_test::kTrialGround, morvek_test::kTrialPlain};
    *m.cell(6, 4) = {0xFF, morvek_test::kTrialCover};  // no ground: code 0
    *m.cell(7, 4) = {morvek_test::kTrialBit12, 0xFF};
    *m.cell(8, 4) = {uint8_t(0x40 | morvek_test::kTrialBit13), 0xFF};  // a 2 m ledge, variant 1
    *m.cell(9, 4) = {morvek_test::kTrialLedge2, 0xFF};
    *m.cell(10, 4) = {morvek_test::kTrialFlatBit13, 0xFF};                 // height 0, variant 0
    *m.cell(11, 4) = {uint8_t(0xC0 | morvek_test::kTrialFlatBit13), 0xFF};  // variant 3

    random::Random random(1);
    const auto r = d.load(m, 0, random);
    ASSERT_TRUE(r.ok()) << r.error();
    const MissionAssets& a = *r;

    // The stage build, from the same generator state.
    random::Random again(1);
    // Building with the same theme and tables gives the expected parts without spelling out their
    // geometry. It has to start from seed 1 as well, since vertex shades are drawn from the
    // generator.
    const trial::terrain::Terrain built = d.theme.build(m, d.tables, again).value();
    EXPECT_EQ(random, again) << "the loader draws only through the build";
    EXPECT_EQ(a.object_parts(), built.parts);
    EXPECT_EQ(a.object_names, built.part_names);
    EXPECT_EQ(a.placements, built.part_placements);
    EXPECT_EQ(a.terrain, built.collision);
    EXPECT_TRUE(a.map_parts().empty());
    uint64_t triangles = 0;
    for (const auto& part : built.parts)
        for (const auto& g : part.geometry)
            for (const auto& f : g.faces) triangles += f.corners.size() - 2;
    EXPECT_EQ(a.triangle_count(), triangles);

    // The focus is the centre of the first placement's cell, here (16, 18): 2000 × 16 + 1000 is
    // 33000, and −(2000 × 18 + 1000) is −37000.
    EXPECT_EQ(a.stage, (game::Stage{8, -1, "Night", "trial1", {33000, 0, -37000}, 0, 0}));
    EXPECT_EQ(a.images.size(), 62u);
    EXPECT_EQ(a.map_image, a.images->front());
    EXPECT_EQ(a.map_placement, (hud::MapPlacement{200, 0, {0, 0}}));
    EXPECT_EQ(a.hero_stage_kind, 31);
    EXPECT_EQ(a.stage_kinds, (std::array<int16_t, 2>{31, 31}));
    EXPECT_EQ(a.layout, 0u);
    EXPECT_FALSE(a.layouts);
    EXPECT_TRUE(a.enemies.empty());
    EXPECT_TRUE(a.stage_con.empty());
    EXPECT_EQ(a.characters, d.tables.character_table);
    EXPECT_EQ(a.registrations, d.tables.motion_table);
    EXPECT_EQ(a.scripts->language, script::Language::Japanese);
    EXPECT_EQ(a.scripts->cutscenes, script::Cutscenes::parse(Bytes{0xFF, 0xFF}).value());
    EXPECT_EQ(a.weapons.names, (std::map<int16_t, std::string>{{19, "KATANA"}}));
    EXPECT_EQ(a.death_events, TrialFiles().death_events);
    // Kinds: the player as hero 0, the target, 169, then the theme's list.
    std::set<int16_t> kinds;
    for (const auto& [kind, parts] : a.character_models()) kinds.insert(kind);
    EXPECT_EQ(kinds, (std::set<int16_t>{0, 30, 169, 100, 31}));
    EXPECT_EQ(a.character_models().at(31), TrialFiles().bodies.at("ARCHER"));
    // Clips: COMMON, VENDARYO, TRIAL1.
    std::vector<int16_t> ids;
    for (const auto& clip : a.clips()) ids.push_back(clip.id);
    EXPECT_EQ(ids, (std::vector<int16_t>{0, 1, 0x10, 0x21}));

    ASSERT_TRUE(a.trial_setup);
    const Record& s = *a.trial_setup;
    EXPECT_EQ(s.mission, m);
    EXPECT_EQ(s.characters, d.tables.theme_characters[0]);
    ASSERT_EQ(s.cell_codes.size(), 1024u);
    // Codes are stored row by row, cell (x, z) at x + 32 × z.
    EXPECT_EQ(s.cell_codes[3 + 32 * 4], 0) << "ground without bit 12 or 13";
    EXPECT_EQ(s.cell_codes[6 + 32 * 4], 0) << "no ground under a flagged ornament";
    EXPECT_EQ(s.cell_codes[7 + 32 * 4], 0xFF) << "bits 12 and 13";
    // The ground byte's top two bits hold the variant, so 0x40 gives 1. Height −2 gives −224,
    // which is 0x20 in eight bits, and the whole code is 0xA1.
    EXPECT_EQ(s.cell_codes[8 + 32 * 4], 0x80 | 1 | 0x20) << "bit 13: the variant and (-2 × 0x70) & 0xFF";
    EXPECT_EQ(s.cell_codes[9 + 32 * 4], 0);
    EXPECT_EQ(s.cell_codes[10 + 32 * 4], 0x80) << "bit 13 at height 0";
    EXPECT_EQ(s.cell_codes[11 + 32 * 4], 0x83) << "bit 13 at height 0, variant 3";
    EXPECT_EQ(s.ornaments, built.ornament_parts);
    // Cells (3, 4) and (6, 4) carry the flagged ornament, (5, 4) a plain one. Cell (6, 4) is
    // marked even though it has no ground and its code is 0. The count of two below keeps an empty
    // list from passing.
    std::vector<uint64_t> marked;
    for (const auto& [point, number] : built.ornament_parts)
        if (point == mission::Point{3, 4} || point == mission::Point{6, 4}) marked.push_back(number);
    EXPECT_EQ(s.marked, marked);
    EXPECT_EQ(marked.size(), 2u);
    EXPECT_EQ(s.candles.size(), 3u);
    EXPECT_NE(s.timer, texture::Image{});
    // The image holds the theme's pictures and the editor's uploads.
    EXPECT_EQ(a.vram.images->front(), d.theme.vram.images->front());
    EXPECT_TRUE(a.validate().ok());
}

TEST(TrialLoad, ThemesHeroesAndStarts) {
    const TrialDisc& d = trial_disc();
    const struct {
        uint64_t theme;
        uint64_t stage;
    } themes[] = {{0, 8}, {5, 10}, {10, 7}, {11, 7}};
    // Themes 10 and 11 share stage 7, so the folder and the last clip tell them apart: theme 11
    // gives trial12 and id 0x2C.
    for (const auto& t : themes) {
        mission::Mission m = target_mission();
        m.theme = t.theme;  // theme 0's tiles stand in for every theme
        random::Random random(1);
        const auto r = d.load(m, 1, random);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->stage.index, t.stage) << t.theme;
        EXPECT_EQ(r->stage.folder, "trial" + std::to_string(t.theme + 1));
        // Clips: COMMON, QUIRA, TRIAL{theme + 1}; the player is hero 1.
        EXPECT_EQ(r->clips().back().id, int16_t(0x20 + t.theme + 1)) << t.theme;
        EXPECT_EQ(r->clips()[2].id, 0x11);
        EXPECT_TRUE(r->character_models().contains(1));
        EXPECT_EQ(r->trial_setup->characters, d.tables.theme_characters[t.theme]);
    }
    // Two opposite corners of the map pin the scale: a cell is 2000 units wide, the start is its
    // centre and z is negated, so 31 gives 2000 × 31 + 1000 = 63000 and −63000.
    for (const auto& [cell, start] : {std::pair{mission::Point{0, 0}, std::array<int32_t, 3>{1000, 0, -1000}},
                                      std::pair{mission::Point{31, 31}, std::array<int32_t, 3>{63000, 0, -63000}}}) {
        mission::Mission m = target_mission();
        m.placements[0].point = cell;
        random::Random random(1);
        EXPECT_EQ(d.load(m, 0, random).value().stage.focus, start);
    }
}

TEST(TrialLoad, LoadingTwiceFromOneStateGivesOneRecord) {
    const TrialDisc& d = trial_disc();
    mission::Mission m = target_mission();
    for (int16_t x = 0; x < 32; x += 3) *m.cell(x, 5) = {morvek_test::kTrialLedge2, morvek_test::kTrialPlain};
    random::Random first(1), second(1);
    const MissionAssets a = d.load(m, 0, first).value();
    const MissionAssets b = d.load(m, 0, second).value();
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, second);
    // If the build drew nothing, the equal generator states above would prove nothing.
    EXPECT_GT(first.calls, 0u);
}

TEST(TrialLoad, Refusals) {
    const TrialDisc& d = trial_disc();
    // The map is wrong for both loads below, and the first also names hero 2. Getting the player's
    // message there shows that the hero is checked before the map.
    mission::Mission bad = target_mission();
    bad.cell(2, 2)->ground = morvek_test::kTrialPlain;  // an ornament as ground
    random::Random random(1);
    EXPECT_EQ(d.load(bad, 2, random).error(), "Invalid trial player");
    EXPECT_EQ(d.load(bad, 0, random).error(), "A map tile is unavailable in this theme or layer");

    Tables three = d.tables;
    three.theme_characters[0].resize(3);
    EXPECT_EQ(MissionAssets::load_trial(*d.game, three, d.theme, target_mission(), 0, random).error(),
              "Trial theme lists fewer than four character kinds");
    EXPECT_EQ(random.calls, 0u) << "nothing built before a refusal";

    Tables unknown = d.tables;
    // The list keeps its length and just its second kind is unknown, so this passes the count
    // check and fails on the kind itself.
    unknown.theme_characters[0][1] = 555;
    EXPECT_EQ(MissionAssets::load_trial(*d.game, unknown, d.theme, target_mission(), 0, random).error(),
              "Unknown trial actor");

    // The clip file is damaged before the disc is built, because the constructor fixes the files.
    // The tables and theme still load, and the mission load returns the parser's own error
    // unchanged.
    TrialFiles files;
    files.volume["TRIAL/HUMAN/MOTION/COMMON.AMD"] = Bytes{1, 2, 3};
    const TrialDisc broken(files);
    EXPECT_EQ(broken.load(target_mission(), 0, random).error(), motion::parse(Bytes{1, 2, 3}).error());
}

}  // namespace
}  // namespace morvek_assets::trial::setup
