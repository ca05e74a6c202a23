// Stage vegetation: cards split and tilted, shrubs and trunks refined, the
// sway weights, leafy canopies, bamboo stalks and per-placement variants.
#include "pc/visuals/vegetation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pc/visuals/vegetation/bamboo.h"
#include "pc/visuals/vegetation/botanical.h"
#include "tests/support/material_builder.h"
#include "tests/support/mesh_builder.h"
#include "tests/support/pack_builder.h"
#include "tests/support/vertex_builder.h"

namespace {
namespace stage_vegetation {

namespace vegetation = morvek_pc::visuals::vegetation;
namespace botanical = morvek_pc::visuals::vegetation::botanical;
namespace bamboo = morvek_pc::visuals::vegetation::bamboo;
namespace rm = morvek_pc::render_mesh;
using morvek_pc::visuals::models::Material;
using morvek_pc::visuals::pixels::Image;
using morvek_test::VertexBuilder;
using Mesh = std::vector<rm::Vertex>;
using Point = VertexBuilder::Point;
using vegetation::Kind;

// Built-in identities of each kind.
constexpr char kLeaves[] = "06b6b314f7b4dfb80bfd1fdb4ae30c99";
constexpr char kBlossoms[] = "c9d1cbb922bafa1d634b3aeb9dda2362";
constexpr char kAutumn[] = "2581c28a439344bdbc0ca9ab84e898bc";
constexpr char kBamboo[] = "106895afd79ec1151600db3fa47efb3e";
constexpr char kGrass[] = "176850cb606c737e0a973ddfedc1cf64";
constexpr char kShrub[] = "0f83037ce46a410f2443a9ef507c7657";
constexpr char kTrunk[] = "0a3852ead7b2d101b58fde46381b44ae";
constexpr char kPlain[] = "00000000000000000000000000000000";

Image solid(uint32_t width, uint32_t height, std::array<uint8_t, 4> rgba) {
    Image out{width, height, {}};
    for (uint32_t i = 0; i < width * height; ++i) out.pixels.insert(out.pixels.end(), rgba.begin(), rgba.end());
    return out;
}
// A colour on which leaves and shrubs grow but blossoms and autumn leaves do not, as the texel
// cases further down show. Canopy counts that use it rely on that.
constexpr std::array<uint8_t, 4> kGreen{100, 200, 100, 255};

// Materials 1 to 8, one per kind in kind order then a plain one, all green.
std::vector<Material> materials(const Image& picture = solid(4, 4, kGreen)) {
    // The order of this list gives the material numbers, since vertices count materials from 1. It
    // has to follow the values of Kind, because material() turns a kind straight into such a
    // number.
    std::vector<Material> out;
    for (const char* id : {kLeaves, kBlossoms, kAutumn, kBamboo, kGrass, kShrub, kTrunk, kPlain})
        out.push_back(morvek_test::own_material(id, picture));
    return out;
}
// Works only while a kind's value equals its place in materials(), counted from 1. Number 0 is
// left for a vertex with no valid material.
uint32_t material(Kind kind) { return uint32_t(kind); }
constexpr uint32_t kPlainMaterial = 8;

// An upright square card facing -z, `side` wide, its foot at y 0: two
// triangles sharing the diagonal.
Mesh upright(uint32_t m, float side, float x = 0) {
    // Height runs towards negative y, so -side is the top edge. The corner order gives a face
    // normal of +z, while the vertex normals say -z; prepare() offsets its copies along the
    // former.
    return VertexBuilder()
        .material(m)
        .normal({0, 0, -1})
        .uv({0, 0}, {3, 0}, {3, 3})
        .quad({x, -side, 0}, {x + side, -side, 0}, {x + side, 0, 0}, {x, 0, 0})
        .build();
}

// Keeps the order of the parts, which the tests rely on when they pick vertices by index.
Mesh joined(std::vector<Mesh> parts) {
    Mesh out;
    for (const Mesh& m : parts) out.insert(out.end(), m.begin(), m.end());
    return out;
}

// The rules are built on the first call and kept for the rest of the run, so the returned
// reference stays valid.
const vegetation::Rules& builtin() {
    static const auto rules = vegetation::rules({}, false);
    return rules;
}

constexpr uint32_t kCardFlags = rm::FOLIAGE | rm::DOUBLE_SIDED;

TEST(VegetationPoint, BitPatternsWithBothZerosAlike) {
    // -0.0f has the bits 0x80000000 and 0.0f has none set, though the two compare equal. Without
    // folding them, corners at the same place would get different keys.
    EXPECT_EQ(vegetation::point({-0.0f, 0.0f, 1.0f}), (vegetation::Point{0, 0, 0x3f800000u}));
    EXPECT_EQ(vegetation::point({-2.0f, 0.5f, -0.0f}), (vegetation::Point{0xc0000000u, 0x3f000000u, 0}));
}

TEST(VegetationPrepare, CardsAreSplitAndCopiedByFoliageLevelWithinTheBudget) {
    const auto mats = materials();
    const Mesh card = upright(material(Kind::Leaves), 100);  // 6 vertices
    const Mesh plain = upright(kPlainMaterial, 100);
    // `vertices` counts what the card has become, without the plain triangles, and `left` is the
    // budget afterwards. Splitting turns each triangle into four, so 6 vertices become 24, and
    // each copy adds another 24.
    struct Case {
        const char* name;
        Mesh mesh;
        uint16_t foliage;
        uint64_t budget;
        size_t vertices;
        uint64_t left;
        uint32_t flags;  // of the first vegetation vertex
    };
    // The budget pays for the full result, not just the added vertices: two copies cost 72. With
    // 71 nothing is done at all: the card is neither split nor flagged, and the budget stays
    // whole.
    const Case cases[] = {
        {"under 20 units: unchanged", upright(material(Kind::Leaves), 19), 2, 1000, 6, 1000, 0},
        {"foliage 0: split, no copies", card, 0, 1000, 24, 1000 - 24, kCardFlags},
        {"foliage 1: one copy", card, 1, 1000, 48, 1000 - 48, kCardFlags},
        {"foliage 2: two copies", card, 2, 1000, 72, 1000 - 72, kCardFlags},
        {"a budget one short", card, 2, 71, 6, 71, 0},
        {"foliage 3 keeps grass on cards", upright(material(Kind::Grass), 100), 3, 1000, 72, 1000 - 72, kCardFlags},
        {"a shrub at 0 is not refined but flagged", upright(material(Kind::Shrub), 100), 0, 1000, 6, 1000,
         rm::FOLIAGE},
        {"a trunk is refined once", upright(material(Kind::Trunk), 100), 0, 1000, 24, 1000 - 24, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vegetation goes in ahead of the plain card, so the check that plain triangles come
        // first proves that prepare() moves them.
        Mesh mesh = joined({c.mesh, plain});
        uint64_t budget = c.budget;
        vegetation::prepare(mesh, mats, builtin(), c.foliage, budget);
        // The other triangles first, as they were.
        ASSERT_EQ(mesh.size(), plain.size() + c.vertices);
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), mesh.begin()));
        EXPECT_EQ(budget, c.left);
        // Indexes the first vertex after the untouched plain triangles, where the vegetation
        // begins.
        EXPECT_EQ(mesh[plain.size()].flags, c.flags);
    }
}

