/*
 * Pins the culling that decides which vertex ranges are drawn into a view or shadow face and which
 * texels they touch. Lists are cut into chunks with bounds, a frustum tests those bounds, and the
 * survivors become draw ranges plus a damage rectangle. Foliage runs through all of it with a
 * margin that grows with the sway. Doubtful input is treated by purpose: a NaN box is not visible,
 * yet its projected rectangle covers the whole target.
 */
#include "pc/render_mesh/culling.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "pc/visuals/mesh/indexed.h"
#include "tests/support/vertex_builder.h"

namespace morvek_pc::render_mesh {
namespace {

namespace culling = morvek_pc::renderer::culling;
namespace rm = morvek_pc::render_mesh;
using culling::Aabb;
using culling::Chunk;
using culling::Frustum;
using culling::Rect;
using rm::Vertex;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Frustum, BoxTestHasAThousandthOfTolerance) {
    // The identity's left plane is x >= -1.
    const Frustum f = Frustum::create(glm::mat4(1.0f));
    struct Case {
        const char* name;
        Aabb box;
        float margin;
        bool inside;
    };
    // The planes accept a distance down to about -0.001, so 0.0005 outside passes and 0.002 does
    // not. A margin is added on top: -1.5 + 0.6 = -0.9 lies within x >= -1. The box at z -2 to -1
    // fails because depth runs from 0 to 1, not from -1.
    const Case cases[] = {
        {"inside", {{-0.5f, -0.5f, 0.2f}, {0.5f, 0.5f, 0.8f}}, 0, true},
        {"touching from outside", {{-3, 0, 0.5f}, {-1, 0, 0.5f}}, 0, true},
        {"0.0005 outside", {{-3, 0, 0.5f}, {-1.0005f, 0, 0.5f}}, 0, true},
        {"0.002 outside", {{-3, 0, 0.5f}, {-1.002f, 0, 0.5f}}, 0, false},
        {"brought in by the margin", {{-3, 0, 0.5f}, {-1.5f, 0, 0.5f}}, 0.6f, true},
        {"behind the near plane", {{0, 0, -2}, {0, 0, -1}}, 0, false},
        {"past the far plane", {{0, 0, 2}, {0, 0, 3}}, 0, false},
        {"not a number", {{kNaN, 0, 0.5f}, {0, 0, 0.5f}}, 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(f.contains(c.box, c.margin), c.inside) << c.name;
}

TEST(Frustum, FoliageChunksAreTestedWithTheSwayMargin) {
    const Frustum f = Frustum::create(glm::mat4(1.0f));
    // 51 units left of the left plane.
    const Aabb box{{-60, 0, 0.5f}, {-52, 0, 0.5f}};
    // The same box with and without a foliage part, so only the sway margin can tell the two
    // apart. A chunk without bounds is never visible.
    const Chunk plain{box, std::nullopt, 0, 3};
    const Chunk foliage{box, box, 0, 3};
    const Chunk nothing{std::nullopt, std::nullopt, 0, 3};
    EXPECT_FALSE(f.any_visible(std::vector<Chunk>{plain, nothing}, 0.5f));
    EXPECT_FALSE(f.any_visible(std::vector<Chunk>{foliage}, 0.0f));
    EXPECT_TRUE(f.any_visible(std::vector<Chunk>{nothing, foliage}, 0.5f));
    // The size of the sway counts, not its sign. At 0.5 either way the margin is 52, enough to
    // bridge the 51 units.
    EXPECT_TRUE(f.any_visible(std::vector<Chunk>{foliage}, -0.5f));
    EXPECT_FALSE(f.any_visible({}, 1.0f));
}

TEST(Rect, ProjectedBoxesGrowByATexelAndNeverVanish) {
    const glm::mat4 perspective = glm::perspectiveRH_ZO(1.0f, 1.0f, 1.0f, 100.0f);
    struct Case {
        const char* name;
        glm::mat4 matrix;
        Aabb box;
        Rect rect;
    };
    // Rectangles are left, top, right, bottom in texels, with y pointing down. On 256 texels the
    // centre is 128, and one texel of growth gives 127 to 129. In the second case y 0.1 lands at
    // 115.2, is rounded down to 115 and grown to 114. Boxes beside the target are clamped to a
    // strip one texel wide instead of an empty one. A box reaching behind the eye has no usable
    // projection, so it takes the whole target.
    const Case cases[] = {
        {"point in the middle", glm::mat4(1.0f), {{0, 0, 0.5f}, {0, 0, 0.5f}}, {127, 127, 129, 129}},
        {"left of the target", glm::mat4(1.0f), {{-9, 0, 0.5f}, {-8, 0.1f, 0.5f}}, {0, 114, 1, 129}},
        {"right of the target", glm::mat4(1.0f), {{8, -0.1f, 0.5f}, {9, 0, 0.5f}}, {255, 127, 256, 142}},
        {"straddling the eye", perspective, {{-0.1f, -0.1f, -1}, {0.1f, 0.1f, 1}}, {0, 0, 256, 256}},
        {"not a number", glm::mat4(1.0f), {{kNaN, 0, 0}, {0, 0, 0}}, {0, 0, 256, 256}},
    };
    for (const auto& c : cases) EXPECT_EQ(Rect::projected(c.box, c.matrix, 256, 0.0f), c.rect) << c.name;
}

// Triangle i stands at x = i and has three vertices of its own, so a chunk's largest x tells which
// triangle it ends with.
std::vector<Vertex> packed(size_t triangles, uint32_t flags = rm::SCENERY) {
    morvek_test::VertexBuilder b;
    b.flags(flags);
    for (size_t i = 0; i < triangles; ++i) b.triangle({float(i), 0, 0}, {float(i), 1, 0}, {float(i), 0, 1});
    return b.build();
}

TEST(Chunks, ListsAreCutEvery1536VerticesAndAtGaps) {
    // Starts with a stale chunk to show that the output list is replaced, not appended to, even
    // when there are no vertices.
    std::vector<Chunk> chunks{Chunk{}};
    EXPECT_FALSE(culling::update_chunks({}, chunks));
    EXPECT_TRUE(chunks.empty());

    // 3000 vertices are cut at 1536, which is 512 whole triangles, so no triangle is split between
    // chunks. The returned box covers the scenery of the whole list, hence x 999 from the last
    // triangle.
    auto scenery = culling::update_chunks(packed(1000), chunks);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].start, 0u);
    EXPECT_EQ(chunks[0].end, 1536u);
    EXPECT_EQ(chunks[1].end, 3000u);
    ASSERT_TRUE(scenery);
    EXPECT_EQ(scenery->max[0], 999.0f);

    // Vertex 3 starts the next triangle 6000 (or exactly 5000) units on.
    for (const auto& [gap, count] : {std::pair{6000.0f, 2u}, std::pair{5000.0f, 1u}}) {
        auto list = packed(2);
        // Vertex 2 lies at z 1, so 1 + gap makes the jump exactly the gap. The limit itself does
        // not cut, only a larger jump does.
        for (size_t i = 3; i < 6; ++i) list[i].position = {0, 0, 1 + gap};
        culling::update_chunks(list, chunks);
        ASSERT_EQ(chunks.size(), count) << gap;
        if (count == 2) {
            EXPECT_EQ(chunks[0].end, 3u);
        }
    }
}

TEST(Chunks, ExcludedVerticesHaveNoBoundsAndFoliageItsBox) {
    std::vector<Chunk> chunks;
    for (const uint32_t flag : {rm::WATER, rm::ALPHA, rm::SCREEN, rm::DEBUG}) {
        culling::update_chunks(packed(2, flag), chunks);
        ASSERT_EQ(chunks.size(), 1u);
        // The chunk still spans its vertices; only its box is absent, which keeps it from being
        // found visible.
        EXPECT_FALSE(chunks[0].bounds) << flag;
    }
    // The foliage box covers its whole triangle, water corner included.
    auto list = packed(2);
    // One foliage vertex is enough to take in the whole triangle.
    list[3].flags |= rm::FOLIAGE;
    list[4].flags |= rm::WATER;
    list[4].position = {50, 50, 50};
    culling::update_chunks(list, chunks);
    ASSERT_TRUE(chunks[0].foliage);
    EXPECT_EQ(chunks[0].foliage->min, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(chunks[0].foliage->max, (std::array<float, 3>{50, 50, 50}));
    // The ordinary bounds still leave out the water corner at 50, so the foliage box can be larger
    // than the bounds of its own chunk.
    EXPECT_EQ(chunks[0].bounds->max, (std::array<float, 3>{1, 1, 1}));
}

TEST(Chunks, IndexedRangesMakeOneChunkEach) {
    rm::Indexed mesh;
    mesh.vertices = packed(2);
    mesh.indices = {0, 1, 2, 3, 4, 5};
    mesh.ranges = {{0, 3, 0, 3}, {3, 6, 3, 6}};
    std::vector<Chunk> chunks;
    const auto scenery = mesh.update_chunks(chunks);
    ASSERT_EQ(chunks.size(), 2u);
    // For an indexed mesh, start and end count positions in the index list, not vertices.
    EXPECT_EQ(chunks[1].start, 3u);
    EXPECT_EQ(chunks[1].bounds->min[0], 1.0f);
    EXPECT_EQ(scenery->max[0], 1.0f);
    // Without ranges the index list is cut; an index past the vertices
    // counts for nothing.
    mesh.ranges.clear();
    // There are six vertices, so 99 names none. It must be skipped before it is looked up, yet it
    // still counts towards the chunk's end of 6.
    mesh.indices = {0, 1, 2, 3, 4, 99};
    mesh.update_chunks(chunks);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].end, 6u);
    EXPECT_EQ(chunks[0].bounds->max[0], 1.0f);
}

