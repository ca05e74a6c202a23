// Meshes and uploads on the recording device.
#include "pc/renderer/mesh.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "pc/renderer/renderer.h"
#include "tests/support/gpu_device.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace recording = morvek_pc::gpu::recording;
namespace rm = morvek_pc::render_mesh;
using morvek_pc::render_effects::Geometry;
using morvek_pc::renderer::Batch;
using morvek_pc::renderer::EffectMesh;
using morvek_pc::renderer::Mesh;
using morvek_pc::renderer::Renderer;
using rm::Vertex;
using ::testing::ElementsAre;

// Gives each test its own recording device with a renderer on it. The device is declared before
// the renderer, so it is built first and destroyed last, and the adapter passed to create comes
// from a live recorder.
struct Recorded {
    morvek_test::RecordingDevice r;
    Renderer renderer;
    Recorded() {
        auto made = Renderer::create(r.recorder.adapter, {64, 48}, gpu::TextureFormat::Rgba8Unorm, {});
        EXPECT_TRUE(made.ok()) << made.error();
        renderer = std::move(*made);
        morvek_test::fail_on_gpu_errors(renderer.device);
    }
    // Writes since `from` of exactly `size` bytes at offset 0.
    size_t writes_of(size_t from, uint64_t size) const {
        const auto& writes = r.log().writes;
        return size_t(std::count_if(writes.begin() + std::ptrdiff_t(from), writes.end(),
                                    [&](const recording::Write& w) { return w.size == size && w.offset == 0; }));
    }
};

// One triangle per flag word.
std::vector<Vertex> triangles(std::initializer_list<uint32_t> flags) {
    morvek_test::VertexBuilder b;
    float x = 0;
    for (const uint32_t f : flags) {
        b.flags(f).triangle({x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0});
        x += 2;
    }
    return b.build();
}

constexpr uint32_t kScenery = rm::SCENERY;
constexpr uint32_t kWater = rm::SCENERY | rm::WATER;
constexpr uint32_t kUnlit = rm::SCENERY | rm::UNLIT;

// The expected batches are {first, end, class}, with class 0 for plain scenery, 1 for water and 2
// for unlit. Neighbouring triangles of one class merge, as the two water triangles covering 3 to 9
// do.
TEST(Meshes, PlainSceneryIsBatchedByShadingClass) {
    struct Case {
        const char* name;
        std::vector<Vertex> vertices;
        bool batched;
        std::vector<Batch> batches;
    };
    // Nine vertices minus two leaves a lone water vertex at index 6. It still gets a batch, {6, 7,
    // 1}, so a trailing partial group is kept.
    auto seven = triangles({kScenery, kScenery, kWater});
    seven.pop_back();
    seven.pop_back();
    auto with_ui = triangles({kScenery, kScenery});
    // Vertex 4 is the middle one of the second triangle, so a check of only the first vertex of
    // each triangle would miss it. One such vertex turns batching off for the whole mesh.
    with_ui[4].flags |= rm::UI;
    auto sky = triangles({kScenery});
    sky[0].flags |= rm::SKY;
    const Case cases[] = {
        {"seven vertices, classes 0 0 1", seven, true, {{0, 6, 0}, {6, 7, 1}}},
        {"unlit beats water", triangles({kUnlit | rm::WATER, kWater, kWater, kScenery}), true,
         {{0, 3, 2}, {3, 9, 1}, {9, 12, 0}}},
        {"one UI vertex among scenery", with_ui, false, {}},
        {"a sky vertex", sky, false, {}},
        {"no SCENERY", triangles({rm::TEXTURED}), false, {}},
        {"empty", {}, true, {}},
    };
    Recorded t;
    for (const auto& c : cases) {
        const Mesh mesh = t.renderer.upload(c.vertices);
        EXPECT_EQ(mesh.count, c.vertices.size()) << c.name;
        EXPECT_EQ(mesh.batched, c.batched) << c.name;
        EXPECT_EQ(mesh.batches, c.batches) << c.name;
        EXPECT_FALSE(mesh.dynamic) << c.name;
        EXPECT_FALSE(mesh.posing || mesh.indices) << c.name;
        EXPECT_EQ(mesh.generation, 1u) << c.name;
        // An upload sizes the pose buffer exactly, at 24 bytes per vertex: 168 for the
        // seven-vertex case and 0 for the empty one.
        EXPECT_EQ(recording::contents(mesh.buffers.poses).size(), 24 * c.vertices.size()) << c.name;
    }
}