// The copies' displacement from the split card, per vertex.
std::vector<Point> displacements(const Mesh& out, size_t split, size_t copy) {
    // Expects the mesh to begin with the split card, followed by the copies, each with its
    // vertices in the same order. With 24 split vertices, vertex 5 of copy 2 is at 2 × 24 + 5 =
    // 53. Plain triangles in front would shift this.
    std::vector<Point> d;
    for (size_t i = 0; i < split; ++i) {
        const auto& a = out[i].position;
        const auto& b = out[copy * split + i].position;
        d.push_back({b[0] - a[0], b[1] - a[1], b[2] - a[2]});
    }
    return d;
}
float length(const Point& p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }

TEST(VegetationPrepare, CopiesTiltOppositeWaysAndOffsetAlongTheNormal) {
    Mesh mesh = upright(material(Kind::Leaves), 100);
    uint64_t budget = 1000;
    vegetation::prepare(mesh, materials(), builtin(), 2, budget);
    // The split card and two copies, 3 × 24. The indexing in displacements() depends on it.
    ASSERT_EQ(mesh.size(), 72u);
    // About the vertical through the centre: heights stay; the card's middle
    // moves by the offset alone, 2.5 along the normal (0, 0, 1) then back.
    for (size_t copy = 1; copy <= 2; ++copy) {
        const auto d = displacements(mesh, 24, copy);
        for (size_t i = 0; i < 24; ++i) {
            EXPECT_NEAR(d[i][1], 0.0f, 1e-3f);
            // An exact comparison is fine here, because the midpoint of 0 and 100 is exactly 50 in
            // a float. These vertices lie on the turning axis, so the turn does not move them.
            if (mesh[i].position[0] == 50.0f) {
                EXPECT_NEAR(d[i][2], copy == 1 ? 2.5f : -2.5f, 1e-3f) << i;
            }
        }
        // The left and right edges swing opposite ways, opposite for the copies.
        for (size_t i = 0; i < 24; ++i)
            if (mesh[i].position[0] == 0.0f) {
                // The edge is 50 from the axis, so the turn alone moves it by 50 × sin 0.46 ≈ 22
                // in z, in the same direction as that copy's offset. The sign flips for copy 2.
                EXPECT_GT(copy == 1 ? d[i][2] : -d[i][2], 2.5f);
            }
    }
    // Normals turned with the copy about the vertical.
    const float s = std::sin(0.460000008f), c = std::cos(0.460000008f);
    // For the card's normal (0, 0, -1) this gives about (-0.444, 0, -0.896). Copies that kept the
    // old normals would be lit as if they had not been turned.
    for (size_t i = 0; i < 24; ++i) {
        const auto& m = mesh[i].normal;
        EXPECT_NEAR(mesh[24 + i].normal[0], c * m[0] + s * m[2], 1e-5f);
        EXPECT_NEAR(mesh[24 + i].normal[2], -s * m[0] + c * m[2], 1e-5f);
    }
}

