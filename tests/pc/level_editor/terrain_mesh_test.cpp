// The sculpted floor of an edited campaign surface: faces kept or cut by the
// Part's tests, pieces moved or dropped as holes, side walls on the edges
// that moved, the unlit run kept last, the local-range and vertex budgets,
// a hand-worked floor, and a raised block drawn through the renderer.
#include "pc/level_editor/campaign/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/math/math.h"
#include "pc/renderer/renderer.h"
#include "pc/visuals/mesh/stage.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"

namespace morvek_pc::level_editor::campaign::mesh {
namespace {

using morvek_assets::model::Corner;
using morvek_assets::model::Face;
using morvek_assets::model::Geometry;
using morvek_assets::model::Part;
using morvek_assets::model::Short3;
using morvek_assets::terrain::Node;

template <class T>
std::string text_of(const morvek_assets::Result<T>& r) {
    return r.ok() ? "ok" : r.error();
}
std::string text_of(const morvek_assets::Status& s) { return s.ok() ? "ok" : s.error(); }

// A floor quad drawn without light calculation, in strip order a, b, c, d,
// uv over 10 … 70 and 20 … 90.
Face floor_quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint8_t flags = 1) {
    Face f;
    f.mode = 0x2C;
    f.flags = flags;
    f.texture = morvek_assets::model::Texture{morvek_test::kCheckerPage, 0};
    const std::array<std::array<uint8_t, 2>, 4> uv{{{10, 20}, {70, 20}, {10, 90}, {70, 90}}};
    const uint16_t v[4] = {a, b, c, d};
    for (size_t i = 0; i < 4; ++i) {
        Corner corner;
        corner.vertex = v[i];
        corner.uv = uv[i];
        corner.colour = {128, 128, 128};
        f.corners.push_back(corner);
    }
    return f;
}

// A grid of `columns` × `rows` floor quads of `size` units from (x, z), at
// height y, in one geometry of a part at `offset` (in tens of units).
Part floor_grid(int columns, int rows, int size, int x, int z, int y, Short3 offset = {}) {
    Part part;
    part.offset = offset;
    Geometry g;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            g.vertices.push_back({int16_t(x + c * size - 10 * offset[0]), int16_t(y - 10 * offset[1]),
                                  int16_t(z + r * size - 10 * offset[2])});
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const auto a = uint16_t(r * (columns + 1) + c);
            g.faces.push_back(floor_quad(a, uint16_t(a + 1), uint16_t(a + columns + 1), uint16_t(a + columns + 2)));
        }
    part.geometry.push_back(std::move(g));
    return part;
}

Node surface(int16_t x0, int16_t z0, int16_t x1, int16_t z1, int16_t y = 0) {
    return Node{y, 0, {x0, z0, x1, z1}, 0, 0xFFFF};
}
Node raised(Node n, int16_t by) {
    n.y = int16_t(n.y - by);
    return n;
}

struct Point3 {
    float x, y, z;
};
Point3 world(const Part& part, const Geometry& g, const Corner& c) {
    const auto& v = g.vertices[c.vertex];
    return {float(v[0] + 10 * part.offset[0]), float(v[1] + 10 * part.offset[1]), float(v[2] + 10 * part.offset[2])};
}

// The heights of the floor faces over (x, z), lowest first: a face's
// triangles by corner index, walls (no horizontal area) left out.
std::vector<float> floor_at(const std::vector<Part>& parts, float x, float z) {
    std::vector<float> out;
    for (const Part& part : parts)
        for (const Geometry& g : part.geometry)
            for (const Face& f : g.faces) {
                std::vector<std::array<size_t, 3>> tris = {{0, 1, 2}};
                if (f.corners.size() == 4) tris.push_back({1, 3, 2});
                for (const auto& t : tris) {
                    const Point3 a = world(part, g, f.corners[t[0]]), b = world(part, g, f.corners[t[1]]),
                                 c = world(part, g, f.corners[t[2]]);
                    const float d = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
                    if (std::fabs(d) < 1.0f) continue;
                    const float s = ((x - a.x) * (c.z - a.z) - (c.x - a.x) * (z - a.z)) / d;
                    const float u = ((b.x - a.x) * (z - a.z) - (x - a.x) * (b.z - a.z)) / d;
                    if (s < 0 || u < 0 || s + u > 1) continue;
                    out.push_back(a.y + s * (b.y - a.y) + u * (c.y - a.y));
                }
            }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end(), [](float p, float q) { return std::fabs(p - q) < 0.5f; }), out.end());
    return out;
}

