/*
 * Checks how meshes are recorded into a frame for posing and how their bounds are worked out. A
 * source holds a mesh's rest poses, rule masks and bounds; pushing it onto a frame adds a part
 * with its transform, optional deformation rules and optional bones, and advances the frame's
 * byte, transform and job counters. A push that would pass a limit returns false and leaves those
 * counters as they were. Bounds are then asked for a range of output vertices: posed parts answer
 * from their source's bounds, vertices outside the parts from the output itself.
 */
#include "pc/visuals/posing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "tests/support/posing_frame.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace posing = morvek_pc::visuals::posing;
namespace motion = morvek_pc::visuals::motion;
namespace rm = morvek_pc::render_mesh;
namespace appearance = morvek_pc::visuals::appearance;
using morvek_pc::visuals::appearance::skin::Influence;
using ::testing::ElementsAre;

// Two frames with equal limits must still be told apart, so the token may depend on neither
// argument. A zero token would fail the first check.
TEST(PosingFrame, EachNewFrameHasAFreshToken) {
    const auto a = posing::Frame::create(4096, 8);
    const auto b = posing::Frame::create(4096, 8);
    ASSERT_TRUE(a.token && b.token);
    EXPECT_NE(a.token, b.token);
    EXPECT_TRUE(a.parts.empty());
    EXPECT_EQ(a.rest_bytes + a.transform_count + a.job_count, 0u);
}

// No list means the rule applies to every material, while an empty list means it applies to none;
// the mask test below relies on that difference.
motion::BoundRule bound(std::optional<std::vector<uint32_t>> materials) { return {motion::Rule{}, materials}; }

// Gives each corner its own material and distinct coordinates, so a mask or a position shows which
// vertex it came from.
std::vector<rm::Vertex> three_vertices() {
    auto vertices = morvek_test::VertexBuilder().normal({0, -1, 0}).triangle({1, 2, 3}, {4, 5, 6}, {7, 8, 9}).build();
    vertices[0].material = 1;
    vertices[1].material = 2;
    vertices[2].material = 3;
    return vertices;
}

// Bit i of a vertex's mask says that rule i applies to its material. Material 1 is named by rule 2
// and let through by the unrestricted rule 1, which gives 0110; material 2 gets rules 0 and 1,
// which gives 0011. Rule 3 has an empty list and sets no bit. Rule 4 is unrestricted too, yet bit
// 4 stays clear because the mask covers four rules.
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

// The influence list is one shorter than the vertex list. Vertices 0 and 1 are moved by the offset
// (10, 0, 0); vertex 2 has no entry, so it keeps x = 7 and gets four zero weights.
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
    // A joint's box is built from the shifted positions of the vertices it has weight on. Joint 3
    // holds vertices 0 and 1 and spans (11, 2, 3) to (14, 5, 6); joint 5 holds vertex 0 alone.
    // Joint 0 fills the unused slots at weight 0 and so gets no box, just like joint 9.
    ASSERT_EQ(source.joints.size(), 2u);
    EXPECT_EQ(source.joints[0].first, 3u);
    EXPECT_EQ(source.joints[0].second.casters->min, (std::array<float, 3>{11, 2, 3}));
    EXPECT_EQ(source.joints[0].second.casters->max, (std::array<float, 3>{14, 5, 6}));
    EXPECT_EQ(source.joints[1].first, 5u);
    EXPECT_EQ(source.joints[1].second.casters->max, (std::array<float, 3>{11, 2, 3}));
}

// The three axes become the rows r0 to r2, with the position in the fourth slot. Normals take the
// inverse scale, so the axis of length 2 gives 0.5 in n2, and their fourth slot is 0 because a
// normal must not be translated. With no rules, the control words and the rule slots stay zero.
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
    // The box is set by hand and differs from what the rest line would give, so the expected
    // numbers show that bounds come from the stored box and not from the rest poses.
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
    // The box's y range is 0 to 2 and the rule runs from 0 to 10, yet the top grows by the whole 5
    // and not by the fifth of it that y = 2 would reach. The bottom stays at 0, so the result
    // covers both the displaced and the undisplaced box.
    const auto posed = built.frame.bounds(built.output, 2, 4);
    EXPECT_NEAR(posed.casters->min[0], 100.0f, 1e-3f);
    EXPECT_NEAR(posed.casters->min[1], 0.0f, 1e-3f);
    EXPECT_NEAR(posed.casters->max[1], 7.0f, 1e-3f);  // raised by the rule's 5
    // A range without posed parts is collected as it is.
    EXPECT_EQ(built.frame.bounds(built.output, 4, 6),
              rm::bounds::Bounds::collect(std::span(built.output).subspan(4, 2)));
}

