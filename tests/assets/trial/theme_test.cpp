/*
 * Checks how a trial theme is loaded from in-memory assets and how a mission's cells turn into
 * heights, validation errors and collision nodes. The tests share one loaded theme through
 * theme0(); most build a mission with walled(), open cells with set() and collect the nodes
 * through collide(). A wall yields no node, so just the opened cells show up in a result. The last
 * test skips theme and mission and calls merge on hand-made nodes.
 */
#include "assets/trial/theme.h"

#include <gtest/gtest.h>

#include "tests/support/fake_assets.h"
#include "tests/support/model_files.h"
#include "tests/support/trial_files.h"

namespace morvek_assets::trial {
namespace {

using namespace morvek_test;
using mission::Mission;
using morvek_assets::terrain::Node;

// Builds a new set on each call, so a test may resize, replace or erase entries without disturbing
// the others.
FakeAssets theme_files() {
    FakeAssets assets;
    for (const auto& [path, bytes] : TrialFiles().volume) assets.files[path] = bytes;
    return assets;
}

// Loaded on first use and kept in a static, so the reference stays valid for later tests. It is
// const: a test that needs an altered theme has to load its own from theme_files().
const Theme& theme0() {
    static const Theme theme = Theme::load(theme_files(), 0).value();
    return theme;
}

// A mission of theme 0 whose every cell is a wall but those the test sets.
Mission walled() {
    Mission m = Mission::create(0, mission::Objective::ReachLord, 0).value();
    for (auto& c : m.map) c = {kTrialWall, 0xFF};
    return m;
}

// Replaces both bytes of the cell. Leaving out the ornament therefore also clears one set earlier,
// as 0xFF stands for an empty layer. The pointer from cell() is used unchecked, so x and z must
// lie on the map.
void set(Mission& m, int16_t x, int16_t z, uint8_t ground, uint8_t ornament = 0xFF) {
    *m.cell(x, z) = {ground, ornament};
}

// A cell is 200 units wide and z is negated, so the order is low x, low z, high x, high z. Cell
// (10, 12) gives {2000, -2600, 2200, -2400}.
std::array<int16_t, 4> cell_bounds(int16_t x, int16_t z) {
    return {int16_t(200 * x), int16_t(-200 * (z + 1)), int16_t(200 * x + 200), int16_t(-200 * z)};
}

// Every node of every layer, with the layer's level.
std::vector<std::pair<int16_t, Node>> layered(const morvek_assets::terrain::AreaMap& map) {
    std::vector<std::pair<int16_t, Node>> out;
    // The level stored in a row is 2 more than the layer's height, so 2 is taken off here: a
    // stored 3002 comes out as 3000.
    for (const auto& row : map.rows)
        for (uint32_t n = 0; n < row.count; ++n) out.emplace_back(int16_t(row.level - 2), map.node(row.node_offset(n)).value());
    return out;
}

// A refused mission is recorded as a test failure and gives an empty list, so the map is not read
// when there is none. Callers check the size before they index.
std::vector<std::pair<int16_t, Node>> collide(const Mission& m) {
    const auto map = theme0().collision(m);
    EXPECT_TRUE(map.ok()) << map.error();
    return map.ok() ? layered(*map) : std::vector<std::pair<int16_t, Node>>{};
}

TEST(TrialTheme, Loads) {
    const Theme& theme = theme0();
    const auto records = trial_tiles();
    // This has to stop the test on a mismatch, because the lines below index the tiles directly.
    ASSERT_EQ(theme.tiles.size(), records.size());
    EXPECT_EQ(theme.images.size(), kTrialImages);
    EXPECT_EQ(theme.models.size(), 5u);
    EXPECT_EQ(theme.tiles[kTrialGround].name, "Ground");
    EXPECT_EQ(theme.tiles[kTrialWater].name, "Water");
    EXPECT_EQ(theme.tiles[kTrialRamp1].name, "1 m ramp");
    EXPECT_FALSE(theme.tiles[kTrialGround].model);
    EXPECT_EQ(theme.tiles[kTrialGround].textures[0], 0);
    EXPECT_EQ(theme.tiles[kTrialGround].textures[1], 1);
    // -1 marks a face without a texture; other values index the theme's images.
    EXPECT_EQ(theme.tiles[kTrialGround].textures[2], -1);
    EXPECT_EQ(theme.tiles[kTrialCover].name, "COVER");
    // A tile's model is an optional index into theme.models. Plain ground has none, which differs
    // from index 0.
    EXPECT_EQ(theme.tiles[kTrialCover].model, 1u);
    EXPECT_EQ(theme.tiles[kTrialLedge4Ornament].model, 4u);
    EXPECT_EQ(theme.tiles[kTrialShading].flags, records[kTrialShading].word);
    EXPECT_EQ(theme.tiles[kTrialShading].textures[0], -1);
    EXPECT_EQ(theme.models[0], model::tmd_model(tmd({strip_geometry(2)})).value());
    EXPECT_EQ(theme.vram.images, theme.images);
}

TEST(TrialTheme, LoadMessages) {
    EXPECT_EQ(Theme::load(theme_files(), 12).error(), "Unknown trial theme");
    struct Case {
        const char* what;
        void (*edit)(FakeAssets&);
        std::string error;
    };
    // A tile record takes 24 bytes and a theme holds at most 64 of them. 25 bytes is no whole
    // number of records, 1,560 bytes is 65 records and one too many, and 1,536 bytes is exactly 64
    // and passes.
    const Case cases[] = {
        {"25 bytes", [](FakeAssets& a) { a.files["TRIAL/THEME/THEME0.LND"].resize(25); },
         "Invalid trial tile definitions"},
        {"1,560 bytes", [](FakeAssets& a) { a.files["TRIAL/THEME/THEME0.LND"].resize(1560); },
         "Invalid trial tile definitions"},
        {"1,536 bytes",
         [](FakeAssets& a) {
             // The kind sits above the low four bits: 0x10 is kind 1, the lowest one accepted,
             // while 0x00B0 in a later case is kind 11 and refused.
             std::vector<TrialTileRecord> tiles(64, TrialTileRecord{0x10});
             a.files["TRIAL/THEME/THEME0.LND"] = lnd(tiles);
         },
         "accepted"},
        {"kind 0", [](FakeAssets& a) { a.files["TRIAL/THEME/THEME0.LND"] = lnd({{0x0000}}); },
         "Invalid trial terrain kind"},
        {"kind 11", [](FakeAssets& a) { a.files["TRIAL/THEME/THEME0.LND"] = lnd({{0x10}, {0x00B0}}); },
         "Invalid trial terrain kind"},
        {"texture -2",
         [](FakeAssets& a) {
             TrialTileRecord t{0x10};
             // -1 is allowed as "no texture", so -2 is the first value refused at the lower end.
             t.textures[9] = -2;
             a.files["TRIAL/THEME/THEME0.LND"] = lnd({t});
         },
         "Trial face texture outside theme"},
        {"texture = image count",
         [](FakeAssets& a) {
             TrialTileRecord t{0x10};
             // Indices run from 0 to kTrialImages - 1, so the count itself is the first value
             // refused at the upper end.
             t.textures[3] = int16_t(kTrialImages);
             a.files["TRIAL/THEME/THEME0.LND"] = lnd({t});
         },
         "Trial face texture outside theme"},
        {"missing model", [](FakeAssets& a) { a.files.erase("TRIAL/THEME/LAMP.TMD"); },
         "Missing AFS asset K:/WORK/CDIMAGE/TRIAL/THEME/LAMP.TMD"},
        {"missing pack", [](FakeAssets& a) { a.files.erase("TRIAL/THEME/THEME0.TPD"); },
         "Missing AFS asset K:/WORK/CDIMAGE/TRIAL/THEME/THEME0.TPD"},
    };
    for (const auto& c : cases) {
        FakeAssets assets = theme_files();
        c.edit(assets);
        const auto r = Theme::load(assets, 0);
        // Success is spelled as "accepted" so that one comparison serves both outcomes, and an
        // unexpected success shows up as a readable mismatch.
        EXPECT_EQ(r.ok() ? "accepted" : r.error(), c.error) << c.what;
    }
    FakeAssets empty = theme_files();
    // An empty definition list is valid: zero is a whole number of records. The images come from
    // the pack and are still loaded.
    empty.files["TRIAL/THEME/THEME0.LND"] = {};
    const auto none = Theme::load(empty, 0);
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_TRUE(none->tiles.empty());
    EXPECT_EQ(none->images.size(), kTrialImages);
}

TEST(TrialTheme, HeightsAndValidation) {
    const Theme& theme = theme0();
    Mission m = walled();
    set(m, 3, 3, kTrialLedge2, kTrialLedge4Ornament);
    set(m, 4, 3, kTrialPit, kTrialPlain);
    set(m, 5, 3, kTrialGround, kTrialLedge4Ornament);
    // Cells off the map, here x = 32 and z = -1, read as -99, the same height as a wall.
    EXPECT_EQ(theme.height(m, 32, 0, true), -99);
    EXPECT_EQ(theme.height(m, 0, -1, false), -99);
    // Heights are negative upwards, and the last argument says whether the ornament counts. Ledge
    // and ornament add up: -2 - 4 = -6 with it, -2 without.
    EXPECT_EQ(theme.height(m, 3, 3, true), -6);
    EXPECT_EQ(theme.height(m, 3, 3, false), -2);
    EXPECT_EQ(theme.height(m, 4, 3, true), 99);
    EXPECT_EQ(theme.height(m, 0, 0, true), -99);  // a wall
    set(m, 6, 3, 0xFF);
    // Empty ground, 0xFF, has height 0 and does not count as a wall.
    EXPECT_EQ(theme.height(m, 6, 3, true), 0);
    set(m, 7, 3, kTrialRamp1 | 0xC0);  // a variant turn
    // Bits 6 and 7 hold the turn and must be masked off before the tile is looked up; the ramp
    // keeps its height of -1 in this turn.
    EXPECT_EQ(theme.height(m, 7, 3, true), -1);
    EXPECT_TRUE(theme.validate(m).ok());

    const std::string unavailable = "A map tile is unavailable in this theme or layer";
    // The first two pairs put a tile on the layer it does not belong to. Ground 63 is refused
    // although 0xFF, whose low six bits are also 63, was accepted above, so the empty value has to
    // be recognised from the whole byte before the turn bits are masked.
    const std::pair<uint8_t, uint8_t> wrong[] = {{kTrialPlain, 0xFF}, {kTrialGround, kTrialGround}, {63, 0xFF},
                                                 {kTrialGround, 15}};
    for (auto [ground, ornament] : wrong) {
        // A fresh copy per pair, so that one bad cell cannot cause the error expected for the
        // next.
        Mission bad = m;
        set(bad, 9, 9, ground, ornament);
        EXPECT_EQ(theme.validate(bad).error(), unavailable) << int(ground) << " " << int(ornament);
    }
    // Carries two faults at once, a bad placement and a bad tile, so the message shows which check
    // comes first.
    Mission invalid = m;
    invalid.placements[0].kind = 3;
    set(invalid, 9, 9, kTrialPlain);
    EXPECT_EQ(theme.validate(invalid).error(), "Invalid trial mission layout");  // the mission's rules first
    EXPECT_EQ(theme.collision(invalid).error(), "Invalid trial mission layout");
}

TEST(TrialTheme, CellNodes) {
    struct Expected {
        // The level is the layer that lists the node and may differ from y: water is on level 0
        // with y 10, and a ramp stays on level 0 even when its y is -100.
        int16_t level;
        // One height step is 100 units; y is the height at one end of the cell and dy the change
        // towards the other. The 1 m ramp has y 0 and dy -100. Ground bit 7 swaps the ends, giving
        // -100 and 100, while bit 6 leaves both and changes the attributes from 0xA001 to 0x6001.
        int16_t y, dy;
        uint16_t attributes, division;
    };
    struct Case {
        const char* what;
        uint8_t ground, ornament;
        std::vector<Expected> nodes;
    };
    // Heights add up before scaling: the ledge with the 4 m ornament gives -(2 + 4) * 100 = -600.
    // A pit has its floor at 3000; a cover adds a second node at 0, while a plain ornament leaves
    // no node at all.
    const Case cases[] = {
        {"pit + cover", kTrialPit, kTrialCover, {{0, 0, 0, 0x3001, 0xFFFF}, {3000, 3000, 0, 0x2200, 0xFFFF}}},
        {"pit + plain", kTrialPit, kTrialPlain, {}},
        {"pit", kTrialPit, 0xFF, {{3000, 3000, 0, 0x2200, 0xFFFF}}},
        {"water", kTrialWater, 0xFF, {{0, 10, 0, 0x2004, 0xFFFF}}},
        {"ledge", kTrialLedge2, 0xFF, {{-200, -200, 0, 0x2001, 0xFFFF}}},
        {"ledge + 4 m", kTrialLedge2, kTrialLedge4Ornament, {{-600, -600, 0, 0x2001, 0xFFFF}}},
        {"ramp", kTrialRamp1, 0xFF, {{0, 0, -100, 0xA001, 0xFFFF}}},
        {"ramp bit 7", uint8_t(kTrialRamp1 | 0x80), 0xFF, {{0, -100, 100, 0xA001, 0xFFFF}}},
        {"ramp bit 6", uint8_t(kTrialRamp1 | 0x40), 0xFF, {{0, 0, -100, 0x6001, 0xFFFF}}},
        {"2 m ramp turned", uint8_t((kTrialRamp1 + 1) | 0xC0), 0xFF, {{0, -200, 200, 0x6001, 0xFFFF}}},
        {"ground + shading", kTrialGround, kTrialShading, {{0, 0, 0, 0x2001, 0xFFFF}}},
        // Walls all round stand higher: the block fills the cell.
        {"block walled in", kTrialGround, kTrialBlock, {{-400, -400, 0, 0x2001, 0xFFFF}}},
        {"wall", kTrialWall, kTrialPlain, {}},
    };
    for (const auto& c : cases) {
        Mission m = walled();
        set(m, 10, 12, c.ground, c.ornament);
        const auto got = collide(m);
        ASSERT_EQ(got.size(), c.nodes.size()) << c.what;
        // Nodes are compared by position, so their order counts too: the cover on level 0 must
        // come before the pit floor on 3000.
        for (size_t i = 0; i < got.size(); ++i) {
            const auto& [level, n] = got[i];
            const Expected& e = c.nodes[i];
            EXPECT_EQ(level, e.level) << c.what;
            EXPECT_EQ(n.y, e.y) << c.what;
            EXPECT_EQ(n.dy, e.dy) << c.what;
            EXPECT_EQ(n.attributes, e.attributes) << c.what;
            EXPECT_EQ(n.division, e.division) << c.what;
            EXPECT_EQ(n.bounds, cell_bounds(10, 12)) << c.what;
        }
    }
}

TEST(TrialTheme, BlockAtTheCentre) {
    // Plain ground everywhere: no neighbour stands higher.
    Mission m = walled();
    for (auto& c : m.map) c = {kTrialGround, 0xFF};
    set(m, 16, 16, kTrialGround, kTrialBlock);
    const auto got = collide(m);
    std::vector<std::pair<int16_t, Node>> at_block;
    // The part cells of a block keep the bounds of their own cell, while whole ground cells around
    // them merge into larger nodes. Comparing bounds thus picks out just this cell's nodes.
    for (const auto& g : got)
        if (g.second.bounds == cell_bounds(16, 16)) at_block.push_back(g);
    ASSERT_EQ(at_block.size(), 2u);
    // The mask covers the cell as a 4 by 4 grid, one hex digit per row. 0x0660 is the middle four
    // squares, the block's top; 0xF99F is its complement, the ground around it, so together they
    // cover the cell once.
    EXPECT_EQ(at_block[0].second.division, 0x0660);  // layer -4 first
    EXPECT_EQ(at_block[0].second.y, -400);
    EXPECT_EQ(at_block[0].second.attributes, 0x2001);
    EXPECT_EQ(at_block[0].first, -400);
    EXPECT_EQ(at_block[1].second.division, 0xF99F);
    EXPECT_EQ(at_block[1].second.y, 0);

    // A neighbouring block on ground no higher is skipped; a higher
    // neighbour (the north one) adds its side.
    set(m, 17, 16, kTrialGround, kTrialBlock);
    set(m, 16, 15, kTrialLedge2);
    const auto again = collide(m);
    bool found = false;
    for (const auto& [level, n] : again)
        if (n.bounds == cell_bounds(16, 16) && n.y == -400) {
            // 0x0660 | 0xF000 is 0xF660: the row of squares along the north edge joins the middle
            // four. The block to the east adds nothing.
            EXPECT_EQ(n.division, 0x0660 | 0xF000);
            found = true;
        }
    // Without this flag the test would pass when no node matched at all.
    EXPECT_TRUE(found);
}

TEST(TrialTheme, MergesAndLayers) {
    Mission m = walled();
    set(m, 3, 5, kTrialGround);
    set(m, 4, 5, kTrialGround);
    set(m, 8, 5, kTrialGround, kTrialCover);
    set(m, 9, 5, kTrialGround, kTrialCover);
    const auto got = collide(m);
    // One node twice as wide, and the covers' ground nodes merged while
    // their cover nodes (0x3001) never are.
    std::vector<Node> ground, covers;
    for (const auto& [level, n] : got) (n.attributes == 0x3001 ? covers : ground).push_back(n);
    ASSERT_EQ(ground.size(), 2u);
    // Cells 3 and 4 of row 5 become one node: x from 3 * 200 = 600 to 5 * 200 = 1000, z from -1200
    // to -1000.
    EXPECT_EQ(ground[0].bounds, (std::array<int16_t, 4>{600, -1200, 1000, -1000}));
    EXPECT_EQ(ground[1].bounds, (std::array<int16_t, 4>{1600, -1200, 2000, -1000}));
    EXPECT_EQ(covers.size(), 2u);

    Mission walls = walled();
    const auto map = theme0().collision(walls).value();
    ASSERT_EQ(map.rows.size(), 10u);
    // Even a map of walls lists its ten layers, each with no nodes: every 100 units from -800 to
    // 0, then the pit floor at 3000.
    const int16_t levels[] = {-800, -700, -600, -500, -400, -300, -200, -100, 0, 3000};
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(map.rows[i].count, 0u);
        EXPECT_EQ(map.rows[i].level - 2, levels[i]);
    }
}

Node flat(int16_t x, int16_t z) {
    return Node{0, 0, cell_bounds(x, z), 0x2001, 0xFFFF};
}

TEST(TrialTheme, MergePasses) {
    // A 2 × 2 block in list order (row 1 first, as the map lists rows from
    // the north): any size joins each row, then the rows.
    std::vector<Node> square = {flat(0, 1), flat(1, 1), flat(0, 0), flat(1, 0)};
    // Merging works in place. The first node grows, and the absorbed ones stay in the vector with
    // division 0, so its size does not change and a reader has to skip them.
    morvek_assets::terrain::merge(square, false);
    EXPECT_EQ(square[0].bounds, (std::array<int16_t, 4>{0, -400, 400, 0}));
    EXPECT_EQ(square[0].division, 0xFFFF);
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(square[i].division, 0) << i;

    // Same size: pass 0 finds no row pair, so a column stays unmerged.
    std::vector<Node> column = {flat(0, 2), flat(0, 1), flat(0, 0)};
    const auto before = column;
    morvek_assets::terrain::merge(column, true);
    EXPECT_EQ(column, before);
    // ... while any size joins it whole.
    morvek_assets::terrain::merge(column, false);
    EXPECT_EQ(column[0].bounds, (std::array<int16_t, 4>{0, -600, 200, 0}));

    // Same size joins pairs along a row, then pairs of equal pairs below.
    std::vector<Node> wide = {flat(0, 1), flat(1, 1), flat(0, 0), flat(1, 0)};
    morvek_assets::terrain::merge(wide, true);
    // Each row first becomes a node of 400 by 200; the two are then equal in size and join into
    // one of 400 by 400.
    EXPECT_EQ(wide[0].bounds, (std::array<int16_t, 4>{0, -400, 400, 0}));

    // Slopes, part cells, covers and other heights stay apart.
    std::vector<Node> apart = {flat(0, 0), flat(1, 0), flat(2, 0), flat(3, 0)};
    // Each change breaks the match with both neighbours, so the untouched first node also finds no
    // partner.
    apart[1].dy = 5;
    apart[2].attributes = 0x3001;
    apart[3].y = -100;
    const auto kept = apart;
    morvek_assets::terrain::merge(apart, false);
    EXPECT_EQ(apart, kept);
}

}  // namespace
}  // namespace morvek_assets::trial
