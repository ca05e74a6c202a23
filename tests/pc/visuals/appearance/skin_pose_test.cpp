// Skinned poses: rest positions and parents from the parts, the severed
// correction, skinning one vertex, and the two precondition mends.
#include <gtest/gtest.h>

#include <cmath>

#include "pc/visuals/appearance/skin.h"

namespace {

namespace skin = morvek_pc::visuals::appearance::skin;
using morvek_assets::model::Part;
using morvek_core::math::Matrix;
using morvek_pc::render_mesh::Vertex;
using Vec = std::array<float, 3>;

Matrix placed(std::array<std::array<int16_t, 3>, 3> rotation, int32_t x, int32_t y, int32_t z) {
    Matrix m;
    m.rotation = rotation;
    m.translation = {x, y, z};
    return m;
}
constexpr std::array<std::array<int16_t, 3>, 3> kQuarterY{{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
constexpr std::array<std::array<int16_t, 3>, 3> kQuarterX{{{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}}};

// Root 0, its child 1 (number 1), grandchild 2 (number 7, hanging from
// number 1), and a second root 3.
std::vector<Part> rig() {
    return {{-1, 0, {10, 0, 0}, {}}, {0, 1, {0, 20, 0}, {}}, {1, 7, {0, 0, 30}, {}}, {-1, 3, {5, 5, 5}, {}}};
}

std::vector<Matrix> matrices() {
    return {placed(kQuarterY, 100, 0, 0), placed(kQuarterX, 0, 50, 0), placed(kQuarterY, 1, 2, 3),
            placed(kQuarterX, -4, 0, 9)};
}

Vec apply(const Matrix& m, const Vec& p) {
    Vec out;
    for (size_t r = 0; r < 3; ++r)
        out[r] = float(m.rotation[r][0]) / 4096 * p[0] + float(m.rotation[r][1]) / 4096 * p[1] +
                 float(m.rotation[r][2]) / 4096 * p[2];
    return {out[0] + float(m.translation.x), out[1] + float(m.translation.y), out[2] + float(m.translation.z)};
}

void expect_near(const skin::Transform& a, const skin::Transform& b) {
    for (size_t c = 0; c < 3; ++c)
        for (size_t r = 0; r < 3; ++r) {
            EXPECT_NEAR(a.axes[c][r], b.axes[c][r], 1e-5);
            EXPECT_NEAR(a.normal[c][r], b.normal[c][r], 1e-5);
        }
    for (size_t r = 0; r < 3; ++r) EXPECT_NEAR(a.translation[r], b.translation[r], 1e-3);
}

TEST(SkinPose, CreatedFromTheParts) {
    const auto pose = skin::Pose::create(rig());
    // Parent numbers are read as list positions for the rest sums, and
    // matched against part numbers for the parent entries.
    EXPECT_EQ(pose.rest, (std::vector<Vec>{{10, 0, 0}, {10, 20, 0}, {10, 20, 30}, {5, 5, 5}}));
    EXPECT_EQ(pose.parents, (std::vector<std::optional<size_t>>{std::nullopt, 0u, 1u, std::nullopt}));
    EXPECT_EQ(pose.severed, 0u);
    ASSERT_EQ(pose.transforms().size(), 4u);
    for (const auto& t : pose.transforms()) EXPECT_EQ(t, skin::Transform{});
}

TEST(SkinPose, AVertexOnItsOwnJointLandsWhereItsPartsMatrixPutsIt) {
    auto pose = skin::Pose::create(rig());
    const auto m = matrices();
    pose.set(m);
    for (size_t part = 0; part < 4; ++part) {
        SCOPED_TRACE(part);
        Vertex v;
        v.position = {3, -4, 5};
        v.normal = {0, 0, 2};
        v.color = {0.5f, 0.5f, 0.5f};
        skin::vertex(v, {{uint8_t(part), 9, 0, 0}, {1, 0, 0, 0}}, pose.rest[part], pose.transforms());
        const Vec expected = apply(m[part], {3, -4, 5});
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(v.position[c], expected[c], 1e-3);
        const Vec turned = apply(placed(m[part].rotation, 0, 0, 0), {0, 0, 1});
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(v.normal[c], turned[c], 1e-6);
        EXPECT_EQ(v.color, (Vec{0.5f, 0.5f, 0.5f}));
    }
}

TEST(SkinPose, WeightedSumsAndAZeroNormal) {
    auto pose = skin::Pose::create(rig());
    pose.set(matrices());
    Vertex v;
    v.position = {0, 0, 0};
    v.normal = {1, 0, 0};
    Vertex a = v, b = v;
    skin::vertex(a, {{0, 0, 0, 0}, {1, 0, 0, 0}}, {}, pose.transforms());
    skin::vertex(b, {{3, 0, 0, 0}, {1, 0, 0, 0}}, {}, pose.transforms());
    skin::vertex(v, {{0, 3, 0, 0}, {0.25f, 0.75f, 0, 0}}, {}, pose.transforms());
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(v.position[c], 0.25f * a.position[c] + 0.75f * b.position[c], 1e-3);
    // Normals (0, 0, -1) and (1, 0, 0) mixed, then made unit length.
    EXPECT_NEAR(v.normal[0], 0.75f / std::sqrt(0.625f), 1e-6);
    EXPECT_NEAR(v.normal[2], -0.25f / std::sqrt(0.625f), 1e-6);

    // Opposite normals in equal parts sum to zero.
    skin::Pose flat = skin::Pose::create(std::vector<Part>{{-1, 0, {}, {}}, {-1, 1, {}, {}}});
    flat.set(std::vector<Matrix>{Matrix{}, placed({{{-4096, 0, 0}, {0, -4096, 0}, {0, 0, 4096}}}, 0, 0, 0)});
    Vertex z;
    z.normal = {1, 0, 0};
    skin::vertex(z, {{0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}}, {}, flat.transforms());
    EXPECT_EQ(z.normal, (Vec{0, 0, 0}));
}

TEST(SkinPose, ASeveredRootTakesItsWholeTree) {
    const auto m = matrices();
    auto whole = skin::Pose::create(rig());
    whole.set(m);
    auto cut = whole;
    cut.set(m, skin::Pose::Severed{0, placed(kQuarterX, 500, 0, 0)});
    EXPECT_EQ(cut.severed, 0b0111u);
    for (size_t i = 0; i < 3; ++i) EXPECT_NE(cut.transforms()[i], whole.transforms()[i]) << i;
    EXPECT_EQ(cut.transforms()[3], whole.transforms()[3]);
    // The severed root's joint lands at the drawn translation; its children
    // keep their places relative to it.
    Vertex v;
    skin::vertex(v, {{0, 0, 0, 0}, {1, 0, 0, 0}}, cut.rest[0], cut.transforms());
    EXPECT_NEAR(v.position[0], 500, 1e-3);
    EXPECT_NEAR(v.position[1], 0, 1e-3);

    // Severing a leaf moves only the leaf.
    auto leaf = whole;
    leaf.set(m, skin::Pose::Severed{2, placed(kQuarterX, 500, 0, 0)});
    EXPECT_EQ(leaf.severed, 0b0100u);
    // Without a severed part the set empties again.
    leaf.set(m);
    EXPECT_EQ(leaf.severed, 0u);
    EXPECT_EQ(leaf, whole);
}

TEST(SkinPose, ASeveredPartDrawnWhereItIsHeldChangesNothing) {
    const auto m = matrices();
    auto whole = skin::Pose::create(rig());
    whole.set(m);
    for (size_t p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        auto cut = whole;
        cut.set(m, skin::Pose::Severed{p, m[p]});
        EXPECT_NE(cut.severed, 0u);
        for (size_t i = 0; i < 4; ++i) expect_near(cut.transforms()[i], whole.transforms()[i]);
    }
}

TEST(SkinPose, BrokenModelDataEndsWithoutReadingPastTheLists) {
    // Parent numbers 1 and 0 make a cycle; number 40 is no part at all.
    auto cycle = skin::Pose::create(std::vector<Part>{{1, 0, {1, 0, 0}, {}}, {0, 1, {0, 1, 0}, {}}, {40, 2, {}, {}}});
    EXPECT_EQ(cycle.parents, (std::vector<std::optional<size_t>>{1u, 0u, std::nullopt}));
    EXPECT_EQ(cycle.rest[2], (Vec{0, 0, 0}));
    cycle.set(std::vector<Matrix>{Matrix{}, Matrix{}, Matrix{}}, skin::Pose::Severed{0, Matrix{}});
    EXPECT_EQ(cycle.severed, 0b011u);

    // Fewer matrices than parts: the rest take the identity; a severed
    // position past them severs nothing.
    auto pose = skin::Pose::create(rig());
    pose.set(std::vector<Matrix>{placed(kQuarterY, 1, 1, 1)}, skin::Pose::Severed{3, Matrix{}});
    EXPECT_EQ(pose.severed, 0u);
    EXPECT_EQ(pose.transforms()[2].axes, skin::Transform{}.axes);

    // A joint past the transforms contributes nothing, as a zero weight.
    Vertex v;
    v.position = {2, 0, 0};
    v.normal = {1, 0, 0};
    skin::vertex(v, {{0, 63, 200, 0}, {0.5f, 0.25f, 0.25f, 0}}, {}, pose.transforms());
    Vertex half;
    half.position = {2, 0, 0};
    half.normal = {1, 0, 0};
    skin::vertex(half, {{0, 0, 0, 0}, {0.5f, 0, 0, 0}}, {}, pose.transforms());
    EXPECT_EQ(v.position, half.position);
    EXPECT_EQ(v.normal, half.normal);
}

}  // namespace