// --- Recording parts --------------------------------------------------------------------

using morvek_core::math::Matrix;

// Shared ownership lets a recorded part keep its source alive after the caller's temporary is
// gone.
std::shared_ptr<const posing::Source> line_of(size_t n) { return morvek_test::source(morvek_test::rest_line(n)); }

// Gathers what a push may change, so that one comparison shows a refused push left nothing behind.
struct Counters {
    uint64_t rest_bytes, transform_count;
    uint32_t job_count;
    size_t parts;
    bool operator==(const Counters&) const = default;
};
Counters counters(const posing::Frame& f) { return {f.rest_bytes, f.transform_count, f.job_count, f.parts.size()}; }

// A job covers up to 128 vertices and a part never shares one: 128 vertices take one job and 129
// take two, which fills the limit of 3. The next part has a single vertex but would need a fourth
// job. Each part also counts one transform, even without bones.
TEST(PosingPush, JobsPerPartAndTheJobLimit) {
    auto frame = posing::Frame::create(1 << 20, 3);
    EXPECT_TRUE(frame.push(line_of(128), Matrix::identity(), nullptr, 0));
    EXPECT_EQ(frame.job_count, 1u);
    EXPECT_TRUE(frame.push(line_of(129), Matrix::identity(), nullptr, 128));
    EXPECT_EQ(frame.job_count, 3u);
    // The byte budgets have room; the job limit does not.
    EXPECT_FALSE(frame.push(line_of(1), Matrix::identity(), nullptr, 257));
    EXPECT_EQ(counters(frame), (Counters{64 * 257, 2, 3, 2}));
}

// The capacity applies to each buffer on its own, not to their sum. Every row makes a different
// buffer the tightest and tries it at exactly the needed bytes and at one byte less.
TEST(PosingPush, EachByteBudgetRefusesAtItsLimit) {
    const std::vector<appearance::skin::Transform> twenty(20);
    struct Case {
        const char* what;
        size_t vertices;
        size_t output;
        size_t bones;
        uint32_t jobs_before;
        uint64_t needed;  // the binding budget's bytes
    };
    // One vertex with 20 bones needs 21 · 240 = 5040 bytes of transforms, the extra one being the
    // part's own, against 64 for its rest pose and 24 for its output. The output budget counts up
    // to the end of the part's range: offset 100 plus one vertex makes 101 · 24.
    const Case cases[] = {
        {"rest poses", 10, 0, 0, 0, 640},
        {"output vertices", 1, 100, 0, 0, 101 * 24},
        {"transforms", 1, 0, 20, 0, 21 * 240},
        {"jobs", 1, 0, 0, 1000, 1001 * 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const uint64_t capacity : {c.needed, c.needed - 1}) {
            auto frame = posing::Frame::create(capacity, 1 << 20);
            // Raises the job total without pushing a thousand parts, which would use up the other
            // budgets first.
            frame.job_count = c.jobs_before;
            const bool fits = capacity == c.needed;
            EXPECT_EQ(frame.push(line_of(c.vertices), Matrix::identity(), nullptr, c.output,
                                 std::span(twenty).first(c.bones)),
                      fits);
            EXPECT_EQ(frame.parts.size(), fits ? 1u : 0u);
            EXPECT_EQ(frame.rest_bytes, fits ? 64 * c.vertices : 0u);
        }
    }
}

// Rotation entries are fixed point with 4096 as 1, so 8192 reads as 2 and 2048 as 0.5. Each inner
// array is a column of the result: the 2048 in the second array's third place comes out in the
// second slot of r2. Translation is taken over unscaled.
TEST(PosingPush, TheTransformColumnsAndTheNormalMatrix) {
    Matrix m;
    // x doubled, z sheared into y.
    m.rotation = {{{8192, 0, 0}, {0, 4096, 2048}, {0, 0, 4096}}};
    m.translation = {10, -20, 30};
    auto frame = posing::Frame::create(1 << 20, 64);
    ASSERT_TRUE(frame.push(line_of(2), m, nullptr, 0));
    const posing::Transform& t = frame.parts[0].transform;
    EXPECT_THAT(t.r0, ElementsAre(2, 0, 0, 10));
    EXPECT_THAT(t.r1, ElementsAre(0, 1, 0, -20));
    EXPECT_THAT(t.r2, ElementsAre(0, 0.5f, 1, 30));
    // The inverse transpose: rows of the inverse as columns.
    EXPECT_THAT(t.n0, ElementsAre(0.5f, 0, 0, 0));
    EXPECT_THAT(t.n1, ElementsAre(0, 1, -0.5f, 0));
    EXPECT_THAT(t.n2, ElementsAre(0, 0, 1, 0));
    EXPECT_THAT(t.control, ElementsAre(0u, 0u, 0u, 0u));
    for (const auto& rule : t.rules) {
        EXPECT_EQ(rule.axis_start, (std::array<float, 4>{}));
        EXPECT_EQ(rule.delta_end, (std::array<float, 4>{}));
    }
}

