/*
 * Tests culling from single boxes up to whole vertex lists. A frustum taken from a matrix is asked
 * about boxes and chunks, a box is projected to a rectangle of texels, and vertex or index lists
 * are cut into chunks whose boxes a frustum can test. The chunk functions refill a vector handed
 * in by the caller and return the bounds of the scenery over all chunks. The last test orders
 * triangles so that neighbours in the list are neighbours in space.
 */
#include "pc/renderer/culling.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "tests/support/vertex_builder.h"

namespace {

namespace culling = morvek_pc::renderer::culling;
namespace rm = morvek_pc::render_mesh;
using culling::Aabb;
using culling::Chunk;
using culling::Frustum;
using culling::Rect;
using rm::Vertex;

// Comparisons with it are false, so a box holding it could slip through a badly phrased test. The
// two users answer differently: contains() says outside, while Rect::projected() falls back to the
// whole target.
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
    // The margin case passes because -1.5 + 0.6 = -0.9 lies right of -1. The box ending at z = -1
    // would touch a near plane at -1; being refused, it shows that depth runs from 0.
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
    // A chunk holds its bounds, its foliage box, then the start and end of its vertices. The
    // foliage box alone is widened by the sway, and a chunk with neither box is not visible.
    const Chunk plain{box, std::nullopt, 0, 3};
    const Chunk foliage{box, box, 0, 3};
    const Chunk nothing{std::nullopt, std::nullopt, 0, 3};
    EXPECT_FALSE(f.any_visible(std::vector<Chunk>{plain, nothing}, 0.5f));
    EXPECT_FALSE(f.any_visible(std::vector<Chunk>{foliage}, 0.0f));
    EXPECT_TRUE(f.any_visible(std::vector<Chunk>{nothing, foliage}, 0.5f));
    // A negative sway widens the box as much as a positive one, so its size counts and not its
    // sign.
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
    // Rectangles are left, top, right, bottom. The middle point lands on texel 128 and grows to
    // 127..129. For the box on the left, y = 0.1 gives 0.45 * 256 = 115.2, rounded down and grown
    // to 114, while x is clamped to a strip one texel wide.
    const Case cases[] = {
        {"point in the middle", glm::mat4(1.0f), {{0, 0, 0.5f}, {0, 0, 0.5f}}, {127, 127, 129, 129}},
        {"left of the target", glm::mat4(1.0f), {{-9, 0, 0.5f}, {-8, 0.1f, 0.5f}}, {0, 114, 1, 129}},
        {"right of the target", glm::mat4(1.0f), {{8, -0.1f, 0.5f}, {9, 0, 0.5f}}, {255, 127, 256, 142}},
        {"straddling the eye", perspective, {{-0.1f, -0.1f, -1}, {0.1f, 0.1f, 1}}, {0, 0, 256, 256}},
        {"not a number", glm::mat4(1.0f), {{kNaN, 0, 0}, {0, 0, 0}}, {0, 0, 256, 256}},
    };
    for (const auto& c : cases) EXPECT_EQ(Rect::projected(c.box, c.matrix, 256, 0.0f), c.rect) << c.name;
}

std::vector<Vertex> packed(size_t triangles, uint32_t flags = rm::SCENERY) {
    morvek_test::VertexBuilder b;
    b.flags(flags);
    // Triangle i lies in the plane x = i, so the largest x of a box tells which triangle was the
    // last to enter it.
    for (size_t i = 0; i < triangles; ++i) b.triangle({float(i), 0, 0}, {float(i), 1, 0}, {float(i), 0, 1});
    return b.build();
}

TEST(Chunks, ListsAreCutEvery1536VerticesAndAtGaps) {
    // The vector starts with a stale chunk to show that an empty list clears it.
    std::vector<Chunk> chunks{Chunk{}};
    EXPECT_FALSE(culling::update_chunks({}, chunks));
    EXPECT_TRUE(chunks.empty());

    auto scenery = culling::update_chunks(packed(1000), chunks);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].start, 0u);
    // 1536 vertices are 512 whole triangles, so the cut splits none; the second chunk takes the
    // remaining 1464.
    EXPECT_EQ(chunks[0].end, 1536u);
    EXPECT_EQ(chunks[1].end, 3000u);
    ASSERT_TRUE(scenery);
    EXPECT_EQ(scenery->max[0], 999.0f);

    // Vertex 3 starts the next triangle 6000 (or exactly 5000) units on.
    for (const auto& [gap, count] : {std::pair{6000.0f, 2u}, std::pair{5000.0f, 1u}}) {
        auto list = packed(2);
        // Vertex 2 sits at z = 1, hence 1 + gap. A gap of exactly 5000 still joins the two
        // triangles.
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
        EXPECT_FALSE(chunks[0].bounds) << flag;
    }
    // The foliage box covers its whole triangle, water corner included.
    auto list = packed(2);
    list[3].flags |= rm::FOLIAGE;
    list[4].flags |= rm::WATER;
    list[4].position = {50, 50, 50};
    culling::update_chunks(list, chunks);
    ASSERT_TRUE(chunks[0].foliage);
    EXPECT_EQ(chunks[0].foliage->min, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(chunks[0].foliage->max, (std::array<float, 3>{50, 50, 50}));
    // The water corner at 50 is left out here, though the foliage box above includes it.
    EXPECT_EQ(chunks[0].bounds->max, (std::array<float, 3>{1, 1, 1}));
}

TEST(Chunks, IndexedRangesMakeOneChunkEach) {
    rm::Indexed mesh;
    mesh.vertices = packed(2);
    mesh.indices = {0, 1, 2, 3, 4, 5};
    mesh.ranges = {{0, 3, 0, 3}, {3, 6, 3, 6}};
    std::vector<Chunk> chunks;
    const auto scenery = culling::update_indexed_chunks(mesh, chunks);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[1].start, 3u);
    EXPECT_EQ(chunks[1].bounds->min[0], 1.0f);
    EXPECT_EQ(scenery->max[0], 1.0f);
    // Without ranges the index list is cut; an index past the vertices
    // counts for nothing.
    mesh.ranges.clear();
    mesh.indices = {0, 1, 2, 3, 4, 99};
    culling::update_indexed_chunks(mesh, chunks);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].end, 6u);
    EXPECT_EQ(chunks[0].bounds->max[0], 1.0f);
}

TEST(Spatial, WholeTrianglesNonFoliageFirstThenByCell) {
    morvek_test::VertexBuilder b;
    b.flags(rm::FOLIAGE).triangle({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    b.flags(0).triangle({12000, 0, 0}, {12000, 0, 0}, {12000, 0, 0});
    b.triangle({100, 0, 0}, {100, 0, 0}, {100, 0, 0});
    b.triangle({100, 0, 6000}, {100, 0, 6000}, {100, 0, 6000});
    auto list = b.build();
    // A lone 13th vertex makes no triangle and is dropped, which leaves 12.
    list.push_back(list[0]);
    const auto ordered = culling::spatial(list);
    ASSERT_EQ(ordered.size(), 12u);
    EXPECT_EQ(ordered[0].position[0], 100.0f);
    EXPECT_EQ(ordered[0].position[2], 0.0f);
    // Cells are ordered by x before z: (100, 6000) comes ahead of (12000, 0).
    EXPECT_EQ(ordered[3].position[2], 6000.0f);
    EXPECT_EQ(ordered[6].position[0], 12000.0f);
    EXPECT_EQ(ordered[9].flags, rm::FOLIAGE);
    EXPECT_EQ(culling::spatial(packed(1)).size(), 3u);
}

}  // namespace