size_t walls(const std::vector<Part>& parts) {
    size_t n = 0;
    for (const Part& part : parts)
        for (const Geometry& g : part.geometry)
            for (const Face& f : g.faces) n += f.double_sided;
    return n;
}

TEST(TerrainSculpt, NothingTheFloorShowsChanged) {
    std::vector<Part> parts = {floor_grid(2, 2, 100, 0, 0, 0)};
    const std::vector<Part> before = parts;
    Node original = surface(0, 0, 19, 19);
    Node node = original;
    node.attributes = 0x3FFF;
    EXPECT_EQ(text_of(sculpt(parts, original, node, false)), "ok");
    EXPECT_EQ(sculpt(parts, original, node, false).value(), 0u);
    EXPECT_EQ(parts, before);
}

TEST(TerrainSculpt, ASurfaceWithoutAreaFailsOnlyWithoutTheFarEdgeAllowance) {
    std::vector<Part> parts = {floor_grid(2, 2, 100, 0, 0, 0)};
    const Node line = surface(5, 0, 5, 9);  // x1 = x0
    EXPECT_EQ(text_of(sculpt(parts, line, raised(line, 50), true)), "Terrain surface has no area");
    EXPECT_EQ(text_of(sculpt(parts, surface(5, 9, 6, 0), raised(surface(5, 9, 6, 0), 50), false)),
              "Terrain surface has no area");
    // The first game's footprint reaches 10 units past x1: 50 to 60.
    const auto found = sculpt(parts, line, raised(line, 50), false);
    ASSERT_EQ(text_of(found), "ok");
    EXPECT_EQ(*found, 2u);  // the quad over 0 … 100 reaches into it
    EXPECT_EQ(floor_at(parts, 55, 50), (std::vector<float>{-500}));
    EXPECT_EQ(floor_at(parts, 45, 50), (std::vector<float>{0}));
}

TEST(TerrainSculpt, SubCellsAreVisitedOnlyWhenADivisionBitIsClear) {
    // 4 × 4 quads of 100 units exactly over the first-game footprint 0 … 400.
    const Node original = surface(0, 0, 39, 39);
    std::vector<Part> whole = {floor_grid(4, 4, 100, 0, 0, 0)};
    EXPECT_EQ(sculpt(whole, original, raised(original, 50), false).value(), 32u);
    // One rectangle: only the 16 outer edges get walls, two triangles each.
    EXPECT_EQ(walls(whole), 32u);
    EXPECT_EQ(whole[0].geometry[0].faces.size(), 32u + 32u);
    EXPECT_EQ(whole[0].geometry[0].vertices.size(), 25u + 96u + 96u);
    EXPECT_EQ(floor_at(whole, 150, 150), (std::vector<float>{-500}));

    // Bit 5 (column 1, row 1) cut: every sub-cell visited, its floor gone.
    std::vector<Part> cut = {floor_grid(4, 4, 100, 0, 0, 0)};
    Node node = raised(original, 50);
    node.division = uint16_t(0xFFFF & ~(1u << 5));
    EXPECT_EQ(sculpt(cut, original, node, false).value(), 32u);  // the hole's triangles counted too
    EXPECT_TRUE(floor_at(cut, 150, 150).empty());
    for (const auto& [x, z] : {std::pair{50.0f, 50.0f}, {250.0f, 150.0f}, {150.0f, 250.0f}, {350.0f, 350.0f}})
        EXPECT_EQ(floor_at(cut, x, z), (std::vector<float>{-500})) << x << ", " << z;
    // Each of the 15 solid sub-cells is its own pass: four walls around it.
    EXPECT_EQ(walls(cut), 15u * 4u * 2u);
}