TEST(Spatial, WholeTrianglesNonFoliageFirstThenByCell) {
    // Each triangle is collapsed to a point, so positions 0, 3, 6 and 9 of the result identify the
    // four triangles.
    morvek_test::VertexBuilder b;
    b.flags(rm::FOLIAGE).triangle({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    b.flags(0).triangle({12000, 0, 0}, {12000, 0, 0}, {12000, 0, 0});
    b.triangle({100, 0, 0}, {100, 0, 0}, {100, 0, 0});
    b.triangle({100, 0, 6000}, {100, 0, 6000}, {100, 0, 6000});
    auto list = b.build();
    // A thirteenth vertex forms no whole triangle and is dropped, leaving 12.
    list.push_back(list[0]);
    const auto ordered = culling::spatial(list);
    ASSERT_EQ(ordered.size(), 12u);
    EXPECT_EQ(ordered[0].position[0], 100.0f);
    EXPECT_EQ(ordered[0].position[2], 0.0f);
    EXPECT_EQ(ordered[3].position[2], 6000.0f);
    EXPECT_EQ(ordered[6].position[0], 12000.0f);
    // The foliage triangle comes last although it lies at the origin and was added first.
    EXPECT_EQ(ordered[9].flags, rm::FOLIAGE);
    EXPECT_EQ(culling::spatial(packed(1)).size(), 3u);
}

}  // namespace

// --- Volumes, damage and the chunks of a shadow face ---------------------------------

namespace {

using culling::Damage;
using culling::Volume;

// A box-shaped view volume: camera space x, y within the extents and
// depth 0 at z = near, 1 at z = far along -z, placed by `placement`.
glm::mat4 boxed(float x, float y, float near, float far, const glm::mat4& placement = glm::mat4(1.0f)) {
    // The inverse takes world points back into the box's own camera space, so the placement reads
    // as where the box stands in the world.
    return glm::orthoRH_ZO(-x, x, -y, y, near, far) * glm::inverse(placement);
}

TEST(Volume, CornersNearFirstAndOverlapWithinTwoUnits) {
    const glm::mat4 m = boxed(10, 10, 0, 100);
    const Volume v = Volume::create(m);
    EXPECT_EQ(v.planes, Frustum::create(m).planes);
    // Corner 0 is the near one with the lowest x and y, and corner 7 is opposite to it. Index 1
    // changes x and index 4 moves to the far face.
    const std::array<float, 3> first{-10, -10, 0}, last{10, 10, -100};
    for (size_t a = 0; a < 3; ++a) {
        EXPECT_NEAR(v.corners[0][a], first[a], 1e-4);
        EXPECT_NEAR(v.corners[7][a], last[a], 1e-3);
    }
    EXPECT_NEAR(v.corners[1][0], 10, 1e-4) << "x first";
    EXPECT_NEAR(v.corners[4][2], -100, 1e-3) << "then the far corners";

    EXPECT_TRUE(v.intersects(v));
    struct Case {
        float shift;  // along the view, beyond the far plane
        bool overlap;
    };
    for (const Case c : {Case{101, true}, Case{101.9f, true}, Case{102.5f, false}, Case{500, false}}) {
        // Translating the input by +shift moves the volume itself by -shift in z. The first volume
        // ends at z -100, so a shift of 101.9 leaves a gap of 1.9, which still counts as overlap,
        // and 102.5 leaves 2.5, which does not. Both call orders must agree.
        const Volume behind = Volume::create(m * glm::translate(glm::mat4(1.0f), {0, 0, c.shift}));
        EXPECT_EQ(v.intersects(behind), c.overlap) << c.shift;
        EXPECT_EQ(behind.intersects(v), c.overlap) << c.shift;
    }
}

TEST(Volume, OnlyFacePlanesSeparate) {
    // Two long bars crossing 10 units apart, each turned 45 degrees about
    // its length: only the axis across both lengths parts them.
    const glm::mat4 along_x = boxed(100, 1, -1, 1, glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), {1, 0, 0}));
    const glm::mat4 raised = glm::translate(glm::mat4(1.0f), {0, 0, 10});
    const glm::mat4 along_y = boxed(1, 100, -1, 1, raised * glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), {0, 1, 0}));
    // Turned by 45 degrees, each bar reaches about 1.41 up or down, so more than 7 units lie
    // between them. No face points straight along z, so the test still answers true. Only false
    // proves that two volumes are apart.
    EXPECT_TRUE(Volume::create(along_x).intersects(Volume::create(along_y)));
    // Unturned, the second bar's own faces part them.
    const glm::mat4 flat = boxed(1, 100, -1, 1, raised);
    EXPECT_FALSE(Volume::create(along_x).intersects(Volume::create(flat)));
}

