/*
 * Checks the usage details that collect gathers for each picture of a planted game, and the
 * mission JSON made from the same game. Tests that need a game build a Planted, whose regions map
 * a picture's rectangle to the identity string that keys the collected details. The expected
 * counts and coordinates are exact, so a change to the planted map, sprites or terrain in the test
 * support has to be matched here. The failure tests damage their own copy of the terrain and
 * expect an error instead of partial results.
 */
#include "pc/asset_export/usage.h"

#include <gtest/gtest.h>

#include "assets/codec_json.h"
#include "core/game/game.h"
#include "pc/visuals/catalog.h"
#include "pc/asset_export/export.h"
#include "tests/support/acm_writer.h"
#include "tests/support/mission_kit.h"

namespace {

using morvek_pc::visuals::catalog::Region;
using morvek_pc::visuals::exports::usage::Detail;
using morvek_pc::visuals::exports::usage::Details;
using morvek_pc::visuals::exports::usage::Usage;
namespace usage = morvek_pc::visuals::exports::usage;
namespace exports = morvek_pc::visuals::exports;
using Samples = std::vector<std::array<int32_t, 3>>;

TEST(ExportUsageJson, DetailMembersInFieldOrderAlphaKeysNumeric) {
    Detail detail;
    detail.size = {16, 8};
    detail.alpha = {{255, 100}, {0, 20}, {10, 8}};
    detail.scrolling = true;
    // The blends, sprites and attributes are filled out of order on purpose: they must come out
    // sorted, {3, 0} as [0,3]. The attribute 0x8001 has its top bit set and must print as 32769,
    // not as a negative number.
    detail.models["stages/ST03/map/1"] = Usage{.triangles = 3, .blends = {3, 0}};
    detail.sprites = {7, 2};
    detail.terrain_attributes = {0x8001, 4};
    detail.map_samples = {{-10, 0, 2147483647}};
    EXPECT_EQ(morvek_assets::codec::compact(morvek_assets::codec::to_json(detail)),
              "{\"size\":[16,8],\"alpha\":{\"0\":20,\"10\":8,\"255\":100},\"scrolling\":true,"
              "\"models\":{\"stages/ST03/map/1\":{\"triangles\":3,\"blends\":[0,3]}},\"sprites\":[2,7],"
              "\"terrain_attributes\":[4,32769],\"map_samples\":[[-10,0,2147483647]]}");
}

TEST(ExportUsage, MapPartIdentities) {
    const std::string prefix = "stages/ST03/map/";
    // A part is a plain decimal index with at most one plus sign, and nothing may precede or
    // follow it. The 20-digit case does not fit in 64 bits and must give no part rather than a
    // wrapped one.
    const struct {
        std::string identity;
        std::optional<size_t> part;
    } cases[] = {
        {prefix + "3", 3},
        {prefix + "+3", 3},
        {prefix + "0", 0},
        {prefix + "-3", std::nullopt},
        {prefix + "+", std::nullopt},
        {prefix, std::nullopt},
        {prefix + "3x", std::nullopt},
        {prefix + "++3", std::nullopt},
        {prefix + " 3", std::nullopt},
        {prefix + "4", std::nullopt},  // no such part
        {prefix + "99999999999999999999", std::nullopt},
        {"stages/ST04/map/3", std::nullopt},
        {"stages/ST03/objects/3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(usage::map_part(c.identity, prefix, 4), c.part) << c.identity;
}

// The planted game's regions and identities of pictures A to D (u 0, 16,
// 24 and 28 of the export page).
struct Planted {
    // Must stay above regions, whose initializer reads this game's assets.
    morvek_core::game::Game game = morvek_test::export_game();
    morvek_pc::visuals::catalog::Regions regions = exports::texture_regions(game.assets);

    static Region picture(uint16_t u, uint16_t size_u, uint16_t size_v) {
        return Region{morvek_test::kExportPage, 0, u, 0, size_u, size_v};
    }
    // The lookup needs the exact rectangle: at() throws when the page, position or size differs
    // from a planted region.
    std::string id(const Region& region) const { return regions.at(region); }
    std::string a() const { return id(picture(0, 16, 8)); }
    std::string b() const { return id(picture(16, 8, 8)); }
    std::string c() const { return id(picture(24, 4, 4)); }
    std::string d() const { return id(picture(28, 4, 4)); }
};

TEST(ExportUsage, FacesSpritesSamplesAndFloors) {
    const Planted planted;
    const auto collected = usage::collect(planted.game, planted.regions);
    ASSERT_TRUE(collected.ok()) << collected.error();
    const Details& details = *collected;
    // The sprites under test are the last two images, so their indices are counted back from the
    // end and do not depend on how many images come before them.
    const size_t sprites = planted.game.assets.images.size();

    // A: the triangle and the quad count, the collinear quad and the faces
    // after the lit one do not; also the next-to-last sprite.
    const Detail& a = details.at(planted.a());
    EXPECT_EQ(a.size, (std::array<uint16_t, 2>{16, 8}));
    // The counts add up to the whole picture: 8 + 8 + 112 = 128 texels, which is 16 x 8.
    EXPECT_EQ(a.alpha, (std::map<uint8_t, uint64_t>{{0, 8}, {128, 8}, {255, 112}}));
    EXPECT_FALSE(a.scrolling);
    // One triangle plus a quad counted as two gives 3.
    EXPECT_EQ(a.models, (std::map<std::string, Usage>{{"stages/ST03/map/0", Usage{3, {0, 3}}}}));
    EXPECT_EQ(a.sprites, (std::set<uint64_t>{sprites - 2}));
    EXPECT_EQ(a.terrain_attributes, (std::set<uint16_t>{0x41}));
    EXPECT_EQ(a.map_samples, (Samples{{33, 0, 33}}));

    // C: a sprite only.
    const Detail& c = details.at(planted.c());
    EXPECT_TRUE(c.models.empty());
    EXPECT_EQ(c.sprites, (std::set<uint64_t>{sprites - 1}));
    EXPECT_TRUE(c.map_samples.empty());

    // B: 14 candidates; the one exactly 5000 from the first and the 13th
    // spaced one are left out. Part 1's origin is x 1000.
    const Detail& b = details.at(planted.b());
    // Being left out of the samples does not affect the triangle count: all 14 are counted while
    // 12 points are kept.
    EXPECT_EQ(b.models.at("stages/ST03/map/1").triangles, 14u);
    Samples expected;
    // Eleven points, x from -30000 to 30000 in steps of 6000, each moved by the part's origin of
    // 1000 and by 1 within the face. The first is -28999, and the twelfth point below shares that
    // x but lies 6000 further along z.
    for (int x = -30000; x <= 30000; x += 6000) expected.push_back({x + 1001, 0, 1});
    expected.push_back({-28999, 0, 6001});
    EXPECT_EQ(b.map_samples, expected);
    EXPECT_TRUE(b.terrain_attributes.empty());

    // D: the floor at |n.y| 0.95 stands on its level-33 node (X truncated
    // toward zero to -1900), not on the one without a level there nor the
    // one 71 units off; the 0.949 face adds nothing.
    const Detail& d = details.at(planted.d());
    EXPECT_EQ(d.terrain_attributes, (std::set<uint16_t>{0x10}));
    // The X of -19005 is -1900.5 in tenths; rounding down would give -1901 and miss the node.
    EXPECT_EQ(d.map_samples, (Samples{{-19005, 329, 20033}}));

    // Only identities of the map, each once.
    std::set<std::string> ids;
    // Several regions may carry one identity, so the set removes repeats before the sizes are
    // compared.
    for (const auto& [region, id] : planted.regions) ids.insert(id);
    EXPECT_EQ(details.size(), ids.size());
}

TEST(ExportUsage, RegionsSharingAnIdentityGiveOneEntryFromTheFirst) {
    // The extra region is one row taller, 16 x 9. If it won, the size would change; if it were
    // added in, the 112 opaque texels would grow.
    Planted planted;
    // A larger region under A's identity sorts after A's own.
    planted.regions.emplace(Planted::picture(0, 16, 9), planted.a());
    const auto collected = usage::collect(planted.game, planted.regions);
    ASSERT_TRUE(collected.ok()) << collected.error();
    EXPECT_EQ(collected->at(planted.a()).size, (std::array<uint16_t, 2>{16, 8}));
    EXPECT_EQ(collected->at(planted.a()).alpha.at(255), 112u);
}

TEST(ExportUsage, AreaMapFailuresEndTheCollection) {
    {
        Planted planted;
        auto& terrain = planted.game.assets.terrain;
        // Cut the last node short.
        terrain.bytes.resize(terrain.bytes.size() - 1);
        // The offset comes from the row, not from the byte count, so it still points at the node
        // that now has 15 of its 16 bytes.
        const uint64_t last = terrain.rows[0].node_offset(terrain.rows[0].count - 1);
        EXPECT_EQ(usage::collect(planted.game, planted.regions).error(),
                  morvek_assets::format("Missing asset bytes {}+16, length {}", last, terrain.bytes.size()));
    }
    {
        // A node spanning every coordinate has a width of zero.
        Planted planted;
        // Counted with both ends, -32768 to 32767 is 65536 values, which is 0 in 16 bits.
        planted.game.assets.terrain =
            morvek_test::terrain_map({{0, {morvek_test::flat_node(-32768, -32768, 32767, 32767, 0)}}});
        EXPECT_EQ(usage::collect(planted.game, planted.regions).error(), "Zero terrain span");
    }
}

TEST(ExportUsage, MissionActorsAndEveryKindOfSpawn) {
    const Planted planted;
    const auto& assets = planted.game.assets;
    const auto json = usage::mission(planted.game);
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json.begin().key(), "actors");

    size_t rows = 0;
    // Characters whose kind has no model are not listed as actors, so the expected count applies
    // the same lookup.
    for (const auto& row : assets.characters) rows += assets.character_models().contains(row.kind) ? 1 : 0;
    const auto& actors = json["actors"];
    ASSERT_EQ(actors.size(), rows);
    // Guards the search and actors[0] below: with no matching row, both would read past the end.
    ASSERT_GT(rows, 0u);
    for (const auto& actor : actors) EXPECT_NE(actor["kind"], 999);
    const auto& first = *std::find_if(assets.characters.begin(), assets.characters.end(),
                                      [&](const auto& row) { return assets.character_models().contains(row.kind); });
    EXPECT_EQ(morvek_assets::codec::compact(actors[0]),
              morvek_assets::format("{{\"kind\":{},\"model\":\"{}\",\"weapon\":{}}}", first.kind, first.name,
                                    first.parameters[0]));

    // In spawn order, one per record. Object keys are in alphabetical order, so "image" and
    // "index" come before "kind", and a missing door or pitfall model is written as null.
    const std::vector<std::string> sources = {
        R"({"kind":"fire"})",
        R"({"kind":"puff"})",
        R"({"kind":"door","models":[3,null],"rotation":-1024})",
        R"({"kind":"pitfall","models":[null,1],"rotation":512})",
        R"({"kind":"snowfall"})",
        R"({"image":9,"kind":"sprite"})",
        R"({"kind":"texture_scroll","rect":[832,256,16,32],"source":[840,300],"velocity":[-2,3]})",
        R"({"kind":"bonfire"})",
        R"({"index":200,"kind":"sound"})",
        R"({"kind":"door","models":[null,null],"rotation":0})",
    };
    const auto& environment = json["environment"];
    ASSERT_EQ(environment.size(), sources.size());
    // Entry i stands at (i, -i, 1000) and comes from record 40 + i: the first door, i = 2, gives
    // position [2,-2,1000] and record 42. The cast comes before the minus because negating a
    // size_t would wrap.
    for (size_t i = 0; i < sources.size(); ++i)
        EXPECT_EQ(morvek_assets::codec::compact(environment[i]),
                  morvek_assets::format("{{\"position\":[{},{},1000],\"record\":{},\"source\":{}}}", i,
                                        -int64_t(i), 40 + i, sources[i]));
}

}  // namespace