// Leaves the rule open to every material and fixes the kind and limit, so that axis, start, end
// and the absolute flag are what the tests vary.
motion::BoundRule rule_of(std::array<float, 3> axis, float start, float end, bool absolute) {
    return {motion::Rule{.kind = motion::Kind::Hair, .axis = axis, .start = start, .end = end, .limit = 1,
                         .absolute = absolute, .materials = {}},
            std::nullopt};
}

// Rules 1, 3 and 4 are absolute. The first control word holds one bit per absolute rule, 1010 for
// rules 1 and 3, and the second the number of rules. Rule 4 would add a fifth bit, but only four
// rules are recorded. Each slot packs the axis with the start, and the offset with the end.
TEST(PosingPush, TheFirstFourRulesOfADeformation) {
    std::vector<motion::BoundRule> six;
    for (int i = 0; i < 6; ++i) six.push_back(rule_of({0, 1, 0}, float(i), float(10 + i), i == 1 || i == 3 || i == 4));
    const motion::Offsets offsets{{{1, 2, 3}, {4, 5, 6}, {0, 0, 0}, {7, 8, 9}}};
    const auto deformation = motion::Deformation::create(six, offsets, Matrix::identity());
    ASSERT_TRUE(deformation);
    auto frame = posing::Frame::create(1 << 20, 64);
    ASSERT_TRUE(frame.push(line_of(3), Matrix::identity(), &*deformation, 0));
    const posing::Transform& t = frame.parts[0].transform;
    EXPECT_EQ(t.control[0], 0b1010u);
    EXPECT_EQ(t.control[1], 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(t.rules[i].axis_start, (std::array<float, 4>{0, 1, 0, float(i)}));
        EXPECT_EQ(t.rules[i].delta_end,
                  (std::array<float, 4>{offsets[i][0], offsets[i][1], offsets[i][2], float(10 + i)}));
    }
    // A deformation without rules records none.
    const auto empty = motion::Deformation::create({}, offsets, Matrix::identity());
    // The offsets are not zero here, so a zero delta shows that displacements are written per rule
    // and not copied as a block.
    ASSERT_TRUE(frame.push(line_of(3), Matrix::identity(), &*empty, 3));
    EXPECT_THAT(frame.parts[1].transform.control, ElementsAre(0u, 0u, 0u, 0u));
    EXPECT_EQ(frame.parts[1].transform.rules[0].delta_end, (std::array<float, 4>{}));
}

// A part with three bones counts four transforms, its own and one per bone. The jobs are 1 + 2 +
// 1, since 200 vertices pass one job's 128.
TEST(PosingPush, CountersAcrossPushesRefusalsAndClearing) {
    const std::vector<appearance::skin::Transform> bones(3);
    auto frame = posing::Frame::create(64 * 400, 1 << 20);
    auto push_three = [&] {
        EXPECT_TRUE(frame.push(line_of(10), Matrix::identity(), nullptr, 0));
        EXPECT_TRUE(frame.push(line_of(200), Matrix::identity(), nullptr, 10, bones));
        EXPECT_TRUE(frame.push(line_of(1), Matrix::identity(), nullptr, 210));
    };
    push_three();
    const Counters after{64 * 211, 1 + 4 + 1, 1 + 2 + 1, 3};
    EXPECT_EQ(counters(frame), after);
    EXPECT_EQ(frame.parts[1].bones, bones);
    EXPECT_EQ(frame.parts[2].output, 210u);
    // 190 more rest poses would pass the 400 of the budget.
    EXPECT_FALSE(frame.push(line_of(190), Matrix::identity(), nullptr, 211, bones));
    EXPECT_EQ(counters(frame), after);
    // A null source is refused with false, not dereferenced.
    EXPECT_FALSE(frame.push(nullptr, Matrix::identity(), nullptr, 211));
    frame.clear();
    EXPECT_EQ(counters(frame), (Counters{0, 0, 0, 0}));
    // Pushing the same parts after a clear must give the same totals, so no count may survive from
    // the earlier round.
    push_three();
    EXPECT_EQ(counters(frame), after);
}