TEST(TerrainSculpt, AFloorAcrossTheEdgeIsSplitAndWalledAlongIt) {
    // One quad from x −200 to 200 over a footprint starting at x 0.
    std::vector<Part> parts = {floor_grid(1, 1, 400, -200, 100, 0)};
    const Node original = surface(0, 0, 39, 59);
    EXPECT_EQ(sculpt(parts, original, raised(original, 50), false).value(), 2u);
    EXPECT_EQ(floor_at(parts, -100, 200), (std::vector<float>{0}));
    EXPECT_EQ(floor_at(parts, 100, 200), (std::vector<float>{-500}));
    // Walls along x = 0 from the old height to the new, their texture over
    // the template's u 10 … 70 and v 20 … 90.
    const Geometry& g = parts[0].geometry[0];
    std::set<std::pair<float, float>> heights_at_edge;
    size_t edge_walls = 0;
    for (const Face& f : g.faces) {
        if (!f.double_sided) continue;
        EXPECT_EQ(f.mode, 0x24);
        EXPECT_EQ(f.corners.size(), 3u);
        bool on_edge = true;
        for (const Corner& c : f.corners) {
            const Point3 p = world(parts[0], g, c);
            on_edge = on_edge && p.x == 0.0f;
            EXPECT_TRUE(c.uv[0] == 10 || c.uv[0] == 70) << int(c.uv[0]);
            EXPECT_TRUE(c.uv[1] == 20 || c.uv[1] == 90) << int(c.uv[1]);
            EXPECT_TRUE(p.y == 0.0f || p.y == -500.0f) << p.y;
        }
        edge_walls += on_edge;
    }
    // The cut line is one edge of each of the quad's two triangles.
    EXPECT_EQ(edge_walls, 4u);
}

TEST(TerrainSculpt, FacesFarFromTheOriginalHeightAreLeftAlone) {
    const Node original = surface(0, 0, 39, 39);
    for (const auto& [y, expected] : {std::pair{151, 0u}, std::pair{150, 2u}, std::pair{-151, 0u}, std::pair{-150, 2u}}) {
        std::vector<Part> parts = {floor_grid(1, 1, 400, 0, 0, y)};
        const std::vector<Part> before = parts;
        EXPECT_EQ(sculpt(parts, original, raised(original, 50), false).value(), expected) << y;
        if (expected == 0) { EXPECT_EQ(parts, before) << y; }
    }
}

TEST(TerrainSculpt, TheUnlitRunComesBackAfterEveryNewFace) {
    std::vector<Part> parts = {floor_grid(2, 1, 200, 0, 0, 0)};
    Geometry& g = parts[0].geometry[0];
    // Floor, an unlit face, then floor again: the run from the unlit face on
    // is never sculpted and ends the list in its order.
    Face unlit = g.faces[1];
    unlit.flags = 0;
    const Face later = g.faces[0];
    g.faces = {g.faces[0], unlit, later};
    const Node original = surface(0, 0, 39, 19);
    EXPECT_EQ(sculpt(parts, original, raised(original, 50), false).value(), 2u);
    ASSERT_GE(g.faces.size(), 4u);
    EXPECT_EQ(g.faces[g.faces.size() - 2], unlit);
    EXPECT_EQ(g.faces.back(), later);
}

TEST(TerrainSculpt, TheChunksBudgetsAndAnInvalidFace) {
    const Node original = surface(0, 0, 39, 39);
    // Vertices at world height 0 are 32,000 units below a part at y −32,000:
    // lowering the surface by 800 leaves the 16-bit range.
    std::vector<Part> edge = {floor_grid(1, 1, 400, 0, 0, 0, {0, -3200, 0})};
    EXPECT_EQ(text_of(sculpt(edge, original, raised(original, -76), false)), "ok");
    std::vector<Part> past = {floor_grid(1, 1, 400, 0, 0, 0, {0, -3200, 0})};
    EXPECT_EQ(text_of(sculpt(past, original, raised(original, -80), false)),
              "Terrain edit exceeds this chunk's local coordinate range");

    std::vector<Part> full = {floor_grid(1, 1, 400, 0, 0, 0)};
    full[0].geometry[0].vertices.resize(65530);
    EXPECT_EQ(text_of(sculpt(full, original, raised(original, 50), false)),
              "Terrain edit produces too many vertices in one chunk");

    std::vector<Part> broken = {floor_grid(1, 1, 400, 0, 0, 0)};
    broken[0].geometry[0].faces[0].corners[3].vertex = 4;  // the list holds 4
    EXPECT_EQ(text_of(sculpt(broken, original, raised(original, 50), false)), "Invalid terrain model face");
}