TEST(Damage, UnionsAndRegions) {
    // Left and right come from a, top and bottom from b, so taking over either rectangle whole
    // would fail.
    const Rect a{2, 3, 10, 12}, b{5, 1, 8, 20};
    Rect same = a;
    EXPECT_EQ(same.union_with(a), a);
    Rect grown = a;
    EXPECT_EQ(grown.union_with(b), (Rect{2, 1, 10, 20}));
    EXPECT_EQ(grown, (Rect{2, 1, 10, 20})) << "in place";

    // Unlike the rectangle's union, which changes its object, the union of damages works on const
    // objects and returns a new one. A part missing on one side is taken from the other.
    const Damage none;
    const Damage moving{a, std::nullopt};
    const Damage swaying{std::nullopt, b};
    EXPECT_EQ(none.union_with(none), none);
    EXPECT_EQ(moving.union_with(swaying), (Damage{a, b}));
    EXPECT_EQ(swaying.union_with(moving), (Damage{a, b}));
    const Damage both{a, b};
    EXPECT_EQ(both.union_with(Damage{b, a}), (Damage{Rect{2, 1, 10, 20}, Rect{2, 1, 10, 20}}));
    // The argument says whether the swaying part is included; without it only the moving part
    // counts.
    EXPECT_EQ(swaying.region(false), std::nullopt);
    EXPECT_EQ(swaying.region(true), b);
    EXPECT_EQ(both.region(false), a);
    EXPECT_EQ(both.region(true), (Rect{2, 1, 10, 20}));
    EXPECT_EQ(none.region(true), std::nullopt);
}

