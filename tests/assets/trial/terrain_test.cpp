#include "assets/trial/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "assets/trial/tables.h"
#include "assets/trial/theme.h"
#include "tests/support/trial_files.h"

namespace morvek_assets::trial {
namespace {

using namespace morvek_test;
using mission::Mission;
using random::Random;
using terrain::Terrain;

const Theme& stage_theme() { return trial_theme(); }

const Tables& stage_tables() {
    static const Tables tables = TrialFiles().tables();
    return tables;
}

// A mission of theme 0 with no ground anywhere but where the test paints.
Mission bare() {
    Mission m = Mission::create(0, mission::Objective::ReachLord, 0).value();
    for (auto& c : m.map) c = {0xFF, 0xFF};
    return m;
}

// The generator stepped by hand: seed × 1103515245 + 12345, output seed >> 16.
struct Stepper {
    uint32_t seed = 1;
    uint32_t next() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    }
    // The shade Mesh::vertex gives a new vertex at height y (after −6 → −8).
    uint8_t vertex_shade(int32_t y) {
        const uint32_t r1 = next() & 31, r2 = next() & 0x7FFF;
        return uint8_t(64 + int32_t(r1) - 8 * std::abs(y) + (r2 % 100 != 0 ? 16 : 0));
    }
};

Terrain build(const Mission& m, Random& random, const Theme& theme = stage_theme(), const Tables& tables = stage_tables()) {
    auto t = theme.build(m, tables, random);
    EXPECT_TRUE(t.ok()) << t.error();
    return t.ok() ? std::move(*t) : Terrain{};
}

// The stage of a map whose only ground is cell (10, 10), from seed 1.
struct OneCell {
    Terrain terrain;
    Random random{1};
};
OneCell one_cell(uint8_t ground, const Theme& theme = stage_theme(), const Tables& tables = stage_tables()) {
    Mission m = bare();
    m.cell(10, 10)->ground = ground;
    OneCell out;
    out.terrain = build(m, out.random, theme, tables);
    return out;
}

std::vector<uint8_t> corner_shades(const model::Face& f) {
    std::vector<uint8_t> out;
    for (const auto& c : f.corners) out.push_back(c.colour[0]);
    return out;
}

std::vector<uint16_t> corner_vertices(const model::Face& f) {
    std::vector<uint16_t> out;
    for (const auto& c : f.corners) out.push_back(c.vertex);
    return out;
}

TEST(TrialStage, AnEmptyMapIsOnlyItsCollisionAndDrawsNothing) {
    const Mission m = bare();
    Random random(1);
    const Terrain t = build(m, random);
    EXPECT_EQ(t.collision, stage_theme().collision(m).value());
    EXPECT_TRUE(t.parts.empty());
    EXPECT_TRUE(t.part_names.empty());
    EXPECT_TRUE(t.part_placements.empty());
    EXPECT_TRUE(t.ornament_parts.empty());
    EXPECT_EQ(random, Random(1));
}

TEST(TrialStage, ValidationComesFirst) {
    Mission m = bare();
    m.cell(3, 3)->ground = kTrialPlain;  // an ornament tile in the ground layer
    Random random(1);
    EXPECT_EQ(stage_theme().build(m, stage_tables(), random).error(), "A map tile is unavailable in this theme or layer");
    m = bare();
    m.placements.resize(1);
    EXPECT_EQ(stage_theme().build(m, stage_tables(), random).error(), "Invalid trial mission layout");
    EXPECT_EQ(random.calls, 0u);
}

// Cell (10, 10) is chunk (2, 2)'s reference cell, so its offsets are 0. Its
// corners all border empty cells: shade 16 without a draw, each corner's
// vertex new (two draws). The top face finds those four vertices.
TEST(TrialStage, OneGroundCellByHand) {
    const auto [t, random] = one_cell(kTrialGround);
    EXPECT_EQ(random.calls, 8u);
    ASSERT_EQ(t.parts.size(), 1u);
    EXPECT_EQ(t.part_names, std::vector<std::string>{"TRIAL_CHUNK_2_2"});
    ASSERT_EQ(t.part_placements.size(), 1u);
    EXPECT_EQ(t.part_placements[0], (stage::Placement{0, false, {21000, 0, -21000}, 0}));
    EXPECT_EQ(t.parts[0].parent, -1);
    EXPECT_EQ(t.parts[0].offset, (model::Short3{}));
    ASSERT_EQ(t.parts[0].geometry.size(), 1u);
    const model::Geometry& g = t.parts[0].geometry[0];
    // Corner i uses row i − 1 (a, b, c) of the table at (c, h, −a).
    EXPECT_EQ(g.vertices, (std::vector<model::Short3>{{1000, 0, 1000}, {1000, 0, -1000}, {-1000, 0, -1000},
                                                      {-1000, 0, 1000}}));
    ASSERT_EQ(g.faces.size(), 1u);
    const model::Face& f = g.faces[0];
    // Strip order: corners 0 and 3 are opposite, so both triangles cover it.
    EXPECT_EQ(corner_vertices(f), (std::vector<uint16_t>{3, 0, 2, 1}));
    EXPECT_EQ(corner_shades(f), (std::vector<uint8_t>{16, 16, 16, 16}));
    const texture::Image& image = stage_theme().images[0];
    EXPECT_EQ(f.texture, (model::Texture{image.page, image.clut}));
    const uint8_t u = image.uv[0], v = image.uv[1];
    const std::vector<std::array<uint8_t, 2>> uv = {
        {u, v}, {uint8_t(u + 63), v}, {u, uint8_t(v + 63)}, {uint8_t(u + 63), uint8_t(v + 63)}};
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(f.corners[k].uv, uv[k]) << k;
    EXPECT_EQ(f.mode, 0x3C);
    EXPECT_EQ(f.flags, 0x01);
    EXPECT_FALSE(f.corners[0].normal);

    // A second cell of the chunk shares two corners: they draw nothing.
    Mission m = bare();
    m.cell(10, 10)->ground = kTrialGround;
    m.cell(11, 10)->ground = kTrialGround;
    Random again(1);
    const Terrain two = build(m, again);
    EXPECT_EQ(again.calls, 12u);
    ASSERT_EQ(two.parts.size(), 1u);
    EXPECT_EQ(two.parts[0].geometry[0].vertices.size(), 6u);
    EXPECT_EQ(two.parts[0].geometry[0].faces.size(), 2u);
}

// Water draws no corner shades; its face vertices sit at 10·y + 1 tenths of
// a metre and keep the shades their creation drew.
TEST(TrialStage, WaterVerticesAndTheirDrawnShades) {
    const auto [t, random] = one_cell(kTrialWater);
    EXPECT_EQ(random.calls, 8u);
    ASSERT_EQ(t.parts.size(), 1u);
    const model::Geometry& g = t.parts[0].geometry[0];
    EXPECT_EQ(g.vertices, (std::vector<model::Short3>{{-1000, -900, 1000}, {1000, -900, 1000}, {-1000, -900, -1000},
                                                      {1000, -900, -1000}}));
    Stepper by_hand;
    std::vector<uint8_t> shades;
    for (int i = 0; i < 4; ++i) shades.push_back(by_hand.vertex_shade(-9));
    ASSERT_EQ(g.faces.size(), 1u);
    EXPECT_EQ(corner_shades(g.faces[0]), shades);
    EXPECT_EQ(random.seed, by_hand.seed);
}

TEST(TrialStage, ASlotWithoutTextureKeepsItsVerticesAndDrawsButNoFace) {
    Theme theme = stage_theme();
    theme.tiles[kTrialGround].textures[0] = -1;
    const OneCell shaded = one_cell(kTrialGround, theme);
    EXPECT_EQ(shaded.random.calls, 8u);  // four corners created by the shading
    EXPECT_TRUE(shaded.terrain.parts.empty());

    // With a face whose corners no shading made, the draws are the face's.
    Tables tables = stage_tables();
    tables.faces[0] = {{4, 0, 0, {4, 5, 6, 7}}};
    EXPECT_EQ(one_cell(kTrialGround, theme, tables).random.calls, 16u);
}

// On an all-Ground map only corners at the map's edge see an outside cell:
// 16 there; an inner corner is left to its vertex's drawn shade.
TEST(TrialStage, EdgeCornersShadeSixteen) {
    Mission m = bare();
    for (auto& c : m.map) c.ground = kTrialGround;
    Random random(1);
    const Terrain t = build(m, random);
    ASSERT_EQ(t.parts.size(), 64u);
    EXPECT_EQ(t.part_names.front(), "TRIAL_CHUNK_0_0");
    EXPECT_EQ(t.part_names.back(), "TRIAL_CHUNK_7_7");
    const model::Geometry& g = t.parts[0].geometry[0];
    ASSERT_EQ(g.faces.size(), 16u);
    // Cell (0, 0) is the chunk's first face; (2, 2), two cells in, its
    // eleventh.
    EXPECT_EQ(corner_shades(g.faces[0]), (std::vector<uint8_t>{16, 16, 16, 16}));
    for (const auto& c : g.faces[10].corners) {
        EXPECT_GE(c.colour[0], 64) << c.vertex;
        EXPECT_LE(c.colour[0], 64 + 31 + 16) << c.vertex;
    }
}

// Shading corner flags: a lamp ornament beside the cell (flag 2) draws
// (r & 15) | 0xC0, a higher neighbour (4) draws (r & 15) − 8|h| + 48.
TEST(TrialStage, CornerShadesOfShadingOrnamentsAndHigherNeighbours) {
    const struct {
        uint8_t ground, ornament;
        uint8_t low, high;  // the shade's range
    } cases[] = {
        {kTrialGround, kTrialShading, 0xC0, 0xCF},
        {kTrialLedge2, 0xFF, 48, 63},
    };
    for (const auto& c : cases) {
        Mission m = bare();
        for (int16_t z = 9; z <= 11; ++z)
            for (int16_t x = 9; x <= 11; ++x) m.cell(x, z)->ground = kTrialGround;
        *m.cell(9, 10) = {c.ground, c.ornament};
        Random random(1);
        const Terrain t = build(m, random);
        ASSERT_FALSE(t.parts.empty());
        EXPECT_EQ(t.part_names[0], "TRIAL_CHUNK_2_2");  // a lamp's part follows it
        // Cell (10, 10), the chunk's centre (x, z from -1000 to 1000 on the
        // ground): its shading corners 1 and 4 touch (9, 10) and are its
        // face's first two corners.
        const model::Geometry& g = t.parts[0].geometry[0];
        const auto centre = std::find_if(g.faces.begin(), g.faces.end(), [&](const model::Face& f) {
            return std::all_of(f.corners.begin(), f.corners.end(), [&](const model::Corner& k) {
                const auto& p = g.vertices[k.vertex];
                return std::abs(p[0]) == 1000 && p[1] == 0 && std::abs(p[2]) == 1000;
            });
        });
        ASSERT_NE(centre, g.faces.end()) << int(c.ground);
        const auto shades = corner_shades(*centre);
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_GE(shades[k], c.low) << int(c.ground) << " corner " << k;
            EXPECT_LE(shades[k], c.high) << int(c.ground) << " corner " << k;
        }
    }
}

