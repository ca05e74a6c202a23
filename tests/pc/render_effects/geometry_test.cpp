// Effect geometry: merging, flag removal, surface ordering and the screen
// primitives, and a text panel drawn through the renderer on Mesa.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "assets/font/font.h"
#include "pc/render_effects/geometry.h"
#include "tests/support/effect_geometry.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"

namespace {

namespace fx = morvek_pc::render_effects;
namespace rm = morvek_pc::render_mesh;
using fx::Batch;
using fx::Geometry;
using morvek_test::EffectGeometryBuilder;
using morvek_test::vertex_tags;

// Expands (tag, count) runs to one tag per vertex: {{10, 3}, {1, 2}} becomes 10, 10, 10, 1, 1. A
// whole triangle is a run of 3, so a run of 2 stands for a partial one.
std::vector<uint32_t> tags(std::initializer_list<std::pair<uint32_t, uint32_t>> runs) {
    std::vector<uint32_t> out;
    for (auto [tag, count] : runs) out.insert(out.end(), count, tag);
    return out;
}

TEST(EffectAppend, EachCaseKeepsEveryBatchOverItsTriangles) {
    // Six vertices in one batch of blend 5, all with ALPHA: the kind of left side that append may
    // place behind the other's vertices.
    auto six_alpha = [] { return EffectGeometryBuilder().batch(5).triangle(1, rm::ALPHA, rm::ALPHA).triangle(2, rm::ALPHA, rm::ALPHA).build(); };
    // Eighteen vertices with tags 10 to 15, in batches {0, 9} of blend 1 and {9, 18} of blend 2.
    auto eighteen = [] {
        EffectGeometryBuilder b;
        b.batch(1);
        for (uint32_t t = 10; t < 13; ++t) b.triangle(t);
        b.batch(2);
        for (uint32_t t = 13; t < 16; ++t) b.triangle(t);
        return b.build();
    };
    struct Case {
        const char* name;
        Geometry self;
        Geometry other;
        std::vector<uint32_t> vertices;
        // Half-open vertex ranges with their blends. The order of this list is checked as well as
        // the ranges.
        std::vector<Batch> batches;
    };
    // When a short all-ALPHA self moves behind the other's vertices, its batch still comes first
    // in the list: {0, 6} turns into {18, 24} and the other's ranges stay as they are. In the
    // plain case self stays put and the other's ranges move by 6, so {0, 9} becomes {6, 15}.
    // Length is counted in vertices: 6 against 18 moves, 6 against 3 does not.
    const Case cases[] = {
        {"empty self adopts the other's list", {}, eighteen(),
         tags({{10, 3}, {11, 3}, {12, 3}, {13, 3}, {14, 3}, {15, 3}}), {{{0, 9}, 1}, {{9, 18}, 2}}},
        {"empty self keeps its own empty batch first", {{}, {{{0, 0}, 3}}}, eighteen(),
         tags({{10, 3}, {11, 3}, {12, 3}, {13, 3}, {14, 3}, {15, 3}}), {{{0, 0}, 3}, {{0, 9}, 1}, {{9, 18}, 2}}},
        {"a short all-ALPHA self goes after the other's", six_alpha(), eighteen(),
         tags({{10, 3}, {11, 3}, {12, 3}, {13, 3}, {14, 3}, {15, 3}, {1, 3}, {2, 3}}),
         {{{18, 24}, 5}, {{0, 9}, 1}, {{9, 18}, 2}}},
        {"plain: the other's ranges shift by n", EffectGeometryBuilder().batch(0).triangle(1).triangle(2).build(),
         eighteen(), tags({{1, 3}, {2, 3}, {10, 3}, {11, 3}, {12, 3}, {13, 3}, {14, 3}, {15, 3}}),
         {{{0, 6}, 0}, {{6, 15}, 1}, {{15, 24}, 2}}},
        {"all-ALPHA but not shorter is plain", six_alpha(), EffectGeometryBuilder().batch(3).triangle(7).build(),
         tags({{1, 3}, {2, 3}, {7, 3}}), {{{0, 6}, 5}, {{6, 9}, 3}}},
        {"one vertex without ALPHA is plain",
         EffectGeometryBuilder().batch(5).triangle(1, rm::ALPHA, rm::ALPHA).triangle(2, rm::ALPHA, 0).build(),
         eighteen(), tags({{1, 3}, {2, 3}, {10, 3}, {11, 3}, {12, 3}, {13, 3}, {14, 3}, {15, 3}}),
         {{{0, 6}, 5}, {{6, 15}, 1}, {{15, 24}, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // append changes its left side in place and the cases are const, so it works on a copy.
        Geometry g = c.self;
        g.append(c.other);
        EXPECT_EQ(vertex_tags(g), c.vertices);
        EXPECT_EQ(g.batches, c.batches);
    }
}

TEST(EffectRemoveFlag, DropsTheFlaggedTrianglesAndCompacts) {
    struct Case {
        const char* name;
        Geometry geometry;
        std::vector<uint32_t> vertices;
        std::vector<Batch> batches;
    };
    // Triangles are counted in threes from the start of their batch, and the first vertex decides.
    // If none goes, the geometry stays untouched, partial triangle included. Once one goes, the
    // list is rebuilt from the whole triangles of the batches in list order: leftover vertices and
    // those in no batch vanish, and a triangle shared by two batches is copied for each. In the
    // 7-vertex case {0, 7} shrinks to {0, 6}, and {7, 13} loses one triangle and becomes {6, 9}.
    const Case cases[] = {
        {"no match leaves a trailing partial triangle",
         EffectGeometryBuilder().batch(1).triangle(1).triangle(2, 0, rm::UI).loose(2, 3, rm::UI).build(),
         tags({{1, 3}, {2, 3}, {3, 2}}), {{{0, 8}, 1}}},
        {"no batches: nothing changes", [] {
             // The triangle has UI, but removal goes by batches and there is none to look through.
             auto g = EffectGeometryBuilder().triangle(1, rm::UI).build();
             return g;
         }(),
         tags({{1, 3}}), {}},
        {"a 7-vertex batch loses its seventh vertex",
         EffectGeometryBuilder().batch(1).triangle(1).triangle(2).loose(1, 3).batch(4).triangle(4, rm::UI).triangle(5).build(),
         tags({{1, 3}, {2, 3}, {5, 3}}), {{{0, 6}, 1}, {{6, 9}, 4}}},
        {"a batch whose every triangle goes disappears",
         EffectGeometryBuilder().batch(1).triangle(1).batch(2).triangle(2, rm::UI).triangle(3, rm::UI).batch(3).triangle(4).build(),
         tags({{1, 3}, {4, 3}}), {{{0, 3}, 1}, {{3, 6}, 3}}},
        {"only the first vertex decides",
         EffectGeometryBuilder().batch(1).triangle(1, 0, rm::UI).triangle(2, rm::UI).build(), tags({{1, 3}}),
         {{{0, 3}, 1}}},
        {"vertices outside every batch go",
         EffectGeometryBuilder().triangle(1).triangle(2, rm::UI).triangle(3).triangle(4, rm::UI).range(6, 12, 1).build(),
         tags({{3, 3}}), {{{0, 3}, 1}}},
        {"overlapping batches rebuild, the shared triangle once per batch",
         EffectGeometryBuilder().triangle(1).triangle(2).triangle(3, rm::UI).range(0, 6, 1).range(3, 9, 2).build(),
         tags({{1, 3}, {2, 3}, {2, 3}}), {{{0, 6}, 1}, {{6, 9}, 2}}},
        {"out-of-order batches rebuild in list order",
         EffectGeometryBuilder().triangle(1).triangle(2).triangle(3, rm::UI).range(3, 9, 1).range(0, 3, 2).build(),
         tags({{2, 3}, {1, 3}}), {{{0, 3}, 1}, {{3, 6}, 2}}},
        {"a range past the list reads nothing beyond it",
         EffectGeometryBuilder().triangle(1).triangle(2, rm::UI).loose(1, 3).range(0, 100, 1).build(), tags({{1, 3}}),
         {{{0, 3}, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g = c.geometry;
        g.hide_ui();
        EXPECT_EQ(vertex_tags(g), c.vertices);
        EXPECT_EQ(g.batches, c.batches);
    }
}

TEST(EffectRemoveFlag, AnyBitOfTheFlagMatches) {
    Geometry g = EffectGeometryBuilder().batch(0).triangle(1, rm::STAIN).triangle(2, rm::UI).triangle(3).build();
    // Triangle 1 has STAIN without DEBUG and still goes, since one shared bit is enough. Triangle
    // 2 stays because UI is not in the mask.
    g.remove_flag(rm::STAIN | rm::DEBUG);
    EXPECT_EQ(vertex_tags(g), tags({{2, 3}, {3, 3}}));
    // A zero mask shares no bit with any vertex. A test of the form (flags & mask) == mask would
    // match them all here and empty the list.
    g.remove_flag(0);
    EXPECT_EQ(vertex_tags(g), tags({{2, 3}, {3, 3}}));
}

// Builds a surface whose vertices carry the tag in material, so the expected lists can name them
// after sorting. With triangles = 0 it has no vertices at all, which one merging case needs.
fx::Surface surface(uint32_t tag, float depth, uint8_t blend, uint32_t flags = 0, uint32_t triangles = 1) {
    fx::Surface s;
    s.vertices.resize(triangles * 3);
    for (auto& v : s.vertices) {
        v.material = tag;
        v.flags = flags;
    }
    s.depth = depth;
    s.blend = blend;
    return s;
}

TEST(EffectSurfaces, StainsFirstThenFarthestFirstMergingEqualBlends) {
    struct Case {
        const char* name;
        std::vector<fx::Surface> surfaces;
        std::vector<uint32_t> vertices;
        std::vector<Batch> batches;
    };
    // Surfaces with STAIN but not SCREEN come first, in the order given; the rest go by falling
    // depth, ties in the order given. Neighbours of equal blend then share a batch: in the first
    // case depths 500 and 10 both have blend 2 and give {3, 9}. An ordinary comparison finds -0.0f
    // equal to 0.0f and would leave tag 1 ahead of tag 3, so the order has to take the sign of
    // zero into account.
    const Case cases[] = {
        {"far stain, near, far",
         {surface(1, 900, 1, rm::STAIN), surface(2, 10, 2), surface(3, 500, 2)},
         tags({{1, 3}, {3, 3}, {2, 3}}),
         {{{0, 3}, 1}, {{3, 9}, 2}}},
        {"stains keep their order whatever their depth; a screen stain sorts by depth",
         {surface(1, 10, 1, rm::STAIN), surface(2, 900, 1, rm::STAIN), surface(3, 50, 2, rm::STAIN | rm::SCREEN),
          surface(4, 70, 2)},
         tags({{1, 3}, {2, 3}, {4, 3}, {3, 3}}),
         {{{0, 6}, 1}, {{6, 12}, 2}}},
        {"an empty surface between two of one blend does not split them",
         {surface(1, 30, 1), surface(2, 20, 3, 0, 0), surface(3, 10, 1)},
         tags({{1, 3}, {3, 3}}),
         {{{0, 6}, 1}}},
        {"+0 before -0, negatives last, equal depths in order",
         {surface(1, -0.0f, 0), surface(2, -5, 1), surface(3, 0.0f, 2), surface(4, 7, 3), surface(5, 7, 4),
          surface(6, -INFINITY, 5)},
         tags({{4, 3}, {5, 3}, {3, 3}, {1, 3}, {2, 3}, {6, 3}}),
         {{{0, 3}, 3}, {{3, 6}, 4}, {{6, 9}, 2}, {{9, 12}, 0}, {{12, 15}, 1}, {{15, 18}, 5}}},
        {"nothing gives nothing", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Geometry g = fx::surface_geometry(c.surfaces);
        EXPECT_EQ(vertex_tags(g), c.vertices);
        EXPECT_EQ(g.batches, c.batches);
    }
}

TEST(EffectSurfaces, TheBufferIsClearedAndItsStorageReused) {
    // Five old vertices that must not show up in the result.
    std::vector<rm::Vertex> buffer(5);
    buffer.reserve(300);
    // Read after reserve, which may move the storage. The six new vertices fit into the 300
    // reserved, so the result must still have this address.
    const rm::Vertex* storage = buffer.data();
    const Geometry g = fx::surface_geometry_into({surface(1, 2, 0), surface(2, 1, 0)}, std::move(buffer));
    EXPECT_EQ(vertex_tags(g), tags({{1, 3}, {2, 3}}));
    EXPECT_EQ(g.vertices.data(), storage);
    EXPECT_GE(g.vertices.capacity(), 300u);
}

TEST(EffectQuad, SixCornersWithAndWithoutTexture) {
    const std::array<fx::Vec3, 4> positions{fx::Vec3{-10, -20, 0.5f}, fx::Vec3{30, -20, 0.5f}, fx::Vec3{-10, 40, 0.25f},
                                            fx::Vec3{30, 40, 0.25f}};
    const std::array<fx::Vec3, 4> colors{fx::Vec3{1, 0, 0}, fx::Vec3{0, 1, 0}, fx::Vec3{0, 0, 1}, fx::Vec3{1, 1, 1}};
    // The corners run left to right, top row first, and the triangles (0, 1, 2) and (1, 3, 2)
    // share the edge from 1 to 2.
    const std::array<size_t, 6> corner{0, 1, 2, 1, 3, 2};
    // Width, height, page, palette, then the u and v of the first corner.
    const fx::QuadTexture texture{16, 8, 0x1A3, 0x7FC0, 32, 40};
    struct Case {
        const char* name;
        std::optional<fx::QuadTexture> texture;
        uint8_t blend;
        uint32_t flags;
        std::array<std::array<float, 2>, 4> uv;
        uint32_t page, palette;
    };
    // The far edges stop 0.01 short: u runs from 32 to 47.99 and v from 40 to 47.99, so neither
    // reaches the texel at 48. A texture brings TEXTURED, and the non-zero blends bring
    // TRANSLUCENT.
    const Case cases[] = {
        {"untextured opaque", std::nullopt, 0, rm::SCREEN, {}, 0, 0},
        {"untextured translucent", std::nullopt, 3, rm::SCREEN | rm::TRANSLUCENT, {}, 0, 0},
        {"textured opaque",
         texture,
         0,
         rm::SCREEN | rm::TEXTURED,
         {{{32, 40}, {32 + (16 - 0.01f), 40}, {32, 40 + (8 - 0.01f)}, {32 + (16 - 0.01f), 40 + (8 - 0.01f)}}},
         0x1A3,
         0x7FC0},
        {"textured translucent",
         texture,
         1,
         rm::SCREEN | rm::TEXTURED | rm::TRANSLUCENT,
         {{{32, 40}, {32 + (16 - 0.01f), 40}, {32, 40 + (8 - 0.01f)}, {32 + (16 - 0.01f), 40 + (8 - 0.01f)}}},
         0x1A3,
         0x7FC0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto q = fx::quad(positions, colors, c.texture, c.blend);
        for (size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            // Whole vertices are compared, so the fields a quad makes no use of, such as normal
            // and material, have to be zero too.
            rm::Vertex want;
            want.position = positions[corner[i]];
            want.color = colors[corner[i]];
            want.uv = c.uv[corner[i]];
            want.page = c.page;
            want.palette = c.palette;
            want.flags = c.flags;
            want.material = 0;
            want.normal = {0, 0, 0};
            want.opacity = 1.0f;
            EXPECT_EQ(q[i], want);
        }
    }
}

TEST(EffectLine, AOneUnitStripAtTheMappedDepth) {
    std::vector<fx::Surface> surfaces;
    fx::line(surfaces, 0, 0, 10, 0, 3, {255, 51, 0}, 2);
    ASSERT_EQ(surfaces.size(), 1u);
    // This reference points into the vector, and the next call to fx::line may move its elements,
    // so the later checks index surfaces afresh instead of using s.
    const fx::Surface& s = surfaces[0];
    // The surface's depth is 16 times the one passed in: 3 * 16 = 48. That is nearer than the near
    // plane at 50, so the corners get z = 0.
    EXPECT_EQ(s.depth, 48.0f);
    EXPECT_EQ(s.blend, 2);
    const std::array<fx::Vec3, 4> corners{fx::Vec3{0, -0.5f, 0}, fx::Vec3{10, -0.5f, 0}, fx::Vec3{0, 0.5f, 0},
                                          fx::Vec3{10, 0.5f, 0}};
    // The colour bytes are divided by 255: 255 gives 1 and 51 gives 0.2.
    const fx::Vec3 c{1.0f, 0.2f, 0.0f};
    const auto want = fx::quad(corners, {c, c, c, c}, std::nullopt, 2);
    EXPECT_EQ(s.vertices, std::vector<rm::Vertex>(want.begin(), want.end()));
    EXPECT_EQ(s.vertices[0].flags, rm::SCREEN | rm::TRANSLUCENT);

    // A diagonal: the half-unit normal across it, at depth 10000.
    fx::line(surfaces, 0, 0, 3, 4, 10000, {0, 0, 0}, 0);
    ASSERT_EQ(surfaces.size(), 2u);
    EXPECT_EQ(surfaces[1].depth, 160000.0f);
    // The line is 5 long with direction (0.6, 0.8), so half the normal is 0.5 * (0.8, -0.6) =
    // (0.4, -0.3), added to the start (0, 0).
    EXPECT_FLOAT_EQ(surfaces[1].vertices[0].position[0], 0.4f);
    EXPECT_FLOAT_EQ(surfaces[1].vertices[0].position[1], -0.3f);
    // The vertex z comes from the surface's depth of 160000, not from 10000: 1.0002 - 12500000 /
    // (249950 * 160000) is about 0.99989. Comparing bits allows no rounding difference.
    EXPECT_EQ(std::bit_cast<uint32_t>(surfaces[1].vertices[0].position[2]), 0x3F7FF8A0u);  // 0.99988747

    // Equal ends leave no direction to take a normal from, so no surface is added.
    fx::line(surfaces, 7, -3, 7, -3, 100, {1, 2, 3}, 0);
    EXPECT_EQ(surfaces.size(), 2u);
}

TEST(EffectLine, DepthMappingClampsToTheNearPlaneAndOne) {
    // The formula itself gives 0 at 50. Anything nearer, and NaN too, must come out as 0 rather
    // than as a negative value or NaN.
    for (float near : {-5.0f, 0.0f, 50.0f, NAN}) EXPECT_EQ(fx::perspective_depth(near), 0.0f) << near;
    // The usual perspective mapping for planes at 50 and 250000: 50 * 250000 = 12500000 and 250000
    // - 50 = 249950. A depth of 100 gives about 0.5001.
    EXPECT_NEAR(fx::perspective_depth(100), 1.0002 - 12500000.0 / (249950.0 * 100), 1e-6);
    // Without the clamp a depth this large would give about 1.0002.
    EXPECT_EQ(fx::perspective_depth(1e12f), 1.0f);
}

// A 4-bit sheet at page x 5 of the lower half (page word 0x15), origin
// (64, 32), palette at row 480; widths 3 + code % 7.
morvek_assets::font::Font panel_font(uint16_t page = 0x15, std::array<uint8_t, 2> uv = {64, 32}) {
    morvek_assets::font::Font font;
    font.image.page = page;
    // The palette row sits above the low six bits of the word.
    font.image.clut = 480 << 6;
    font.image.uv = uv;
    // Uneven widths make an advance by the wrong glyph show up: glyph 103 gets 3 + 103 % 7 = 8,
    // glyph 105 gets 3.
    for (size_t i = 0; i < font.widths.size(); ++i) font.widths[i] = uint8_t(3 + i % 7);
    return font;
}

struct GlyphWant {
    float px, py;  // top-left corner
    // Texels across the cell, not the pen's advance. A cell is three words wide, which makes 12
    // texels in a 4-bit sheet and 6 in an 8-bit one.
    uint16_t width;
    uint16_t page;
    uint8_t u, v;
};

// Checks one glyph's six vertices. With the corner order 0, 1, 2, 1, 3, 2, vertices 0 and 4 are
// the top-left and bottom-right corners, which fix the box and its uv. The caller must pass a
// pointer with six vertices behind it.
void expect_glyph(const rm::Vertex* quad, const GlyphWant& w, const fx::Vec3& color, uint16_t palette) {
    EXPECT_EQ(quad[0].position, (fx::Vec3{w.px, w.py, 0}));
    EXPECT_EQ(quad[4].position, (fx::Vec3{w.px + w.width, w.py + 16, 0}));
    EXPECT_EQ(quad[0].uv, (std::array<float, 2>{float(w.u), float(w.v)}));
    EXPECT_EQ(quad[4].uv, (std::array<float, 2>{float(w.u) + (float(w.width) - 0.01f), float(w.v) + (16 - 0.01f)}));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(quad[i].page, w.page);
        EXPECT_EQ(quad[i].palette, palette);
        EXPECT_EQ(quad[i].flags, rm::SCREEN | rm::TEXTURED | rm::UI);
        EXPECT_EQ(quad[i].color, color);
    }
}

TEST(EffectPanel, GlyphCellsOffsetsAndPen) {
    const auto font = panel_font();
    const fx::Vec3 color{0.5f, 0.25f, 1};
    // Sheet origin: word x 5 × 64 + 64 / 4 = 336, line 256 | 32 = 288.
    const Geometry g = fx::panel(font, {{"\x92\xC9\xC7\xE7\xE1\x05", -100, 20, color}});
    ASSERT_EQ(g.vertices.size(), 6u + 6 * 6);
    // The backdrop and the text keep a batch each, although both have blend 0 and their ranges
    // touch.
    ASSERT_EQ(g.batches, (std::vector<Batch>{{{0, 6}, 0}, {{6, 42}, 0}}));
    // Pen: 0x27 → glyph 7, 0xC9 → 105, 0xC7 → 103, 0xE7 → 135, 0xE1 → 129, 0x05 → 5.
    auto pen = [&](std::initializer_list<size_t> glyphs) {
        // The pen starts at the text's x and moves by each glyph's own width, not by the 12-wide
        // cell, so neighbouring quads overlap. Widths 3, 3, 8, 5 and 6 put the glyphs at -100,
        // -97, -94, -86, -81 and -75.
        float x = -100;
        for (size_t g : glyphs) x += font.widths[g];
        return x;
    };
    const GlyphWant want[] = {
        {pen({}), 20, 12, 0x35, 148, 32},                      // the apostrophe: word 357, line 288
        {pen({7}), 16, 12, 0x35, 172, 128},                    // glyph 105 four lines up: word 363, line 384
        {pen({7, 105}), 20, 12, 0x35, 148, 128},               // no offset for 0xC7
        {pen({7, 105, 103}), 23, 12, 0x35, 148, 160},          // 0xE7 three lines down: line 416
        {pen({7, 105, 103, 135}), 18, 12, 0x35, 76, 160},      // 0xE1 two up: word 339
        {pen({7, 105, 103, 135, 129}), 20, 12, 0x35, 124, 32},  // below 32: glyph 5, word 351
    };
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        expect_glyph(&g.vertices[6 + 6 * i], want[i], color, font.image.clut);
    }
}

TEST(EffectPanel, AnEightBitSheetAndTheBackdrop) {
    // Page x 3, 8-bit: word x 192 + 20 / 2 = 202, line 10.
    const auto font = panel_font(0x83, {20, 10});
    const Geometry g = fx::panel(font, {{"", 0, 0, {1, 1, 1}}, {"A", 4, -8, {1, 1, 1}}});
    // The empty text adds no vertices, so the text batch holds just the six of the 'A'.
    ASSERT_EQ(g.batches, (std::vector<Batch>{{{0, 6}, 0}, {{6, 12}, 0}}));
    // 'A': glyph 33, word 205, line 42; u = 410 & 127.
    expect_glyph(&g.vertices[6], {4, -8, 6, 0xA3, 26, 42}, {1, 1, 1}, font.image.clut);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g.vertices[i].flags, rm::SCREEN | rm::SCREEN_WIDE | rm::UI);
        // Slightly farther than the glyphs, which lie at z = 0.
        EXPECT_EQ(g.vertices[i].position[2], 0.00001f);
        EXPECT_EQ(g.vertices[i].color, (fx::Vec3{0.018f, 0.025f, 0.034f}));
    }
    // The backdrop is 320 × 240 units around the origin, so x runs from -160 to 160 and y ends at
    // 120.
    EXPECT_EQ(g.vertices[0].position[0], -160);
    EXPECT_EQ(g.vertices[4].position[0], 160);
    EXPECT_EQ(g.vertices[4].position[1], 120);

    const Geometry empty = fx::panel(font, {});
    EXPECT_EQ(empty.vertices.size(), 6u);
    // With no texts the second batch is still there, empty at {6, 6}; code that walks the batches
    // has to accept an empty range.
    EXPECT_EQ(empty.batches, (std::vector<Batch>{{{0, 6}, 0}, {{6, 6}, 0}}));
}

// An empty subclass, because TEST_F takes the suite's name from the fixture class.
class GlEffectPanel : public morvek_test::GlTest {};

// The glyph 'A' (code 0x41: glyph 33, row 2, column 1) filled with palette
// entry 1 (white); entry 0 is a hole.
morvek_assets::texture::Vram panel_vram() {
    morvek_assets::texture::Vram vram;
    // Video memory is addressed here in 16-bit words, 1024 to a line. The lambda returns a
    // reference so that the lines below can assign through it.
    auto at = [&](uint32_t x, uint32_t y) -> uint16_t& { return vram.pixels.all()[y * 1024 + x]; };
    at(0, 480) = 0x0000;
    at(1, 480) = 0x7FFF;
    // Row 2 and column 1 lie 32 lines down and 3 words right of the sheet's origin (336, 288). A
    // word packs four 4-bit texels, so 0x1111 is entry 1 four times and three words fill the
    // 12-texel width.
    for (uint32_t y = 288 + 32; y < 288 + 48; ++y)
        for (uint32_t x = 336 + 3; x < 336 + 6; ++x) at(x, y) = 0x1111;
    return vram;
}

TEST_F(GlEffectPanel, BackdropFillsTheWindowTextKeepsTheFrame) {
    const auto font = panel_font();
    // 240 rows: one pixel per unit down, and the 4 : 3 frame keeps one per
    // unit across in the middle of a wider window.
    for (const uint32_t width : {320u, 480u}) {
        SCOPED_TRACE(width);
        morvek_test::LitFrame frame(adapter(), {width, 240}, panel_vram());
        const Geometry g = fx::panel(font, {{"A", -20, -8, {0.5f, 0.5f, 0.5f}}});
        auto effects = frame.renderer.upload_effects(g);
        const auto pixels = frame.draw(glm::mat4(1.0f), {}, &effects);
        // Written before the checks, so the picture is there when one of them fails; the width in
        // the name keeps the two runs apart.
        pixels.write_png("effect_panel_" + std::to_string(width));
        const std::array<uint8_t, 4> backdrop{5, 6, 9, 255};  // (0.018, 0.025, 0.034)
        // In the 480-wide window the corners lie outside the 320-wide middle frame, so they show
        // that the backdrop stretches to the window while the text does not.
        for (auto [x, y] : {std::pair{0u, 0u}, {width - 1, 0u}, {0u, 239u}, {width - 1, 239u}})
            EXPECT_TRUE(pixels.near(x, y, backdrop)) << x << "," << y;
        // The glyph's 12 × 16 box, centred on the window.
        const int left = int(width) / 2 - 20, top = 120 - 8;
        uint32_t inside = 0, outside = 0;
        for (uint32_t y = 0; y < 240; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                // The backdrop's red is about 5, far below 64, so the threshold separates it from
                // the grey glyph.
                const bool lit = pixels.rgba(x, y)[0] > 64;  // the glyph in grey 0.5
                const bool in_box = int(x) >= left && int(x) < left + 12 && int(y) >= top && int(y) < top + 16;
                if (lit && in_box) ++inside;
                if (lit && !in_box) ++outside;
            }
        // The whole box of 192 pixels must be lit and nothing else. Text stretched or shifted with
        // the wider window would break one of the two counts.
        EXPECT_EQ(inside, 12u * 16);
        EXPECT_EQ(outside, 0u);
    }
}

}  // namespace