TEST(VegetationPrepare, GrassTurnsAboutItsLowestPointAndTheLimitPullsBack) {
    // A card sloping up from its foot edge along x at y 0: |n.y| 0.89, so it
    // turns about its first edge, through the pivot.
    const Mesh slope = VertexBuilder()
                           .material(material(Kind::Grass))
                           .quad({0, 0, 0}, {100, 0, 0}, {100, -50, 100}, {0, -50, 100})
                           .build();
    Mesh grass = slope;
    Mesh leaves = slope;
    // Same shape, other kind, so a difference between the two results can come only from how the
    // kind chooses its pivot.
    for (auto& v : leaves) v.material = material(Kind::Leaves);
    uint64_t budget = 1000;
    vegetation::prepare(grass, materials(), builtin(), 1, budget);
    vegetation::prepare(leaves, materials(), builtin(), 1, budget);
    ASSERT_EQ(grass.size(), 48u);
    // Corner (0, 0, 0) about the pivot (50, 0, 50) for grass, (50, -25, 50)
    // otherwise, by 0.46 about +x, offset 2.5 along the normal.
    const float s = std::sin(0.460000008f), c = std::cos(0.460000008f);
    // The face normal that the corner order gives: (100, 0, 0) × (100, -50, 100) = (0, -10000,
    // -5000), brought to unit length.
    const Point n{0, -0.894427180f, -0.447213590f};
    // Move the pivot to the origin, turn about x, move back, then add the offset. The turn is
    // about x, so x stays 0. For grass the corner goes to about (0, 19.96, 4.08), for leaves to
    // about (0, 17.36, 15.18).
    const auto expected = [&](float pivot_y) {
        const float y = -pivot_y, z = -50;  // the corner less the pivot
        return Point{0, y * c - z * s + pivot_y + 2.5f * n[1], y * s + z * c + 50 + 2.5f * n[2]};
    };
    // The corner is looked up by position, so the test does not depend on the order in which
    // splitting writes its vertices.
    for (const auto& [mesh, pivot] : {std::pair{&grass, 0.0f}, std::pair{&leaves, -25.0f}}) {
        bool found = false;
        for (size_t i = 0; i < 24; ++i)
            if ((*mesh)[i].position == Point{0, 0, 0}) {
                found = true;
                const auto& p = (*mesh)[24 + i].position;
                for (size_t axis = 0; axis < 3; ++axis) EXPECT_NEAR(p[axis], expected(pivot)[axis], 1e-3f) << pivot;
            }
        // Without this the test would pass unnoticed if no vertex matched and the comparison never
        // ran.
        EXPECT_TRUE(found);
    }

    // A wide upright card's far corners swing more than 0.24 × its size:
    // pulled back to it; from 6,000 the limit is 1,440.
    for (const auto& [side, limit] : {std::pair{1000.0f, 240.0f}, std::pair{8000.0f, 1440.0f}}) {
        // For a side of 1,000 the limit is 0.24 × 1,000 = 240. For 8,000 the product would be
        // 1,920, but the size is counted as 6,000 at most, which gives 1,440.
        Mesh card = upright(material(Kind::Leaves), side);
        uint64_t plenty = 1000;
        vegetation::prepare(card, materials(), builtin(), 1, plenty);
        float largest = 0;
        for (const auto& d : displacements(card, 24, 1)) largest = std::max(largest, length(d));
        // The tolerance grows with the limit, since float error grows with the coordinates.
        EXPECT_NEAR(largest, limit, limit * 1e-5f) << side;
    }
}

