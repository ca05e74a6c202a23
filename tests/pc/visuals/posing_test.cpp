#include "pc/visuals/posing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/posing_frame.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace posing = morvek_pc::visuals::posing;
namespace motion = morvek_pc::visuals::motion;
namespace rm = morvek_pc::render_mesh;
using morvek_pc::visuals::appearance::skin::Influence;
using ::testing::ElementsAre;

TEST(PosingFrame, EachNewFrameHasAFreshToken) {
    const auto a = posing::Frame::create(4096, 8);
    const auto b = posing::Frame::create(4096, 8);
    ASSERT_TRUE(a.token && b.token);
    EXPECT_NE(a.token, b.token);
    EXPECT_TRUE(a.parts.empty());
    EXPECT_EQ(a.rest_bytes + a.transform_count + a.job_count, 0u);
}

motion::BoundRule bound(std::optional<std::vector<uint32_t>> materials) { return {motion::Rule{}, materials}; }

std::vector<rm::Vertex> three_vertices() {
    auto vertices = morvek_test::VertexBuilder().normal({0, -1, 0}).triangle({1, 2, 3}, {4, 5, 6}, {7, 8, 9}).build();
    vertices[0].material = 1;
    vertices[1].material = 2;
    vertices[2].material = 3;
    return vertices;
}

TEST(PosingSource, MasksTheFirstFourBoundRulesByMaterial) {
    const auto vertices = three_vertices();
    const std::vector<motion::BoundRule> rules{bound(std::vector<uint32_t>{2}), bound(std::nullopt),
                                               bound(std::vector<uint32_t>{1, 3}), bound(std::vector<uint32_t>{}),
                                               bound(std::nullopt)};
    const auto source = posing::Source::create(vertices, rules);
    ASSERT_EQ(source.vertex_count(), 3u);
    EXPECT_EQ(source.rest[0].mask, 0b0110u);
    EXPECT_EQ(source.rest[1].mask, 0b0011u);
    EXPECT_EQ(source.rest[2].mask, 0b0110u);
    EXPECT_EQ(source.rest[1].pose.px, 4.0f);
    EXPECT_EQ(source.rest[1].pose.ny, -1.0f);
    EXPECT_EQ(source.bounds, rm::bounds::Bounds::collect(vertices));
    EXPECT_TRUE(source.joints.empty());
}

TEST(PosingSource, SkinnedSourcesShiftAndBoundTheirJoints) {
    const auto vertices = three_vertices();
    const std::vector<Influence> influences{
        {{3, 5, 0, 0}, {0.5f, 0.5f, 0, 0}},
        {{3, 9, 0, 0}, {1, 0, 0, 0}},  // joint 9 carries no weight
    };
    const auto source = posing::Source::skinned(vertices, {}, influences, {10, 0, 0});
    EXPECT_EQ(source.rest[0].pose.px, 11.0f);
    EXPECT_EQ(source.rest[1].pose.px, 14.0f);
    EXPECT_EQ(source.rest[2].pose.px, 7.0f);  // no influence: unshifted, unskinned
    EXPECT_THAT(source.rest[0].joints, ElementsAre(3u, 5u, 0u, 0u));
    EXPECT_THAT(source.rest[2].weights, ElementsAre(0, 0, 0, 0));
    ASSERT_EQ(source.joints.size(), 2u);
    EXPECT_EQ(source.joints[0].first, 3u);
    EXPECT_EQ(source.joints[0].second.casters->min, (std::array<float, 3>{11, 2, 3}));
    EXPECT_EQ(source.joints[0].second.casters->max, (std::array<float, 3>{14, 5, 6}));
    EXPECT_EQ(source.joints[1].first, 5u);
    EXPECT_EQ(source.joints[1].second.casters->max, (std::array<float, 3>{11, 2, 3}));
}

TEST(PosingTransform, BonesBecomeTransformsWithoutRules) {
    const morvek_test::Axes axes{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 2}}};
    const auto bone = morvek_test::bone(axes, {5, 6, 7});
    const auto t = posing::Transform::skin(bone);
    EXPECT_THAT(t.r0, ElementsAre(0, 1, 0, 5));
    EXPECT_THAT(t.r1, ElementsAre(-1, 0, 0, 6));
    EXPECT_THAT(t.r2, ElementsAre(0, 0, 2, 7));
    EXPECT_THAT(t.n2, ElementsAre(0, 0, 0.5f, 0));
    EXPECT_THAT(t.control, ElementsAre(0u, 0u, 0u, 0u));
    EXPECT_EQ(t.rules[0].delta_end, (std::array<float, 4>{}));
}

TEST(PosingFrame, BoundsArePosedAndWidenedByTheRules) {
    const morvek_test::Axes identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    auto source = std::make_shared<posing::Source>();
    source->rest = morvek_test::rest_line(2);
    source->bounds.casters = rm::bounds::Box{{0, 0, -1}, {1, 2, 0}};
    const auto built = morvek_test::PosingFrameBuilder()
                           .part(source, morvek_test::placement(identity, {100, 0, 0}), 2)
                           .rule(0, {{0, 1, 0, 0}, {0, 5, 0, 10}}, false)
                           .build(1 << 20, 6);
    // Vertices 0 and 1 and 4 and 5 as they are; 2 and 3 from the source.
    const auto all = built.frame.bounds(built.output, 0, 6);
    ASSERT_TRUE(all.casters);
    EXPECT_NEAR(all.casters->max[0], 101.0f, 1e-3f);
    EXPECT_NEAR(all.casters->max[1], 100.0f, 1e-3f);  // the unposed copies' y of 100
    const auto posed = built.frame.bounds(built.output, 2, 4);
    EXPECT_NEAR(posed.casters->min[0], 100.0f, 1e-3f);
    EXPECT_NEAR(posed.casters->min[1], 0.0f, 1e-3f);
    EXPECT_NEAR(posed.casters->max[1], 7.0f, 1e-3f);  // raised by the rule's 5
    // A range without posed parts is collected as it is.
    EXPECT_EQ(built.frame.bounds(built.output, 4, 6),
              rm::bounds::Bounds::collect(std::span(built.output).subspan(4, 2)));
}

}  // namespace