// The first update turns an uploaded mesh dynamic and moves its generation from 1 to 2. Count,
// batches, chunks and bounds must all describe the new six vertices, not the three they replace.
TEST(Meshes, UpdatesReplaceGeometryAndCountGenerations) {
    Recorded t;
    Mesh mesh = t.renderer.upload(triangles({kScenery}));
    auto next = triangles({kScenery, kWater});
    t.renderer.update_mesh(mesh, next);
    EXPECT_TRUE(mesh.dynamic);
    EXPECT_EQ(mesh.generation, 2u);
    EXPECT_EQ(mesh.count, 6u);
    EXPECT_THAT(mesh.batches, ElementsAre(Batch{0, 3, 0}, Batch{3, 6, 1}));
    ASSERT_EQ(mesh.chunks.size(), 1u);
    ASSERT_TRUE(mesh.bounds);
    EXPECT_EQ(mesh.bounds->max[0], 3.0f);
    // Only a lower bound is checked here, unlike the exact size after an upload, so an updated
    // mesh may hold a larger buffer than its vertices need.
    EXPECT_GE(mesh.buffers.poses.size(), 6u * 24);
}

rm::Indexed indexed(std::vector<Vertex> vertices, std::vector<uint32_t> indices) {
    rm::Indexed mesh;
    mesh.vertices = std::move(vertices);
    mesh.indices = std::move(indices);
    return mesh;
}

TEST(Meshes, IndexedMeshesBatchTrianglesOfTheIndexList) {
    Recorded t;
    // Vertex 3 is water: triangle (0 1 2) is plain, the partial group (3 4)
    // takes the class of vertex 3.
    auto vertices = triangles({kScenery, kWater});
    // After the swap vertex 0 carries the water flags and vertex 3 the plain ones. List entries 0
    // to 2 (vertices 3, 1, 2) are then class 0 and the leftover entries (vertices 0, 4) class 1.
    // Batch ranges count positions in the index list, not vertex numbers.
    std::swap(vertices[3], vertices[0]);
    auto mesh_list = indexed(vertices, {3, 1, 2, 0, 4});
    Mesh mesh = t.renderer.upload({});
    t.renderer.update_indexed_mesh(mesh, mesh_list);
    EXPECT_EQ(mesh.count, 5u);
    EXPECT_TRUE(mesh.batched);
    EXPECT_THAT(mesh.batches, ElementsAre(Batch{0, 3, 0}, Batch{3, 5, 1}));
    ASSERT_TRUE(mesh.indices);
    EXPECT_EQ(mesh.indices->list, mesh_list.indices);
}

// The mesh keeps a copy of the last index list, and the index buffer is written again only when
// the new list differs from it.
TEST(Meshes, AnUnchangedIndexListIsWrittenOnce) {
    Recorded t;
    auto list = indexed(triangles({kScenery, kScenery}), {0, 1, 2, 3, 4, 5, 0, 2, 4});
    Mesh mesh = t.renderer.upload({});
    const size_t before = t.r.log().writes.size();
    t.renderer.update_indexed_mesh(mesh, list);
    t.renderer.update_indexed_mesh(mesh, list);
    // Nine 32-bit indices make 36 bytes. The six vertices' poses take 144, so their size cannot be
    // mistaken for the index write.
    EXPECT_EQ(t.writes_of(before, 9 * 4), 1u);
    list.indices.back() = 5;
    t.renderer.update_indexed_mesh(mesh, list);
    EXPECT_EQ(t.writes_of(before, 9 * 4), 2u);
    // The ninth index starts at byte 8 * 4 = 32, and its low byte comes first, so the changed
    // value 5 is read there.
    EXPECT_EQ(recording::contents(mesh.indices->buffer)[32], 5);
    // An empty list clears the copy only.
    list.indices.clear();
    const size_t writes = t.r.log().writes.size();
    t.renderer.update_indexed_mesh(mesh, list);
    EXPECT_TRUE(mesh.indices->list.empty());
    EXPECT_EQ(mesh.count, 0u);
    EXPECT_EQ(t.writes_of(writes, 9 * 4), 0u);
}

TEST(Meshes, AnIndexPastTheVerticesLeavesTheMeshEmpty) {
    Recorded t;
    Mesh mesh = t.renderer.upload({});
    // A good list goes in first, so the empty state checked below must come from clearing real
    // contents.
    auto good = indexed(triangles({kScenery}), {0, 1, 2});
    t.renderer.update_indexed_mesh(mesh, good);
    ASSERT_EQ(mesh.count, 3u);
    // With three vertices the valid indices are 0 to 2, so 3 is the first one out of range and
    // 0xFFFFFFFF the largest possible. The list's first triangle is valid, yet the whole list is
    // rejected.
    for (const uint32_t bad : {3u, 0xFFFFFFFFu}) {
        auto list = indexed(triangles({kScenery}), {0, 1, 2, 2, bad, 0});
        testing::internal::CaptureStderr();
        t.renderer.update_indexed_mesh(mesh, list);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(mesh.count, 0u) << bad;
        EXPECT_TRUE(mesh.batches.empty()) << bad;
        // A rejected list leaves batched false, whereas an empty upload leaves it true with no
        // batches.
        EXPECT_FALSE(mesh.batched) << bad;
        EXPECT_TRUE(mesh.chunks.empty()) << bad;
        // One newline means one message per rejected list.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("outside 3 vertices"), std::string::npos) << said;
    }
}