TEST(VegetationPrepare, CardsJoinOnSharedCornersFacingAlikeOrBackToBack) {
    // A 100-unit triangle and a 10-unit one sharing the corner (0, 0, 0):
    // apart the small one stays whole; joined, both are split.
    const Mesh big = VertexBuilder().material(1).triangle({0, 0, 0}, {100, 0, 0}, {0, -100, 0}).build();
    // Faces along x while the large triangle faces along z. Only the large one is split, so the
    // count is 12 + 3.
    const Mesh across = VertexBuilder().material(1).triangle({0, 0, 0}, {0, -10, 0}, {0, 0, 10}).build();
    // Its corners run the other way round, which gives a normal of +z against the large triangle's
    // -z. Opposite normals still join, so both are split into 12 + 12 vertices.
    const Mesh behind = VertexBuilder().material(1).triangle({0, 0, 0}, {0, -10, 0}, {10, 0, 0}).build();
    // Rising 2.1 in z over 10 in y tilts the normal by atan 0.21 ≈ 11.9 degrees, just too far to
    // join.
    const Mesh tilted = VertexBuilder().material(1).triangle({0, 0, 0}, {10, 0, 0}, {0, -10, 2.1f}).build();
    // The same with 1.9: atan 0.19 ≈ 10.8 degrees, just close enough. The two triangles bracket
    // the angle limit.
    const Mesh leaning = VertexBuilder().material(1).triangle({0, 0, 0}, {10, 0, 0}, {0, -10, 1.9f}).build();
    struct Case {
        const char* name;
        Mesh small;
        size_t vertices;
    };
    const Case cases[] = {
        {"at right angles", across, 12 + 3},
        {"back to back", behind, 24},
        {"beyond 11.5 degrees", tilted, 12 + 3},
        {"within 11.5 degrees", leaning, 24},
    };
    for (const Case& c : cases) {
        Mesh mesh = joined({big, c.small});
        uint64_t budget = 1000;
        // Foliage 0 makes no copies, so the vertex count shows nothing but which triangles were
        // split.
        vegetation::prepare(mesh, materials(), builtin(), 0, budget);
        EXPECT_EQ(mesh.size(), c.vertices) << c.name;
    }
}

TEST(VegetationPrepare, APackOffTakesATextureOutOfPrepareAndWind) {
    // The pack's entry overrides the built-in kind for this one identity. Under the built-in rules
    // the same card at foliage 2 would be split and copied at a cost of 72 vertices.
    const auto rules = vegetation::rules(morvek_test::PackBuilder().vegetation(kLeaves, Kind::Off).build(), true);
    const Mesh card = upright(material(Kind::Leaves), 100);
    Mesh mesh = card;
    uint64_t budget = 1000;
    vegetation::prepare(mesh, materials(), rules, 2, budget);
    vegetation::wind(mesh, materials(), rules);
    // Covers both calls: prepare() must leave the geometry alone and wind() must set no flags.
    EXPECT_EQ(mesh, card);
    EXPECT_EQ(budget, 1000u);
}