// A ramp's side face toward a neighbour: none beside a ramp of the same kind
// and variant on an aligned side, shown beside other ground.
TEST(TrialStage, RampSideFacesAgainstNeighbours) {
    Tables tables = stage_tables();
    tables.faces[6] = {{4, 0, 0, {8, 9, 10, 11}}, {3, 1, 1, {8, 11, 3, 0}}};  // 2 m ramp: top, west side
    const struct {
        const char* what;
        uint8_t neighbour;
        size_t edge_faces;
    } cases[] = {
        {"same ramp, same variant", 6, 0},
        {"ground", kTrialGround, 1},
        {"same ramp, turned twice: both sides show", 0x80 | 6, 2},
        {"1 m ramp, same variant", kTrialRamp1, 1},
    };
    for (const auto& c : cases) {
        Mission m = bare();
        m.cell(11, 10)->ground = 6;
        m.cell(10, 10)->ground = c.neighbour;
        Random random(1);
        const Terrain t = build(m, random, stage_theme(), tables);
        ASSERT_EQ(t.parts.size(), 1u) << c.what;
        const model::Geometry& g = t.parts[0].geometry[0];
        const size_t on_edge = size_t(std::count_if(g.faces.begin(), g.faces.end(), [&](const model::Face& f) {
            return std::all_of(f.corners.begin(), f.corners.end(),
                               [&](const model::Corner& k) { return g.vertices[k.vertex][0] == 1000; });
        }));
        EXPECT_EQ(on_edge, c.edge_faces) << c.what;
    }
}