// `extra` appends default vertices that may not fill a triangle, and the single batch spans them
// too.
Geometry effect_geometry(std::initializer_list<uint32_t> flags, size_t extra) {
    Geometry g;
    g.vertices = triangles(flags);
    g.vertices.resize(g.vertices.size() + extra);
    g.batches = {{{0, uint32_t(g.vertices.size())}, 2}};
    return g;
}

// Two independent splits are checked: world against HUD, and solid against blended. In "runs
// extend" the HUD triangles at 6 to 12 break the world range, while solid and blended both run
// unbroken from 0 to 15.
TEST(Meshes, EffectRangesSplitWorldHudAndSolidTriangles) {
    struct Case {
        const char* name;
        Geometry geometry;
        std::vector<morvek_pc::renderer::Range> world, hud, solid, blended;
    };
    constexpr uint32_t kAllSemi = rm::TRANSLUCENT | rm::BLEND_ALL;
    const Case cases[] = {
        {"two triangles of eight vertices", effect_geometry({rm::SCREEN, rm::UI | rm::ALPHA}, 2), {{0, 3}}, {{3, 6}},
         {{0, 3}}, {{0, 3}}},
        {"runs extend", effect_geometry({0, 0, rm::DEBUG, rm::UI, 0}, 0), {{0, 6}, {12, 15}}, {{6, 12}},
         {{0, 15}}, {{0, 15}}},
        {"alpha splits solid", effect_geometry({0, rm::ALPHA, 0}, 0), {{0, 9}}, {}, {{0, 3}, {6, 9}},
         {{0, 3}, {6, 9}}},
        // Faces whose every texel blends have nothing for the opaque pass;
        // HD blood and the sky decide their texels otherwise.
        {"blending throughout is only blended",
         effect_geometry({kAllSemi, kAllSemi | rm::TEXTURED | rm::STAIN, rm::BLEND_ALL, kAllSemi | rm::BLOOD_HD,
                          kAllSemi | rm::SKY, kAllSemi | rm::ALPHA},
                         0),
         {{0, 18}}, {}, {{6, 15}}, {{0, 15}}},
        {"nothing", Geometry{}, {}, {}, {}, {}},
    };
    Recorded t;
    // One effect mesh serves all the cases, so ranges left over from an earlier case would show up
    // in a later one, most plainly in the empty last case.
    EffectMesh effects = t.renderer.upload_effects({});
    for (const auto& c : cases) {
        const size_t vertices = c.geometry.vertices.size();
        const auto spans = c.geometry.batches;
        auto returned = t.renderer.update_effects(effects, c.geometry);
        EXPECT_TRUE(returned.empty()) << c.name;
        // The update hands back an emptied vector with room for at least as many vertices as it
        // was given, so a caller can refill it without allocating.
        EXPECT_GE(returned.capacity(), vertices) << c.name;
        EXPECT_EQ(effects.ranges[0], c.world) << c.name;
        EXPECT_EQ(effects.ranges[1], c.hud) << c.name;
        EXPECT_EQ(effects.solid, c.solid) << c.name;
        EXPECT_EQ(effects.blended, c.blended) << c.name;
        EXPECT_EQ(effects.spans, spans) << c.name;
        EXPECT_EQ(effects.mesh.count, vertices) << c.name;
        EXPECT_TRUE(effects.mesh.dynamic) << c.name;
    }
}

TEST(Meshes, TextureMemoryIsWrittenWholeAndAWrongSizeRefused) {
    Recorded t;
    morvek_assets::texture::Vram vram;
    const size_t before = t.r.log().writes.size();
    ASSERT_TRUE(t.renderer.reset_vram(vram).ok());
    ASSERT_TRUE(t.renderer.update_vram(vram).ok());
    // Fetches the log anew on each call and counts only full-size texture writes, 1024 * 512 * 2 =
    // 1048576 bytes.
    auto words = [&] {
        const auto& writes = t.r.log().writes;
        return std::count_if(writes.begin() + std::ptrdiff_t(before), writes.end(), [](const recording::Write& w) {
            return w.label == "Texture words" && w.size == 1024u * 512 * 2;
        });
    };
    EXPECT_EQ(words(), 2);
    // One pixel short is enough for both calls to fail, and the count staying at 2 shows that
    // neither made another full write.
    vram.pixels.resize(vram.pixels.size() - 1);
    EXPECT_FALSE(t.renderer.update_vram(vram).ok());
    EXPECT_FALSE(t.renderer.reset_vram(vram).ok());
    EXPECT_EQ(words(), 2);
}

}  // namespace