TEST(VegetationWind, WeightsGrowWithHeightTrunksQuarteredWithoutFlutter) {
    // A trunk from y 0 up to -400 and leaves from -400 to -1000.
    Mesh mesh = joined({VertexBuilder().material(material(Kind::Trunk)).triangle({0, 0, 0}, {10, 0, 0}, {0, -400, 0}).build(),
                        VertexBuilder().material(material(Kind::Leaves)).triangle({0, -400, 0}, {10, -400, 0}, {0, -1000, 0}).build(),
                        VertexBuilder().material(kPlainMaterial).triangle({0, 500, 0}, {1, 500, 0}, {0, -5000, 0}).build()});
    // Heights are measured over the trunk and leaves together, from y 0 to -1000. The plain
    // triangle reaches from 500 to -5000 and must not count; if it did, the trunk's foot would not
    // get weight 0.
    vegetation::wind(mesh, materials(), builtin());
    // The sway weight is the top byte of the flags; the bits below it stay free for FOLIAGE and
    // FLUTTER.
    const auto weight = [](const rm::Vertex& v) { return v.flags >> 24; };
    EXPECT_EQ(mesh[0].flags, rm::FOLIAGE);  // the lowest: 0
    // 400 of 1,000 is 0.4, which gives 102 of 255, and a quarter of that in whole numbers is 25.
    EXPECT_EQ(weight(mesh[2]), uint32_t(std::round(0.4f * 255)) / 4);
    EXPECT_FALSE(mesh[2].flags & rm::FLUTTER);
    // The highest point gets the full 255, and leaves are not quartered. Unlike the trunk they
    // also carry the flutter flag.
    EXPECT_EQ(mesh[5].flags, rm::FOLIAGE | rm::FLUTTER | 255u << 24);
    EXPECT_EQ(mesh[6].flags, 0u);

    // A trunk at the very top of the span: 63.
    Mesh trunk = VertexBuilder().material(material(Kind::Trunk)).triangle({0, 0, 0}, {10, 0, 0}, {0, -400, 0}).build();
    vegetation::wind(trunk, materials(), builtin());
    // 255 / 4 is cut to 63, so no trunk vertex gets a greater weight.
    EXPECT_EQ(trunk[2].flags, rm::FOLIAGE | 63u << 24);
    // A span under 100 counts as 100.
    Mesh low = VertexBuilder().material(material(Kind::Grass)).triangle({0, 0, 0}, {10, 0, 0}, {0, -50, 0}).build();
    vegetation::wind(low, materials(), builtin());
    // Height 50 over the assumed span of 100 is 0.5, and 127.5 rounds up to 128. Measured over its
    // real span the tip would get 255, and low grass would sway like a treetop.
    EXPECT_EQ(low[2].flags >> 24, 128u);
}

// ---- Canopies -----------------------------------------------------------

// One upright triangle of the given area (units²), uv over 4 texels.
Mesh leafy_triangle(float area, uint32_t m = material(Kind::Leaves)) {
    // A right triangle with two equal sides has the area side² / 2, so this side gives the area
    // asked for: 649,000 needs about 1,139.
    const float side = std::sqrt(2 * area);
    return VertexBuilder()
        .material(m)
        .color({0.5f, 0.5f, 0.5f})
        .uv({0, 0}, {4, 0}, {0, 4})
        .triangle({0, 0, 0}, {side, 0, 0}, {0, -side, 0})
        .build();
}