// A ledge on ground closes its edges: a side on each of the four from its
// top down to the ground, facing out as the top faces up (a missing or
// inward side draws as a hole under a renderer that culls back faces).
TEST(TrialStage, ALedgeOnGroundIsClosedOnItsFourSidesFacingOut) {
    using V = std::array<int64_t, 3>;
    const auto sub = [](V a, V b) { return V{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    const auto cross = [](V a, V b) {
        return V{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    const auto dot = [](V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    for (uint8_t tile = 1; tile <= 4; ++tile) {  // the 1 m to 4 m ledges
        Mission m = bare();
        for (int16_t z = 9; z <= 11; ++z)
            for (int16_t x = 9; x <= 11; ++x) m.cell(x, z)->ground = kTrialGround;
        m.cell(10, 10)->ground = tile;  // the chunk's centre, at x, z 0
        Random random(1);
        const Terrain t = build(m, random);
        ASSERT_EQ(t.parts.size(), 1u) << int(tile);
        const model::Geometry& g = t.parts[0].geometry[0];
        const int64_t top = 1000 * kTerrainKinds[tile].height;
        const auto at = [&](const model::Face& f, size_t k) {
            const auto& p = g.vertices[f.corners[k].vertex];
            return V{p[0], p[1], p[2]};
        };
        int64_t top_turn = 0;
        std::set<std::pair<int64_t, int64_t>> outward;  // the sides' directions
        for (const model::Face& f : g.faces) {
            int64_t low = at(f, 0)[1], high = low;
            V centre{};
            for (size_t k = 0; k < 4; ++k) {
                const V p = at(f, k);
                low = std::min(low, p[1]);
                high = std::max(high, p[1]);
                for (size_t c = 0; c < 3; ++c) centre[c] += p[c];
            }
            const V normal = cross(sub(at(f, 1), at(f, 0)), sub(at(f, 2), at(f, 0)));
            if (low == top && high == top) top_turn = dot(normal, V{0, -1, 0});
            if (low == high) continue;
            EXPECT_EQ(std::make_pair(low, high), std::make_pair(top, int64_t(0))) << int(tile);
            const V out{centre[0] / 4000, 0, centre[2] / 4000};
            EXPECT_EQ(std::abs(out[0]) + std::abs(out[2]), 1) << int(tile);
            outward.insert({out[0], out[2]});
            EXPECT_GT(dot(normal, out) * (top_turn > 0 ? 1 : -1), 0) << int(tile) << " side " << out[0] << "," << out[2];
        }
        EXPECT_NE(top_turn, 0) << int(tile) << ": no top face";
        EXPECT_EQ(outward.size(), 4u) << int(tile);
    }
}

TEST(TrialStage, OrnamentsUpToTheLimitOnTheirGround) {
    Mission m = bare();
    *m.cell(10, 10) = {kTrialLedge2, uint8_t(0x80 | kTrialPlain)};
    *m.cell(5, 3) = {kTrialPit, kTrialCover};
    *m.cell(20, 20) = {kTrialGround, kTrialShading};
    for (uint64_t limit : {0u, 2u, 3u}) {
        m.limits.ornaments = limit;
        Random random(1);
        const Terrain t = build(m, random);
        ASSERT_EQ(t.ornament_parts.size(), limit);
        const std::vector<std::pair<mission::Point, uint64_t>> all = {{{5, 3}, 0}, {{10, 10}, 2}, {{20, 20}, 4}};
        EXPECT_TRUE(std::equal(t.ornament_parts.begin(), t.ornament_parts.end(), all.begin())) << limit;
        if (limit < 3) continue;
        EXPECT_EQ(t.part_names, (std::vector<std::string>{"COVER", "TRIAL_CHUNK_2_2", "ROCK", "TRIAL_CHUNK_5_5", "LAMP"}));
        // A pit's ornament stands at 0; the ledge's 2 m up, turned twice.
        EXPECT_EQ(t.part_placements[0], (stage::Placement{0, false, {11000, 0, -7000}, 0}));
        EXPECT_EQ(t.part_placements[2], (stage::Placement{2, false, {21000, -2000, -21000}, 2048}));
        EXPECT_EQ(t.parts[2].geometry, stage_theme().models[*stage_theme().tiles[kTrialPlain].model]);
    }
}

Mission mixed() {
    Mission m = bare();
    const uint8_t grounds[] = {kTrialGround, kTrialLedge2, kTrialRamp1, 0x40 | 6, kTrialWall, kTrialPit, kTrialWater, 3};
    for (int16_t z = 0; z < 32; ++z)
        for (int16_t x = 0; x < 32; ++x) m.cell(x, z)->ground = grounds[(x * 7 + z * 3 + x * z) % 8];
    for (int16_t i = 0; i < 40; ++i) {
        mission::Cell* c = m.cell(int16_t((i * 5) % 32), int16_t((i * 11) % 32));
        if (c->ground == kTrialGround) c->ornament = i % 2 ? kTrialShading : kTrialPlain;
    }
    return m;
}

TEST(TrialStage, TheSameGeneratorStateGivesTheSameStageAndState) {
    const Mission m = mixed();
    Random first(1), second(1);
    const Terrain a = build(m, first);
    const Terrain b = build(m, second);
    EXPECT_FALSE(a.parts.empty());
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, Random(1));
    // A third build continues the sequence.
    Random third = first;
    const Terrain c = build(m, third);
    EXPECT_EQ(third.calls, 2 * first.calls);
    EXPECT_NE(third, first);
    EXPECT_NE(c, a);
}

TEST(TrialStage, MeshVertexKeysAndShades) {
    terrain::Mesh mesh;
    Random random(7);
    Stepper by_hand{7};
    EXPECT_EQ(mesh.vertex({1, -6, 2}, 1000, random), 0);
    EXPECT_EQ(mesh.vertices[0], (model::Short3{1000, -8000, 2000}));  // −6 becomes −8
    EXPECT_EQ(mesh.shades[0], by_hand.vertex_shade(-8));
    EXPECT_EQ(mesh.vertex({1, -8, 2}, 1000, random), 0);  // the same key
    EXPECT_EQ(random.calls, 2u);
    // Products wrap at 16 bits: 40 × 1000 is 40000 − 65536.
    EXPECT_EQ(mesh.vertex({40, 0, 0}, 1000, random), 1);
    EXPECT_EQ(mesh.vertices[1], (model::Short3{-25536, 0, 0}));
    EXPECT_EQ(mesh.shades[1], by_hand.vertex_shade(0));
    EXPECT_EQ(random.seed, by_hand.seed);
}

}  // namespace
}  // namespace morvek_assets::trial