TEST(TerrainAppend, FansSkipsFlatTrianglesAndKeepsItsBudgets) {
    Face templ = floor_quad(0, 1, 2, 3);
    templ.translucent = true;
    auto at = [](float x, float y, float z, float u = 0) { return Vertex{u, 300.0f, x, y, z, -4.0f, 255.6f, 127.5f}; };
    Geometry g;
    // A square with a repeated corner: the fan's degenerate triangle is skipped.
    ASSERT_EQ(text_of(append(g, templ, {at(0, 0, 0, 12.5f), at(100, 0, 0), at(100, 0, 0), at(100, 0, 100), at(0, 0, 100)},
                             {0, 0, 0})),
              "ok");
    ASSERT_EQ(g.faces.size(), 2u);
    EXPECT_EQ(g.vertices.size(), 6u);
    EXPECT_EQ(g.vertices[0], (Short3{0, 0, 0}));
    EXPECT_EQ(g.vertices[1], (Short3{100, 0, 0}));
    EXPECT_EQ(g.vertices[2], (Short3{100, 0, 100}));
    const Face& f = g.faces[0];
    EXPECT_EQ(f.mode, 0x24);
    EXPECT_EQ(f.flags, templ.flags);
    EXPECT_EQ(f.texture, templ.texture);
    EXPECT_TRUE(f.translucent);
    EXPECT_FALSE(f.corners[0].normal);
    EXPECT_EQ(f.corners[0].uv, (std::array<uint8_t, 2>{13, 255}));
    EXPECT_EQ(f.corners[0].colour, (std::array<uint8_t, 3>{0, 255, 128}));
    // Local coordinates: rounded halves away from zero, within 16 bits.
    Geometry local;
    ASSERT_EQ(text_of(append(local, templ, {at(-32767.5f, 0, 0), at(32766.5f, 0, 0), at(0, 0, 1000)}, {0, 0, 0})), "ok");
    EXPECT_EQ(local.vertices[0][0], -32768);
    EXPECT_EQ(local.vertices[1][0], 32767);
    EXPECT_EQ(text_of(append(local, templ, {at(32768.0f, 0, 0), at(0, 0, 0), at(0, 0, 1000)}, {0, 0, 0})),
              "Terrain edit exceeds this chunk's local coordinate range");
    EXPECT_EQ(text_of(append(local, templ, {at(42767.0f, 0, 0), at(10000, 0, 0), at(10000, 0, 1000)}, {10000, 0, 0})), "ok");
    // The 65,537th vertex: what the failed triangle appended stays.
    Geometry full;
    full.vertices.resize(65535);
    EXPECT_EQ(text_of(append(full, templ, {at(0, 0, 0), at(100, 0, 0), at(0, 0, 100)}, {0, 0, 0})),
              "Terrain edit produces too many vertices in one chunk");
    EXPECT_EQ(full.vertices.size(), 65536u);
    EXPECT_TRUE(full.faces.empty());
}