// Face looking down -z over x, y within 100, depth 0 to 1000.
const glm::mat4 kFace = boxed(100, 100, 0, 1000);

// The box is centred on y 0, which keeps it well within the face's height.
Aabb around(float x, float z, float half = 5) { return {{x - half, -half, z - half}, {x + half, half, z + half}}; }

TEST(ShadowCull, OrderMergesAndDamageByFaceAndMesh) {
    const Frustum f = Frustum::create(kFace);
    const std::vector<Chunk> chunks = {
        {around(0, -900), std::nullopt, 0, 3},
        {around(0, -100), std::nullopt, 10, 13},
        {around(0, -500), around(0, -500), 20, 23},
        {around(0, -50), around(0, -50), 30, 33},
        {around(500, -50), std::nullopt, 40, 43},  // outside
        {std::nullopt, std::nullopt, 50, 53},      // nothing drawn
    };
    using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
    struct Case {
        const char* what;
        bool indexed;
        uint32_t size;
        Ranges ranges;
    };
    // The nearest chunk, at z -50, is foliage and still comes after the solid ones on the large
    // face. Solid chunks run -100 then -900, foliage -50 then -500. The small face and the indexed
    // mesh keep the order of the list.
    const Case cases[] = {
        {"small face: chunk order", false, 1024, {{0, 3}, {10, 13}, {20, 23}, {30, 33}}},
        {"large face: nearest first, foliage last", false, 2048, {{10, 13}, {0, 3}, {30, 33}, {20, 23}}},
        {"indexed: chunk order", true, 4096, {{0, 3}, {10, 13}, {20, 23}, {30, 33}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto culled = f.cull(chunks, 0, c.indexed, kFace, c.size);
        EXPECT_EQ(culled.ranges, c.ranges);
        EXPECT_TRUE(culled.foliage);
        // The sway is 0, so foliage is reported as drawn but adds no swaying damage. Moving damage
        // appears only for the indexed mesh.
        EXPECT_FALSE(culled.damage.swaying);
        EXPECT_EQ(culled.damage.moving.has_value(), c.indexed);
    }

    // Touching ranges merge when drawn one after the other.
    const std::vector<Chunk> halves = {{around(0, -10), std::nullopt, 0, 1536},
                                       {around(0, -20), std::nullopt, 1536, 3000}};
    EXPECT_EQ(f.cull(halves, 0, false, kFace, 512).ranges, (Ranges{{0, 3000}}));
    // The first half is also the nearer one, so sorting by depth keeps the two ranges adjacent and
    // they still merge.
    EXPECT_EQ(f.cull(halves, 0, false, kFace, 2048).ranges, (Ranges{{0, 3000}}));

    // An indexed mesh's visible chunks grow the moving damage by their
    // projected boxes; one outside adds nothing.
    const auto posed = f.cull(std::vector<Chunk>{chunks[0], chunks[4], chunks[3]}, 0.5f, true, kFace, 256);
    // Solid chunks are projected with a margin of 2 units, foliage at sway 0.5 with 52. Using 2
    // for both would leave out texels the leaves can reach.
    Rect expected = Rect::projected(*chunks[0].bounds, kFace, 256, 2);
    expected.union_with(Rect::projected(*chunks[3].bounds, kFace, 256, 52));
    EXPECT_EQ(posed.damage, (Damage{expected, std::nullopt})) << "no swaying damage for indexed meshes";
}

TEST(ShadowCull, FoliageSwaysIntoTheDamageWithItsMargin) {
    const Frustum f = Frustum::create(kFace);
    // Foliage 51 units left of the face, beside a visible chunk.
    const Aabb leaves{{-160, 0, -200}, {-151, 1, -190}};
    const std::vector<Chunk> chunks = {{around(0, -100), std::nullopt, 0, 3}, {leaves, leaves, 3, 6}};
    // Without sway the leaves stay outside the face, so only the solid chunk is drawn.
    EXPECT_EQ(f.cull(chunks, 0, false, kFace, 512).damage, Damage{}) << "no sway, no swaying damage";
    const auto swayed = f.cull(chunks, 0.5f, false, kFace, 512);
    EXPECT_EQ(swayed.damage, (Damage{std::nullopt, Rect::projected(leaves, kFace, 512, 52)}));
    // Ranges 0 to 3 and 3 to 6 touch and become one.
    EXPECT_EQ(swayed.ranges, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 6}})) << "the margin brought it in";
    EXPECT_EQ(f.cull(chunks, 0.4f, false, kFace, 512).damage, Damage{}) << "margin 42: still outside";

    // Nothing drawn: no damage, whatever sways.
    const Aabb inside = around(0, -100);
    // Visibility goes by the chunk's bounds, here far outside even at full sway. The foliage box
    // within the face neither brings the chunk in nor adds damage.
    const std::vector<Chunk> hidden = {{around(900, -100), inside, 0, 3}};
    const auto none = f.cull(hidden, 1.0f, false, kFace, 512);
    EXPECT_TRUE(none.ranges.empty());
    EXPECT_EQ(none.damage, Damage{});
}

}  // namespace
}  // namespace morvek_pc::render_mesh
