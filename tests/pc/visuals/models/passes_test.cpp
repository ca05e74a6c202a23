// Mesh passes: instances into indexed meshes on the CPU and through a
// posing frame, rigid, skinned and plant transforms, the motion lookups and
// the three texture passes.
#include <gtest/gtest.h>

#include <cmath>

#include "pc/visuals/mesh/indexed.h"
#include "pc/visuals/models/meshes.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/posing.h"
#include "tests/support/pack_builder.h"
#include "tests/support/texture_files.h"

namespace {

namespace models = morvek_pc::visuals::models;
namespace render_mesh = morvek_pc::render_mesh;
namespace posing = morvek_pc::visuals::posing;
using models::Identity;
using models::Matrix;
using models::Mesh;
using models::Meshes;
using morvek_pc::visuals::appearance::skin::Influence;
using morvek_pc::visuals::pixels::Image;
using render_mesh::Vertex;

// The tests store their main mesh under this key and use kId + 1 and kId + 2 for identities that
// must not match it.
constexpr Identity kId = 0x1000;

// The default normal points along -z, so the rigid test can predict where a turn sends it without
// setting one.
Vertex vertex(std::array<float, 3> position, uint32_t flags = 0, std::array<float, 3> normal = {0, 0, -1}) {
    Vertex v;
    v.position = position;
    v.normal = normal;
    v.color = {1, 1, 1};
    v.flags = flags;
    return v;
}

// Two triangles over four vertices; the second blended when asked.
Mesh quad(bool second_blended = false, bool first_blended = false) {
    Mesh m;
    // Only vertices 0 and 3 can carry the blended flag. Each is the first corner of one triangle,
    // and the first corner decides whether that triangle counts as blended.
    m.vertices = {vertex({0, 0, 0}, first_blended ? render_mesh::TRANSLUCENT : 0), vertex({10, 0, 0}),
                  vertex({0, 10, 0}), vertex({10, 10, 0}, second_blended ? render_mesh::TRANSLUCENT : 0)};
    m.triangles = {{0, 1, 2}, {3, 2, 1}};
    // The mesh's flags are the union of its triangles' first-corner flags, so they have to be
    // gathered after both lists are filled.
    for (const auto& t : m.triangles) m.flags |= m.vertices[t[0]].flags;
    return m;
}

// The rotation keeps its default, which is the identity, so only the translation acts.
Matrix moved(int32_t x, int32_t y, int32_t z) {
    Matrix m;
    m.translation = {x, y, z};
    return m;
}

// A quarter turn about y: x goes to -z.
Matrix quarter_turn() {
    Matrix m;
    // 4096 stands for 1.0 in these matrices. The point (10, 0, 0) therefore lands on (0, 0, -10),
    // and the default normal (0, 0, -1) turns to (-1, 0, 0).
    m.rotation = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
    return m;
}

// The return value says whether the identity is known, not whether something was drawn: a mesh
// with nothing but blended triangles is found and yet adds nothing.
TEST(MeshPasses, AppendingAnInstance) {
    struct Case {
        const char* name;
        bool first_blended, second_blended;
        Identity asked;
        bool found;
        std::vector<uint32_t> indices;
    };
    // The expected indices are the mesh's own plus the 5 vertices already in the output: {0, 1, 2}
    // becomes 5, 6, 7 and {3, 2, 1} becomes 8, 7, 6.
    const Case cases[] = {
        {"unknown identity", false, false, kId + 1, false, {}},
        {"opaque mesh", false, false, kId, true, {5, 6, 7, 8, 7, 6}},
        {"one blended triangle left out", false, true, kId, true, {5, 6, 7}},
        {"every triangle blended", true, true, kId, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Meshes meshes;
        meshes.meshes[kId] = quad(c.second_blended, c.first_blended);
        render_mesh::Indexed out;
        // Vertices that are already there make a missing index base visible; with an empty output,
        // the raw mesh indices would pass too.
        out.vertices.resize(5);
        EXPECT_EQ(meshes.append_indexed(out, c.asked, moved(100, 0, 0), true, nullptr, {}), c.found);
        EXPECT_EQ(out.indices, c.indices);
        // Vertices are added for the whole mesh or not at all. With one triangle left out, all
        // four are still appended, 5 + 4 = 9; with no triangle left, the output stays at 5.
        EXPECT_EQ(out.vertices.size(), c.indices.empty() ? 5u : 9u);
        if (!c.indices.empty()) {
            EXPECT_EQ(out.vertices[5].position, (std::array<float, 3>{100, 0, 0}));
            EXPECT_TRUE(out.vertices[5].flags & render_mesh::FOG);
        }
    }
}

TEST(MeshPasses, RigidTransform) {
    Meshes meshes;
    Mesh m = quad();
    // The mesh itself carries FOG here, so the check below shows that passing false clears the
    // flag and does not merely leave it unset.
    m.vertices[1].flags = render_mesh::FOG;
    meshes.meshes[kId] = m;
    auto vertices = m.vertices;
    Matrix turn = quarter_turn();
    turn.translation = {1, 2, 3};
    meshes.transform(kId, m, turn, false, nullptr, vertices);
    // The turn comes before the translation: (10, 0, 0) turns to (0, 0, -10), and adding (1, 2, 3)
    // gives (1, 2, -7). The normal is turned but not translated.
    EXPECT_EQ(vertices[1].position, (std::array<float, 3>{1, 2, -7}));
    EXPECT_EQ(vertices[1].normal, (std::array<float, 3>{-1, 0, 0}));
    EXPECT_FALSE(vertices[1].flags & render_mesh::FOG);

    // A scale keeps normals unit length through the inverse transpose.
    Matrix scale;
    // The scale is 2, 1 and 0.5 along the axes, so the inverse transpose scales normals by 0.5, 1
    // and 2. The normal (1, 0, 1) becomes (0.5, 0, 2), whose length is the square root of 4.25.
    scale.rotation = {{{8192, 0, 0}, {0, 4096, 0}, {0, 0, 2048}}};
    // transform changes the passed list in place, so each round starts again from the mesh's
    // vertices. The test normal is set in that list, not in the mesh, which shows that the list is
    // also what gets read.
    vertices = m.vertices;
    vertices[0].normal = {1, 0, 1};
    meshes.transform(kId, m, scale, true, nullptr, vertices);
    EXPECT_NEAR(vertices[0].normal[0], 0.5f / std::sqrt(4.25f), 1e-6);
    EXPECT_NEAR(vertices[0].normal[2], 2.0f / std::sqrt(4.25f), 1e-6);
    EXPECT_TRUE(vertices[0].flags & render_mesh::FOG);

    // A zero rotation has no inverse: normals end zero.
    Matrix zero;
    zero.rotation = {};
    zero.translation = {5, 6, 7};
    vertices = m.vertices;
    meshes.transform(kId, m, zero, false, nullptr, vertices);
    // With a zero rotation all four positions collapse onto the translation. The normals must be
    // exactly zero, not NaN from dividing by a zero determinant or length.
    for (const auto& v : vertices) {
        EXPECT_EQ(v.position, (std::array<float, 3>{5, 6, 7}));
        EXPECT_EQ(v.normal, (std::array<float, 3>{0, 0, 0}));
    }
}

// The nine floats are listed row by row, each divided by 4096. The quarter turn is not symmetric,
// so a transposed result would swap the signs of its two off-diagonal ones and fail.
TEST(MeshPasses, RotationAsFloats) {
    EXPECT_EQ(models::rotation(Matrix{}), (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(models::rotation(quarter_turn()), (std::array<float, 9>{0, 0, 1, 0, 1, 0, -1, 0, 0}));
}

TEST(MeshPasses, PlantVariationFollowsTheTranslationWords) {
    const morvek_pc::visuals::vegetation::botanical::Shape shape{1, 2, 3, 4};
    // Worked by hand modulo 2^32 for (1000, -200, 5000): h = 0x10ac11a1.
    const auto v = models::variant(shape, moved(1000, -200, 5000));
    // The shape passes through unchanged; only rotation, scale and phase are derived from the
    // translation.
    EXPECT_EQ(v.shape, shape);
    // The element at row 2, column 0 holds the sine of the turn, so asin recovers the angle. The
    // next line checks that its mirror element has the opposite sign, as a rotation requires.
    EXPECT_NEAR(std::asin(v.rotation[2][0]), -0.0227194f, 1e-6);
    EXPECT_FLOAT_EQ(v.rotation[0][2], -v.rotation[2][0]);
    EXPECT_NEAR(v.scale[0], 0.9660538f, 1e-6);
    EXPECT_NEAR(v.scale[1], 0.9895124f, 1e-6);
    EXPECT_NEAR(v.scale[2], 1.0155756f, 1e-6);
    EXPECT_NEAR(v.phase, 2.2805493f, 1e-5);

    // The same translation must give bit-identical results; otherwise a plant would change its
    // look each time it is placed again at the same spot.
    const auto again = models::variant(shape, moved(1000, -200, 5000));
    EXPECT_EQ(again.rotation, v.rotation);
    EXPECT_EQ(again.scale, v.scale);
    EXPECT_EQ(again.phase, v.phase);
    // One unit along z is enough to change rotation, scale and phase alike.
    const auto elsewhere = models::variant(shape, moved(1000, -200, 5001));
    EXPECT_NE(elsewhere.rotation, v.rotation);
    EXPECT_NE(elsewhere.scale, v.scale);
    EXPECT_NE(elsewhere.phase, v.phase);
}

// An entry in shapes is what makes this mesh a plant. The frame has the same budgets as the one
// that accepts a rigid quad further down, so the CPU path is chosen because of the shape, not for
// lack of room.
TEST(MeshPasses, PlantsNeverGoThroughThePosingFrame) {
    Meshes meshes;
    meshes.meshes[kId] = quad();
    meshes.shapes[kId] = {};
    render_mesh::Indexed out;
    out.pose = posing::Frame::create(64 << 20, 1024);
    ASSERT_TRUE(meshes.append_indexed(out, kId, moved(3, 0, 0), false, nullptr, {}));
    // No source is made, because a source only serves the posing frame. Vertex 0 sits at the
    // origin, where turning and scaling have no effect, so its position shows the translation
    // alone.
    EXPECT_FALSE(meshes.meshes[kId].source);
    EXPECT_EQ(out.vertices[0].position, (std::array<float, 3>{3, 0, 0}));
}

TEST(MeshPasses, RefusedPushFallsBackToTheCpu) {
    // A capacity of 0, paired with a part budget of 0, forces the refusal. The larger capacity may
    // be accepted, and then the loop moves on.
    for (const uint64_t capacity : {uint64_t{0}, uint64_t{64} << 20}) {
        SCOPED_TRACE(capacity);
        Meshes meshes;
        Mesh m = quad();
        // The source vertex carries FOG, so the fallback has to clear it when asked for no fog.
        m.vertices[0].flags |= render_mesh::FOG;
        meshes.meshes[kId] = m;
        render_mesh::Indexed out;
        out.pose = posing::Frame::create(capacity, capacity ? 1024 : 0);
        ASSERT_TRUE(meshes.append_indexed(out, kId, moved(0, 7, 0), false, nullptr, {}));
        if (!out.pose->parts.empty()) continue;  // taken: the next test's case
        EXPECT_EQ(out.vertices[0].position, (std::array<float, 3>{0, 7, 0}));
        EXPECT_FALSE(out.vertices[0].flags & render_mesh::FOG);
        // The source is made once and kept for the next frame.
        const auto source = meshes.meshes[kId].source;
        ASSERT_TRUE(source);
        EXPECT_EQ(source->vertex_count(), 4u);
        // Appending again must reuse the same source object; the comparison is by pointer, so an
        // equal copy would fail.
        ASSERT_TRUE(meshes.append_indexed(out, kId, moved(0, 7, 0), false, nullptr, {}));
        EXPECT_EQ(meshes.meshes[kId].source, source);
    }
}

// Once the frame takes the part, the output still receives the vertices and their flags, but the
// positions stay in the mesh's own space.
TEST(MeshPasses, AcceptedPushLeavesTheVerticesToTheGpu) {
    Meshes meshes;
    meshes.meshes[kId] = quad();
    render_mesh::Indexed out;
    out.pose = posing::Frame::create(64 << 20, 1024);
    ASSERT_TRUE(meshes.append_indexed(out, kId, moved(0, 7, 0), true, nullptr, {}));
    ASSERT_EQ(out.pose->parts.size(), 1u) << "the frame takes the part within its budgets";
    // Moved on the CPU, this vertex would be at (10, 7, 0). Applying the matrix here as well as in
    // the frame would move it twice.
    EXPECT_EQ(out.vertices[1].position, (std::array<float, 3>{10, 0, 0}));
    for (const auto& v : out.vertices) EXPECT_TRUE(v.flags & render_mesh::FOG);
}

// A two-part chain: part 1 hangs from part 0, 100 units along x.
std::vector<morvek_assets::model::Part> chain(std::vector<morvek_assets::model::Geometry>& geometry) {
    geometry.resize(2);
    std::vector<morvek_assets::model::Part> parts(2);
    // The leading -1 marks a part without a parent; part 1 has 0 there, the index of its parent.
    parts[0] = {-1, 0, {0, 0, 0}, {}};
    parts[1] = {0, 1, {100, 0, 0}, {}};
    return parts;
}

TEST(MeshPasses, SkinnedMeshesFollowThePoseUnlessExcluded) {
    std::vector<morvek_assets::model::Geometry> lists(2);
    auto parts = chain(lists);
    // Each part's identity is its own geometry list.
    parts[0].geometry = {morvek_assets::model::Geometry{}};
    parts[1].geometry = {morvek_assets::model::Geometry{}};
    // Identities are taken from the geometry lists as they stand in the parts, so both are read
    // after the lists are assigned, and the parts are not changed afterwards.
    const Identity id0 = models::identity(parts[0].geometry);
    const Identity id1 = models::identity(parts[1].geometry);

    // Without a skinned mesh, skin sets up no pose, and pose_skin must cope with that, even when
    // given no matrices.
    Meshes plain;
    plain.meshes[id0] = quad();
    plain.skin(parts);
    EXPECT_FALSE(plain.pose);
    plain.pose_skin({}, std::nullopt);  // no pose: nothing to do
    EXPECT_FALSE(plain.pose);

    Meshes meshes;
    Mesh skinned = quad();
    // One influence per vertex, each bound with full weight to part 1, so the skinned result
    // follows that part's matrix alone.
    skinned.skin = std::vector<Influence>(4, Influence{{1, 0, 0, 0}, {1, 0, 0, 0}});
    meshes.meshes[id1] = skinned;
    meshes.meshes[id0] = quad();
    meshes.skin(parts);
    ASSERT_TRUE(meshes.pose);
    // One skinned mesh is enough to create the pose, and the rigid mesh gets its part index as
    // well. The joint offset is the part's place in the chain at rest, here the 100 units from
    // part 0.
    EXPECT_EQ(meshes.meshes[id1].pose_part, 1u);
    EXPECT_EQ(meshes.meshes[id1].joint_offset, (std::array<float, 3>{100, 0, 0}));
    EXPECT_EQ(meshes.meshes[id0].pose_part, 0u);

    std::vector<Matrix> matrices{moved(0, 0, 0), quarter_turn()};
    matrices[1].translation = {50, 0, 0};
    meshes.pose_skin(matrices, std::nullopt);
    render_mesh::Indexed out;
    // The instance matrix is ignored for a skinned mesh: the pose places it.
    ASSERT_TRUE(meshes.append_indexed(out, id1, moved(999, 0, 0), false, nullptr, {}));
    // Part 1's matrix turns (10, 0, 0) to (0, 0, -10) and adds 50 along x. The rest offset of 100
    // must not show up in the result.
    EXPECT_EQ(out.vertices[1].position, (std::array<float, 3>{50, 0, -10}));

    // Excluded, the part is drawn rigidly with the matrix it is given.
    meshes.pose_skin(matrices, 1);
    // The exclusion names one part index, so the pose still applies to part 0.
    EXPECT_FALSE(meshes.pose_applies(meshes.meshes[id1]));
    EXPECT_TRUE(meshes.pose_applies(meshes.meshes[id0]));
    // Clearing puts the new vertices at index 0 again, so vertices[1] is once more the corner at x
    // = 10, now expected at 999 + 10.
    out.clear();
    ASSERT_TRUE(meshes.append_indexed(out, id1, moved(999, 0, 0), false, nullptr, {}));
    EXPECT_EQ(out.vertices[1].position, (std::array<float, 3>{1009, 0, 0}));
}

// A deformation needs three things: a pose entry for the part, an entry made for the identity
// asked for, and rules bound to that identity. Each call below lacks one of them: first the entry,
// then the matching identity, then the rules.
TEST(MeshPasses, MotionLookups) {
    Meshes meshes;
    meshes.bound_rules[kId] = {morvek_pc::visuals::motion::BoundRule{}};
    EXPECT_EQ(meshes.motion_rules(kId).size(), 1u);
    EXPECT_TRUE(meshes.motion_rules(kId + 1).empty());
    const morvek_pc::visuals::interpolation::Part part = morvek_pc::visuals::interpolation::part::Actor{};
    models::Poses poses;
    EXPECT_FALSE(meshes.deformation(poses, part, kId, Matrix{}));
    poses[part] = {{}, kId + 1};
    EXPECT_FALSE(meshes.deformation(poses, part, kId, Matrix{}));  // simulated for another part
    poses[part] = {{}, kId + 2};
    EXPECT_FALSE(meshes.deformation(poses, part, kId + 2, Matrix{}));  // no bound rules
}

models::Material material(std::optional<morvek_pc::visuals::catalog::Region> region, Image image,
                          std::string identity = "a") {
    return {identity, std::make_shared<const Image>(std::move(image)), std::nullopt, region};
}

// The region starts at (64, 32) and measures 16 by 8. A coordinate becomes (uv + 0.5 - start) /
// size - 0.5, so u = 79.5 gives 16 / 16 - 0.5 = 0.5.
TEST(MeshPasses, DetachingTexturesMovesUvIntoImageSpace) {
    Meshes meshes;
    meshes.materials = {material(morvek_pc::visuals::catalog::Region{1, 0, 64, 32, 16, 8}, {}),
                        material(std::nullopt, {})};
    Mesh m = quad();
    m.vertices[0].uv = {64, 32};
    // Material numbers count from 1: this is materials[0], while 0 means no material.
    m.vertices[0].material = 1;
    m.vertices[0].page = 0x1234;
    m.vertices[1].uv = {79.5f, 39.5f};
    m.vertices[1].material = 1;
    m.vertices[2].uv = {3, 4};
    m.vertices[2].material = 2;   // no region: as it is
    m.vertices[3].uv = {64, 32};  // no material
    meshes.meshes[kId] = m;
    meshes.detach_textures();
    const auto& v = meshes.meshes[kId].vertices;
    EXPECT_FLOAT_EQ(v[0].uv[0], 0.5f / 16 - 0.5f);
    EXPECT_FLOAT_EQ(v[0].uv[1], 0.5f / 8 - 0.5f);
    EXPECT_EQ(v[0].page, 0x1234u);
    EXPECT_FLOAT_EQ(v[1].uv[0], 0.5f);
    EXPECT_FLOAT_EQ(v[1].uv[1], 0.5f);
    EXPECT_EQ(v[2].uv, (std::array<float, 2>{3, 4}));
    EXPECT_EQ(v[3].uv, (std::array<float, 2>{64, 32}));
    // The regions are dropped once the coordinates are converted, since they no longer describe
    // them.
    for (const auto& mat : meshes.materials) EXPECT_FALSE(mat.region);
}

// Materials are matched to the pack by their identity string. Comparing pointers shows that the
// pack's image is shared, not copied, and that a material the pack does not name keeps its own.
TEST(MeshPasses, ReplacingTexturesSharesThePackImage) {
    Meshes meshes;
    meshes.materials = {material(std::nullopt, {1, 1, {1, 2, 3, 4}}, "a"), material(std::nullopt, {}, "b")};
    const auto original_b = meshes.materials[1].image;
    auto pack = morvek_test::PackBuilder().build();
    pack.textures["a"] = std::make_shared<const Image>(Image{2, 2, std::vector<uint8_t>(16, 9)});
    meshes.replace_textures(pack);
    EXPECT_EQ(meshes.materials[0].image, pack.textures["a"]);
    EXPECT_EQ(meshes.materials[1].image, original_b);
}

// A 4 x 1 picture of opaque 15-bit texels at column 64; the game then sets
// the semi-transparency bit of `blended` of them.
morvek_assets::texture::Vram blended_vram(size_t blended) {
    // The fill has its top bit clear, so the texels start out opaque.
    auto vram = morvek_test::vram_with({{.x = 64, .y = 0, .width = 4, .height = 1, .fill = 0x1234}});
    for (size_t i = 0; i < blended; ++i) {
        const size_t at = 64 + i;
        // The loaded value has to be recorded before the texel is overwritten: 0x1234 stays in
        // authored while pixels gets 0x9234. That difference is how a change since loading can be
        // told.
        vram.authored[at] = vram.pixels[at];
        vram.pixels.set(at, uint16_t(vram.pixels[at] | 0x8000));
    }
    return vram;
}

// An image turns translucent only when all the texels of its region have gained the bit; three out
// of four change nothing.
TEST(MeshPasses, InheritingPaletteBlending) {
    const morvek_pc::visuals::catalog::Region region{0x101, 0, 0, 0, 4, 1};  // 15-bit page 1
    const Image image{2, 1, {10, 20, 30, 255, 10, 20, 30, 100}};
    struct Case {
        const char* name;
        size_t blended;
        bool changed;
    };
    for (const Case c : {Case{"nothing changed since loading", 0, false},
                         Case{"one texel still opaque", 3, false}, Case{"all four turned", 4, true}}) {
        SCOPED_TRACE(c.name);
        Meshes meshes;
        meshes.materials = {material(region, image), material(std::nullopt, image)};
        // This second reference keeps the first image alive, so the test can tell a replaced image
        // from one edited in place.
        const auto shared = meshes.materials[0].image;
        meshes.inherit_palette_blending(blended_vram(c.blended));
        if (c.changed) {
            // Only the fully opaque alpha drops, from 255 to 128; the pixel already at 100 keeps
            // its value.
            EXPECT_EQ(meshes.materials[0].image->pixels, (std::vector<uint8_t>{10, 20, 30, 128, 10, 20, 30, 100}));
            EXPECT_EQ(shared->pixels, image.pixels);  // the shared image is copied, not changed
        } else {
            EXPECT_EQ(meshes.materials[0].image, shared);
        }
        EXPECT_EQ(meshes.materials[1].image->pixels, image.pixels);  // no region: left alone
    }
}

}  // namespace