TEST(TerrainSculpt, ATwoCellFloorRaisedWorkedByHand) {
    // Vertices 0-2 along z 0 at x 0, 200, 400; 3-5 along z 200. The surface
    // covers the right cell only: 200 … 390 + 10.
    std::vector<Part> parts = {floor_grid(2, 1, 200, 0, 0, 0)};
    const Face left = parts[0].geometry[0].faces[0], right = parts[0].geometry[0].faces[1];
    const Node original = surface(20, 0, 39, 19);
    const auto found = sculpt(parts, original, raised(original, 50), false);
    ASSERT_EQ(text_of(found), "ok");
    EXPECT_EQ(*found, 2u);
    const Geometry& g = parts[0].geometry[0];
    const std::vector<Short3> expected_vertices = {
        {0, 0, 0}, {200, 0, 0}, {400, 0, 0}, {0, 0, 200}, {200, 0, 200}, {400, 0, 200},
        // The right cell's triangles (1, 2, 4) and (2, 5, 4), 500 up.
        {200, -500, 0}, {400, -500, 0}, {200, -500, 200}, {400, -500, 0}, {400, -500, 200}, {200, -500, 200},
        // Walls in key order: x 200 (from z 200 to 0), z 0, z 200 (from x
        // 400 to 200), x 400; the shared diagonal has none.
        {200, 0, 200}, {200, 0, 0}, {200, -500, 0}, {200, 0, 200}, {200, -500, 0}, {200, -500, 200},
        {200, 0, 0}, {400, 0, 0}, {400, -500, 0}, {200, 0, 0}, {400, -500, 0}, {200, -500, 0},
        {400, 0, 200}, {200, 0, 200}, {200, -500, 200}, {400, 0, 200}, {200, -500, 200}, {400, -500, 200},
        {400, 0, 0}, {400, 0, 200}, {400, -500, 200}, {400, 0, 0}, {400, -500, 200}, {400, -500, 0},
    };
    EXPECT_EQ(g.vertices, expected_vertices);
    ASSERT_EQ(g.faces.size(), 11u);
    EXPECT_EQ(g.faces[0], left);
    using UV = std::array<uint8_t, 2>;
    const std::vector<std::vector<UV>> expected_uv = {
        {{10, 20}, {70, 20}, {10, 90}, {70, 90}},
        {{10, 20}, {70, 20}, {10, 90}},
        {{70, 20}, {70, 90}, {10, 90}},
    };
    for (size_t i = 0; i < 11; ++i) {
        const Face& f = g.faces[i];
        std::vector<UV> uv;
        for (const Corner& c : f.corners) uv.push_back(c.uv);
        if (i < 3) { EXPECT_EQ(uv, expected_uv[i]) << i; }
        if (i == 0) continue;
        // New faces: three fresh corners each, in vertex order.
        ASSERT_EQ(f.corners.size(), 3u);
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(f.corners[k].vertex, 6 + 3 * (i - 1) + k);
        EXPECT_EQ(f.mode, 0x24);
        EXPECT_EQ(f.texture, right.texture);
        EXPECT_EQ(f.double_sided, i >= 3) << i;
        // A wall quad's two triangles: (min u, max v), (max u, max v),
        // (max u, min v), then (min u, max v), (max u, min v), (min u, min v).
        if (i >= 3) {
            EXPECT_EQ(uv, (i % 2 ? std::vector<UV>{{10, 90}, {70, 90}, {70, 20}}
                                 : std::vector<UV>{{10, 90}, {70, 20}, {10, 20}}))
                << i;
        }
    }
}

class GlTerrainSculpt : public morvek_test::GlTest {};

TEST_F(GlTerrainSculpt, ARaisedBlockStandsOnTheFloorWithItsWalls) {
    // A floor of 500-unit tiles 600 below the eye; the surface 2,000 wide
    // and 1,000 deep, 2,500 ahead, raised 0.5 m.
    // Far corners first, so the floor faces the eye above it.
    auto facing_up = [](Part part) {
        for (Face& f : part.geometry[0].faces) f.corners = {f.corners[2], f.corners[3], f.corners[0], f.corners[1]};
        return part;
    };
    std::vector<Part> parts = {facing_up(floor_grid(8, 8, 500, -2000, 1000, 600))};
    const Node original = surface(-100, 250, 99, 349, 60);
    ASSERT_EQ(text_of(sculpt(parts, original, raised(original, 50), false)), "ok");
    auto draw = [&](const std::vector<Part>& floor, const std::string& name) {
        morvek_test::LitFrame frame(adapter(), {320, 240}, morvek_test::stage_vram());
        std::vector<morvek_pc::render_mesh::Vertex> vertices;
        morvek_pc::render_mesh::append_geometry(vertices, floor[0].geometry, morvek_core::math::Matrix::identity(),
                                                nullptr);
        for (auto& v : vertices) v.flags |= morvek_pc::render_mesh::SCENERY;
        auto mesh = frame.renderer.upload(vertices);
        const auto pixels = frame.draw(morvek_test::stage_camera(320.0f / 240), {{&mesh}, {}, {}});
        pixels.write_png(name);
        return pixels;
    };
    const auto flat = draw({facing_up(floor_grid(8, 8, 500, -2000, 1000, 600))}, "studio_terrain_flat");
    const auto block = draw(parts, "studio_terrain_raised_block");
    // The front wall stands against the sky where the flat floor showed
    // none; the floor near the eye, outside the surface, is untouched.
    for (const uint32_t x : {60u, 160u, 260u}) {
        EXPECT_TRUE(flat.near(x, 145, {0, 0, 0, 255}, 0)) << x;
        EXPECT_FALSE(block.near(x, 145, {0, 0, 0, 255}, 8)) << x;
    }
    EXPECT_EQ(flat.rgba(100, 232), block.rgba(100, 232));
}

}  // namespace
}  // namespace morvek_pc::level_editor::campaign::mesh
