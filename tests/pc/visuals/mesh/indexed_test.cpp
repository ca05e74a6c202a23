/*
 * Checks that an indexed mesh gives each listed vertex a fresh index of its own, and that clearing
 * it empties the lists without giving up their storage. The source vertices carry their own number
 * as x, so an expected position shows at once which one landed where. Clearing also resets the
 * attached pose but keeps its limits, and the pose takes a new token when clear is given one.
 */
#include "pc/visuals/mesh/indexed.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/vertex_builder.h"

namespace {

namespace rm = morvek_pc::render_mesh;
namespace posing = morvek_pc::visuals::posing;
using ::testing::ElementsAre;

// Gives 3 * count vertices whose x equals their place in the list, so numbered(2) runs from x = 0
// to x = 5.
std::vector<rm::Vertex> numbered(size_t count) {
    morvek_test::VertexBuilder builder;
    for (size_t i = 0; i < count; ++i)
        builder.triangle({float(3 * i), 0, 0}, {float(3 * i + 1), 0, 0}, {float(3 * i + 2), 0, 0});
    return builder.build();
}

TEST(Indexed, ExtendAppendsFreshIndices) {
    rm::Indexed mesh;
    const auto five = numbered(2);
    mesh.extend_triangles(std::vector<uint32_t>{0, 1, 2, 3, 4}, five);
    // Corners 5, 4, 3 land as vertices 5, 6, 7 with x = 5, 4, 3. Their indices go on from the
    // vertex count, 5, and do not reuse the source numbers.
    rm::Triangle triangle{five[5], five[4], five[3]};
    mesh.extend_triangles(triangle);
    EXPECT_THAT(mesh.indices, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7));
    ASSERT_EQ(mesh.vertices.size(), 8u);
    EXPECT_EQ(mesh.vertices[5].position[0], 5.0f);
    EXPECT_EQ(mesh.vertices[7].position[0], 3.0f);
}

TEST(Indexed, ExtendCopiesTheListedVerticesInListOrder) {
    rm::Indexed mesh;
    const auto source = numbered(2);
    // The repeated 4 is copied twice, not shared, so three list entries give three vertices.
    mesh.extend_triangles(std::vector<uint32_t>{4, 4, 0}, source);
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.vertices[0].position[0], 4.0f);
    EXPECT_EQ(mesh.vertices[1].position[0], 4.0f);
    EXPECT_EQ(mesh.vertices[2].position[0], 0.0f);
    EXPECT_THAT(mesh.indices, ElementsAre(0, 1, 2));
}

TEST(Indexed, ClearKeepsAllocationsAndResetsThePose) {
    rm::Indexed mesh;
    mesh.extend_triangles(std::vector<uint32_t>{0, 1, 2, 3, 4, 5}, numbered(2));
    mesh.ranges.push_back({0, 6, 0, 6});
    mesh.pose = posing::Frame::create(1 << 20, 64);
    const auto first_token = mesh.pose->token;
    mesh.pose->parts.emplace_back();
    mesh.pose->rest_bytes = 640;
    mesh.pose->transform_count = 3;
    mesh.pose->job_count = 1;
    const size_t vertex_capacity = mesh.vertices.capacity();

    mesh.clear();
    EXPECT_TRUE(mesh.vertices.empty() && mesh.indices.empty() && mesh.ranges.empty());
    EXPECT_EQ(mesh.vertices.capacity(), vertex_capacity);
    EXPECT_TRUE(mesh.pose->parts.empty());
    EXPECT_EQ(mesh.pose->rest_bytes, 0u);
    EXPECT_EQ(mesh.pose->transform_count, 0u);
    EXPECT_EQ(mesh.pose->job_count, 0u);
    EXPECT_EQ(mesh.pose->token, first_token) << "no source given: the token stays";
    EXPECT_EQ(mesh.pose->capacity, uint64_t(1) << 20);
    EXPECT_EQ(mesh.pose->max_jobs, 64u);

    auto next = std::make_shared<const posing::Token>();
    mesh.clear(next);
    EXPECT_EQ(mesh.pose->token, next);
}

}  // namespace