TEST(VegetationCanopy, AttemptsByAreaLeavesOfTwelveVertices) {
    const auto mats = materials();
    struct Case {
        const char* name;
        Mesh mesh;
        bool dense;
        uint64_t budget;
        size_t leaves;
    };
    // On solid green each attempt grows a leaf, so the leaf count equals the attempts until the
    // budget ends it. A budget of 40 pays for three leaves, 36 vertices, and the 4 left over are
    // not spent on part of a fourth. Growth stops there and keeps what it has, where prepare()
    // would have dropped the card's change altogether.
    const Case cases[] = {
        {"zero area: two attempts", VertexBuilder().material(1).triangle({0, 0, 0}, {0, 0, 0}, {0, 0, 0}).build(),
         false, 1000, 2},
        {"ten times the area per leaf", leafy_triangle(649000), false, 1000, 10},
        {"dense: ten times its own", leafy_triangle(349000), true, 1000, 10},
        {"capped at 48", leafy_triangle(64900000), false, 100000, 48},
        {"capped at 80 when dense", leafy_triangle(64900000), true, 100000, 80},
        {"a budget of 11", leafy_triangle(649000), false, 11, 0},
        {"the budget runs out", leafy_triangle(649000), false, 40, 3},
        {"an invalid material", leafy_triangle(649000, 0), false, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t budget = c.budget;
        const auto out = botanical::canopy(c.mesh, mats, Kind::Leaves, c.dense, budget);
        ASSERT_EQ(out.size(), c.mesh.size() + 12 * c.leaves);
        EXPECT_TRUE(std::equal(c.mesh.begin(), c.mesh.end(), out.begin()));
        // Only new vertices are charged. The source triangles stay in the output at no cost,
        // unlike in prepare(), which charges for the whole split card.
        EXPECT_EQ(budget, c.budget - 12 * c.leaves);
        for (size_t i = c.mesh.size(); i < out.size(); ++i) {
            EXPECT_EQ(out[i].flags, 786448u);
            // A leaf takes the material of the triangle it grows on, so it is drawn with the same
            // texture.
            EXPECT_EQ(out[i].material, c.mesh[0].material);
        }
    }
    // Two vertices come back as they are.
    const Mesh whole = leafy_triangle(649000);
    // Fewer than three vertices make no triangle, so there is nothing to grow on.
    const Mesh two(whole.begin(), whole.begin() + 2);
    uint64_t budget = 1000;
    EXPECT_EQ(botanical::canopy(two, mats, Kind::Leaves, false, budget), two);
}

TEST(VegetationCanopy, TheSameInputGivesTheSameBytes) {
    const auto mats = materials();
    const Mesh mesh = joined({leafy_triangle(649000), leafy_triangle(200000)});
    uint64_t a = 1000, b = 1000;
    const auto first = botanical::canopy(mesh, mats, Kind::Shrub, true, a);
    const auto second = botanical::canopy(mesh, mats, Kind::Shrub, true, b);
    EXPECT_TRUE(morvek_test::meshes::same_bytes(first, second));
    // Both runs must also use up the same amount, or whatever is prepared next would get a
    // different budget.
    EXPECT_EQ(a, b);
    // Guards the comparison above, which would also hold if neither call had grown a leaf.
    EXPECT_GT(first.size(), mesh.size());
}

TEST(VegetationCanopy, LeavesGrowOnlyWhereTheTexelIsOpaqueAndOfTheKindsColour) {
    const std::array<uint8_t, 4> white{255, 255, 255, 255}, pink{250, 200, 220, 255}, green = kGreen,
                                 grey{128, 128, 128, 255}, orange{220, 120, 40, 255}, clear{100, 200, 100, 199};
    struct Case {
        Kind kind;
        std::array<uint8_t, 4> texel;
        bool grows;
    };
    // `clear` has the same colour as green but alpha 199, so it is turned down for its alpha
    // alone. Grey, which has no hue, still counts as leaf colour for leaves and shrubs.
    const Case cases[] = {
        {Kind::Blossoms, white, true}, {Kind::Blossoms, pink, true},  {Kind::Blossoms, green, false},
        {Kind::Leaves, green, true},   {Kind::Leaves, grey, true},    {Kind::Shrub, green, true},
        {Kind::Shrub, grey, true},     {Kind::Leaves, orange, false}, {Kind::Autumn, orange, true},
        {Kind::Autumn, green, false},  {Kind::Leaves, clear, false},
    };
    for (const Case& c : cases) {
        const auto mats = materials(solid(4, 4, c.texel));
        const Mesh mesh = leafy_triangle(649000);
        uint64_t budget = 1000;
        const auto out = botanical::canopy(mesh, mats, c.kind, false, budget);
        EXPECT_EQ(out.size() > mesh.size(), c.grows) << int(c.kind) << " " << int(c.texel[0]);
        // An attempt that finds no suitable texel costs nothing.
        if (!c.grows) { EXPECT_EQ(budget, 1000u); }
    }
    // Pixel data shorter than its size, or an empty image: no texels.
    for (Image broken : {Image{4, 4, std::vector<uint8_t>(63, 255)}, Image{0, 4, {}}}) {
        uint64_t budget = 1000;
        // A 4 × 4 image needs 64 bytes, so 63 is one short and the whole picture is ignored. The 3
        // vertices that remain are the source triangle.
        EXPECT_EQ(botanical::canopy(leafy_triangle(649000), materials(broken), Kind::Leaves, false, budget).size(), 3u);
    }
}

// ---- Variants -----------------------------------------------------------

TEST(VegetationVariant, TheBaseStaysAndTheTopMovesInFull) {
    // Spans x -50 to 50 and z -10 to 10, so the centre is at 0, 0. The base is the largest y, the
    // foot at 0, and the top is 200 above it.
    const Mesh tree = VertexBuilder().triangle({-50, 0, -10}, {50, 0, 10}, {0, -200, 0}).build();
    const auto shape = botanical::Shape::create(tree);
    EXPECT_EQ(shape, (botanical::Shape{0, 0, 0, 200}));
    // All points have the same y, so the measured height of 0 is raised to 1.
    EXPECT_EQ(botanical::Shape::create(VertexBuilder().triangle({0, 5, 0}, {1, 5, 0}, {0, 5, 1}).build()).height, 1.0f);
    const auto empty = botanical::Shape::create({});
    // With no vertices, the infinities that the search for the smallest and largest values starts
    // from are averaged, and that gives NaN. NaN is not equal even to itself, so the shape is
    // checked field by field and not with ==.
    EXPECT_TRUE(std::isnan(empty.center_x) && std::isnan(empty.center_z));
    EXPECT_EQ(empty.base, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(empty.height, 1.0f);

    // h for (1000, -200, 5000) worked by hand modulo 2^32: 0x10ac11a1.
    const auto v = shape.variant(1000, uint32_t(-200), 5000);
    // This matrix entry is the sine of the turn, so asin gives back the angle.
    EXPECT_NEAR(std::asin(v.rotation[2][0]), -0.0227194f, 1e-6);
    EXPECT_FLOAT_EQ(v.rotation[0][2], -v.rotation[2][0]);
    // The y row stays that of no rotation: a variant turns about the vertical only.
    EXPECT_EQ(v.rotation[1], (std::array<float, 3>{0, 1, 0}));
    EXPECT_NEAR(v.scale[0], 0.9660538f, 1e-6);
    EXPECT_NEAR(v.scale[1], 0.9895124f, 1e-6);
    EXPECT_NEAR(v.scale[2], 1.0155756f, 1e-6);
    EXPECT_NEAR(v.phase, 2.2805493f, 1e-5);
    EXPECT_EQ(shape.variant(1000, uint32_t(-200), 5000), v);
    // A step of 1 in one coordinate is enough for another variant, while the same placement gets
    // the same one each time, as the line above checks.
    EXPECT_NE(shape.variant(1000, uint32_t(-200), 5001), v);

    rm::Vertex base = tree[0];
    base.normal = {0, 0, -1};
    v.vertex(base);
    // Must match exactly, though this vertex is off the axis at x -50. Neither the turn nor the
    // scale moves a vertex at the base, so the plant keeps its footing.
    EXPECT_EQ(base.position, tree[0].position);
    // The top: turned and scaled, leaning by the bend.
    rm::Vertex top;
    // Lies on the axis, so turn and sideways scale have nothing to act on, and a change in x or z
    // can come only from the lean.
    top.position = {0, -200, 0};
    v.vertex(top);
    // The lean grows with the height, here 200. With the phase 2.2805 it comes to about 5.6 in x
    // and, by the next line, -10.3 in z.
    const float lean_x = (0.035f * std::sin(v.phase) * std::cos(v.phase) + 0.06f * std::sin(v.phase)) * 200;
    const float lean_z = (0.025f * std::sin(v.phase) * std::cos(v.phase) + 0.06f * std::cos(v.phase)) * 200;
    EXPECT_NEAR(top.position[0], lean_x, 1e-3f);
    // The height is scaled from the base: -200 × 0.98951 ≈ -197.9.
    EXPECT_NEAR(top.position[1], -200 * v.scale[1], 1e-3f);
    EXPECT_NEAR(top.position[2], lean_z, 1e-3f);
    // Normals follow the inverse scale, unit length.
    const float c = v.rotation[0][0], s = v.rotation[2][0];
    const Point m{s / v.scale[2] * -1.0f, 0, c * -1.0f / v.scale[2]};
    // The normal had only a z part, so dividing by the scale changes its length alone, and
    // bringing it back to unit length leaves (-s, 0, -c). It turns even though the position at the
    // base did not move.
    EXPECT_NEAR(base.normal[0], m[0] / std::hypot(m[0], m[2]), 1e-6f);
    EXPECT_NEAR(base.normal[2], m[2] / std::hypot(m[0], m[2]), 1e-6f);
}

// ---- Bamboo -------------------------------------------------------------

// A texture of `width` columns, 8 rows, opaque in the listed columns.
Image stalk_texture(uint32_t width, std::vector<std::pair<uint32_t, uint32_t>> opaque) {
    // Starts fully transparent; only the alpha byte of the listed columns is raised. A pair leaves
    // out its end, so {4, 5} is column 4 alone.
    Image out = solid(width, 8, {80, 160, 60, 0});
    for (const auto& [start, end] : opaque)
        for (uint32_t x = start; x < end; ++x)
            for (uint32_t y = 0; y < 8; ++y) out.pixels[(y * width + x) * 4 + 3] = 255;
    return out;
}

// An upright card facing -z over x 0 to `wide`, from y 0 up to -`tall`,
// leaning back so that its normal has the given |y|.
Mesh bamboo_card(float wide, float tall, float normal_y = 0) {
    // Chosen so that back / √(tall² + back²) equals normal_y: for 0.6 the top moves back by 0.75 ×
    // tall. It needs a value below 1, where the root would become zero.
    const float back = normal_y == 0 ? 0 : tall * normal_y / std::sqrt(1 - normal_y * normal_y);
    return VertexBuilder()
        .material(material(Kind::Bamboo))
        .quad({0, -tall, back}, {wide, -tall, back}, {wide, 0, 0}, {0, 0, 0})
        .build();
}

TEST(VegetationBamboo, OneStalkPerOpaqueRunWithinTheBudget) {
    const auto one = materials(stalk_texture(64, {{0, 64}}));
    struct Case {
        const char* name;
        Mesh card;
        size_t segments;  // 0: unchanged
    };
    const Case cases[] = {
        {"|n.y| 0.71 lies flat", bamboo_card(640, 1600, 0.71f), 0},
        {"|n.y| 0.69 stands", bamboo_card(640, 1600, 0.69f), 2},
        {"1,600 tall", bamboo_card(640, 1600), 2},
        {"100 tall", bamboo_card(640, 100), 1},
        {"50,000 tall", bamboo_card(640, 50000), 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t budget = 100000;
        const auto out = bamboo::stalks(c.card, one, budget);
        // A card taken as lying flat comes back unchanged and costs nothing.
        if (c.segments == 0) {
            EXPECT_EQ(out, c.card);
            EXPECT_EQ(budget, 100000u);
        } else {
            // Each segment takes 48 vertices, and the stalk replaces the card: none of the card's
            // own vertices remain, whereas canopy() keeps its source triangles.
            EXPECT_EQ(out.size(), 48 * c.segments);
            EXPECT_EQ(budget, 100000 - 48 * c.segments);
            for (const auto& v : out) EXPECT_EQ(v.flags, 262160u);
        }
    }

    // Radii: one column of 64 on a 640-wide card is 4.5, raised to 10; 32
    // columns are 144, lowered to 120. Two runs, one budget of exactly their cost.
    const auto two = materials(stalk_texture(64, {{4, 5}, {32, 64}}));
    uint64_t budget = 2 * 2 * 48;
    const auto out = bamboo::stalks(bamboo_card(640, 1600), two, budget);
    ASSERT_EQ(out.size(), 2u * 2 * 48);
    EXPECT_EQ(budget, 0u);
    // Takes the largest distance from the upright axis over one stalk's 96 vertices, two segments
    // of 48. Each stalk's vertices lie together, so the second one starts at 96.
    const auto radius = [&](size_t first, float axis_x) {
        float r = 0;
        for (size_t i = first; i < first + 96; ++i)
            r = std::max(r, std::hypot(out[i].position[0] - axis_x, out[i].position[2]));
        return r;
    };
    // Columns run against x on this card. Column 4 has its middle at 4.5 / 64 × 640 = 45, so the
    // axis is at 640 - 45 = 595. The unraised radius is 0.45 of the run's width, which is 10 here.
    EXPECT_NEAR(radius(0, 595), 10, 1e-3f);
    // Columns 32 to 63 have their middle at 480, which puts the axis at 640 - 480 = 160.
    EXPECT_NEAR(radius(96, 160), 120, 1e-3f);
    // One vertex short: the card stays and nothing is charged.
    uint64_t short_budget = 2 * 2 * 48 - 1;
    // 191 would pay for the first stalk's 96, but the card is replaced as a whole or not at all.
    // Stopping halfway would leave only some of its stalks.
    EXPECT_EQ(bamboo::stalks(bamboo_card(640, 1600), two, short_budget), bamboo_card(640, 1600));
    EXPECT_EQ(short_budget, 2u * 2 * 48 - 1);
    // A texture with no opaque column, or no usable texels.
    for (const Image& none : {stalk_texture(64, {}), Image{64, 8, {}}}) {
        uint64_t b = 1000;
        // The second image claims 64 × 8 pixels but holds no bytes, and it is treated like one
        // without opaque columns: the card is kept.
        EXPECT_EQ(bamboo::stalks(bamboo_card(640, 1600), materials(none), b), bamboo_card(640, 1600));
    }
}

}  // namespace stage_vegetation
}  // namespace