// A test for weights above zero would drop joint 4, because every ordered comparison with NaN is
// false. Joint 6 has four weights of exactly 0 and gets no box.
TEST(PosingSource, ANanWeightCountsTowardsItsJoint) {
    const auto vertices = three_vertices();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Influence> influences{{{4, 0, 0, 0}, {nan, 0, 0, 0}}, {{6, 6, 6, 6}, {0, 0, 0, 0}}};
    const auto source = posing::Source::skinned(vertices, {}, influences, {0, 0, 0});
    ASSERT_EQ(source.joints.size(), 1u);
    EXPECT_EQ(source.joints[0].first, 4u);
    EXPECT_EQ(source.joints[0].second.casters->min, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(source.joints[0].second.casters->max, (std::array<float, 3>{1, 2, 3}));
}

// Records one source twice, at output 1 to 3 and 4 to 6, which leaves vertices 0, 7 and 8 outside.
// The output vertices inside the parts sit at the origin, so an x range of 99 to 101 can only come
// from the moved source.
TEST(PosingFrame, BoundsThroughPushedParts) {
    const auto source = std::make_shared<const posing::Source>(posing::Source::create(
        morvek_test::VertexBuilder().triangle({0, 0, 0}, {1, 2, 3}, {-1, 1, 0}).build(), {}));
    const auto deformation =
        motion::Deformation::create(std::vector{rule_of({0, 1, 0}, 0, 10, false)},
                                    motion::Offsets{{{0, 5, 0}, {}, {}, {}}}, Matrix::identity());
    Matrix moved;
    moved.translation = {100, 0, 0};
    auto frame = posing::Frame::create(1 << 20, 64);
    std::vector<rm::Vertex> output(9, morvek_test::VertexBuilder().triangle({0, 0, 0}, {0, 0, 0}, {0, 0, 0}).build()[0]);
    output[8].position = {-50, -50, -50};
    ASSERT_TRUE(frame.push(source, moved, &*deformation, 1));
    ASSERT_TRUE(frame.push(source, Matrix::identity(), nullptr, 4));

    // Only the upper corner's y grows, by the displacement (and the margin).
    const auto first = frame.bounds(output, 1, 4);
    ASSERT_TRUE(first.casters);
    EXPECT_NEAR(first.casters->min[0], 99, 1e-3f);
    EXPECT_NEAR(first.casters->min[1], 0, 1e-3f);
    EXPECT_NEAR(first.casters->min[2], 0, 1e-3f);
    EXPECT_NEAR(first.casters->max[0], 101, 1e-3f);
    EXPECT_NEAR(first.casters->max[1], 7, 1e-3f);
    EXPECT_NEAR(first.casters->max[2], 3, 1e-3f);
    // A range cutting through both parts merges both whole parts, and the
    // vertex outside them as it is.
    const auto both = frame.bounds(output, 2, 9);
    EXPECT_NEAR(both.casters->min[0], -50, 1e-3f);
    EXPECT_NEAR(both.casters->max[0], 101, 1e-3f);
    EXPECT_NEAR(both.casters->max[1], 7, 1e-3f);
    EXPECT_EQ(frame.bounds(output, 7, 9), rm::bounds::Bounds::collect(std::span(output).subspan(7, 2)));
}

// Vertex 0 follows bone 0 to z = 500, the other two follow bone 1 to x = -299 and -300. The upper
// x must be 0: moving the whole mesh's box by each bone would carry its corner at x = 1 along with
// bone 0 and give 1. So each bone may move only its own joint's box.
TEST(PosingFrame, BoundsOfASkinnedPartFollowItsBones) {
    const auto vertices = morvek_test::VertexBuilder().triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}).build();
    const std::vector<Influence> influences{
        {{0, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}};
    const auto source =
        std::make_shared<const posing::Source>(posing::Source::skinned(vertices, {}, influences, {0, 0, 0}));
    const morvek_test::Axes identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const std::vector<appearance::skin::Transform> bones{morvek_test::bone(identity, {0, 0, 500}),
                                                         morvek_test::bone(identity, {-300, 0, 0})};
    auto frame = posing::Frame::create(1 << 20, 64);
    ASSERT_TRUE(frame.push(source, Matrix::identity(), nullptr, 0, bones));
    std::vector<rm::Vertex> output = vertices;
    const auto b = frame.bounds(output, 0, 3);
    ASSERT_TRUE(b.casters);
    EXPECT_NEAR(b.casters->min[0], -300, 1e-3f);
    EXPECT_NEAR(b.casters->max[0], 0, 1e-3f);
    EXPECT_NEAR(b.casters->min[2], 0, 1e-3f);
    EXPECT_NEAR(b.casters->max[2], 500, 1e-3f);
}

}  // namespace
