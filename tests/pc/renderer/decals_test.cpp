// The decal list on the recording device: replacement by identity, source
// numbers, uniform flags, the cache preparation, the composition decision,
// direct drawing and the blood steps of the pass order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "pc/gpu/recording.h"
#include "pc/renderer/decals.h"
#include "pc/renderer/renderer.h"
#include "tests/support/blood_pages.h"
#include "tests/support/gpu_device.h"
#include "tests/support/renderer_frames.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace recording = morvek_pc::gpu::recording;
namespace rm = morvek_pc::render_mesh;
namespace decals = morvek_pc::renderer::decals;
namespace cache = morvek_pc::renderer::decals::cache;
using morvek_pc::renderer::Renderer;
using morvek_test::floor_source;
using morvek_test::PageBuilder;
using morvek_test::StoredPage;
using ::testing::ElementsAre;

// x and z in [-100, 100] fill the view, the floor's y (negative up)
// gives the depth 0.5 + y / 200.
glm::mat4 top_down() {
    glm::mat4 m(0.0f);
    m[0][0] = 0.01f;
    m[2][1] = 0.01f;
    m[1][2] = 0.005f;
    m[3][2] = 0.5f;
    m[3][3] = 1.0f;
    return m;
}

struct Decals : morvek_test::RecordedRenderer {
    uint32_t set(const std::vector<StoredPage>& pages) {
        const auto views = morvek_test::pages_of(pages);
        return renderer.set_projected_decals(views);
    }

    void draw() {
        mark();
        ASSERT_TRUE(renderer.draw_lit(target, top_down(), {}, nullptr, {}, {}).ok());
    }
    std::vector<std::string> pass_labels() const {
        std::vector<std::string> out;
        for (const auto& c : commands())
            if (c.rfind("begin render pass", 0) == 0) out.push_back(c.substr(19, c.size() - 20));
        return out;
    }
    // draw_decals alone, in a pass of its own.
    std::vector<std::string> draw_decals(const glm::mat4& view_projection = top_down()) {
        auto encoder = renderer.device.create_command_encoder("Decals");
        {
            auto pass = encoder.begin_render_pass(
                {"Decals", {{target}}, {{renderer.depth_view, gpu::LoadOp::Clear, 1.0f}}});
            pass.set_bind_group(0, renderer.scene_bind_group);
            pass.set_bind_group(1, renderer.shadows.bind_group());
            pass.set_bind_group(2, renderer.materials.bind_group());
            renderer.draw_decals(pass, view_projection);
            pass.end();
        }
        mark();
        renderer.queue.submit(encoder.finish());
        return pass("Decals");
    }
    std::vector<uint32_t> ids(const decals::Decal& decal) const {
        const auto bytes = recording::contents(*decal.source_ids);
        std::vector<uint32_t> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), bytes.size());
        return out;
    }
};

std::vector<std::string> pipelines_and_draws(const std::vector<std::string>& commands) {
    std::vector<std::string> out;
    for (const auto& c : commands)
        if (c.rfind("set pipeline", 0) == 0 || c.rfind("draw", 0) == 0) out.push_back(c);
    return out;
}

// `count` stains of half side `radius` piled on one spot of one floor.
StoredPage pile(uint32_t count, float radius, std::array<float, 3> at = {0, 0, 0}) {
    const auto floor = floor_source({-100, 0, -100}, 400);
    PageBuilder b;
    for (uint32_t i = 0; i < count; ++i) b.stain(floor, at, radius);
    return b.build();
}

TEST(Decals, AnEmptySourceEmptiesTheListTheNumbersAndTheTargets) {
    Decals f;
    f.renderer.blood_composite = morvek_test::stand_in_composite(f.renderer);
    ASSERT_EQ(f.set({pile(128, 40)}), 1u);
    ASSERT_TRUE(f.renderer.choose_blood_composition(top_down()));
    ASSERT_TRUE(f.renderer.blood_composite->targets);
    ASSERT_FALSE(f.renderer.projected_sources.entries.empty());

    EXPECT_EQ(f.renderer.set_decals({}), 0u);
    EXPECT_TRUE(f.renderer.decals.empty());
    EXPECT_TRUE(f.renderer.projected_sources.entries.empty());
    EXPECT_EQ(f.renderer.projected_sources.next, 1u);
    EXPECT_FALSE(f.renderer.blood_composite->targets);
}

TEST(Decals, TheSamePagesAreReusedAndTheCacheIsNotPreparedAgain) {
    Decals f;
    f.renderer.blood_cache = morvek_test::stand_in_cache(f.renderer);
    const auto floor = floor_source({0, 0, 0}, 50);
    const std::vector<StoredPage> pages{PageBuilder().stain(floor, {10, 0, 10}, 3).build(),
                                        PageBuilder().stain(floor, {20, 0, 20}, 3).build()};
    ASSERT_EQ(f.set(pages), 2u);
    const auto serials = std::array{f.renderer.decals[0].serial, f.renderer.decals[1].serial};
    EXPECT_NE(serials[0], serials[1]);
    EXPECT_TRUE(f.renderer.blood_cache->prepare(f.renderer.device, f.renderer.decals));

    const size_t creations = f.r.log().creations.size();
    EXPECT_EQ(f.set(pages), 0u);
    EXPECT_EQ(f.r.log().creations.size(), creations) << "nothing uploaded again";
    EXPECT_EQ((std::array{f.renderer.decals[0].serial, f.renderer.decals[1].serial}), serials);
    EXPECT_FALSE(f.renderer.blood_cache->prepare(f.renderer.device, f.renderer.decals));

    // Another order is another list; a page left out is released.
    EXPECT_EQ(f.set({pages[1]}), 0u);
    EXPECT_EQ(f.renderer.decals.size(), 1u);
    EXPECT_EQ(f.renderer.decals[0].serial, serials[1]);
    EXPECT_TRUE(f.renderer.blood_cache->prepare(f.renderer.device, f.renderer.decals));
    EXPECT_EQ(pages[0].geometry.use_count(), 1) << "neither the list nor the cache holds it";
}

TEST(Decals, APageWithoutVerticesMakesNoDecal) {
    Decals f;
    const auto floor = floor_source({0, 0, 0}, 50);
    StoredPage empty{std::make_shared<const std::vector<rm::Vertex>>(), {}};
    StoredPage none{nullptr, {}};
    const auto stain = PageBuilder().stain(floor, {10, 0, 10}, 3).build();
    EXPECT_EQ(f.set({empty, stain, none}), 1u);
    ASSERT_EQ(f.renderer.decals.size(), 1u);
    EXPECT_EQ(f.renderer.decals[0].geometry, stain.geometry);
    EXPECT_TRUE(f.renderer.decals[0].projected);
    EXPECT_EQ(f.renderer.decals[0].mesh.count, 6u);
    EXPECT_EQ(f.renderer.decals[0].bounds, (rm::bounds::Box{{7, 0, 7}, {13, 0, 13}}));
}

TEST(Decals, SourcesAreNumberedInOrderOfFirstAppearance) {
    Decals f;
    ASSERT_TRUE(f.renderer.coverage_supported);
    const auto a = floor_source({0, 0, 0}, 50), b = floor_source({50, 0, 0}, 50), c = floor_source({0, 0, 50}, 50);
    const auto first = PageBuilder().stain(b, {60, 0, 5}, 2, 0.5f, 1).stain(a, {5, 0, 5}, 2, 0.5f, 1).build();
    const auto second = PageBuilder().stain(c, {5, 0, 60}, 2, 0.5f, 1).stain(a, {6, 0, 6}, 2, 0.5f, 1).build();
    ASSERT_EQ(f.set({first, second}), 2u);
    EXPECT_THAT(f.ids(f.renderer.decals[0]), ElementsAre(1, 1, 1, 2, 2, 2));
    EXPECT_THAT(f.ids(f.renderer.decals[1]), ElementsAre(3, 3, 3, 2, 2, 2));
    EXPECT_EQ(f.renderer.decals[0].pieces.size(), 2u);

    // Numbers stay while the map lives, and the map holds its sources, so
    // no other source can take a numbered address.
    std::weak_ptr<const morvek_test::projected::Source> held = b;
    f.set({second});
    const auto third = PageBuilder().stain(b, {60, 0, 6}, 2, 0.5f, 1).build();
    EXPECT_EQ(f.set({second, third}), 1u);
    EXPECT_THAT(f.ids(f.renderer.decals[1]), ElementsAre(1, 1, 1));
    EXPECT_FALSE(held.expired());
}

TEST(Decals, UnusableRangesGetNoIdAndAreNotUniform) {
    struct Case {
        const char* name;
        uint32_t start, end;
        float other_opacity;  // of vertex 1
        uint8_t uniform;
        std::vector<uint32_t> ids;
    };
    const Case cases[] = {
        {"whole", 0, 6, 0.5f, 1, {1, 1, 1, 1, 1, 1}},
        {"within the tolerance", 0, 6, 0.500005f, 1, {1, 1, 1, 1, 1, 1}},
        {"differing by 0.00002", 0, 6, 0.50002f, 0, {1, 1, 1, 1, 1, 1}},
        {"reversed", 5, 2, 0.5f, 0, {0, 0, 0, 0, 0, 0}},
        {"empty", 3, 3, 0.5f, 0, {0, 0, 0, 0, 0, 0}},
        {"outside", 3, 9, 0.5f, 0, {0, 0, 0, 0, 0, 0}},
        {"two vertices", 4, 6, 0.5f, 0, {0, 0, 0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decals f;
        const auto floor = floor_source({0, 0, 0}, 50);
        PageBuilder b;
        b.stain(floor, {10, 0, 10}, 3).opacity(1, c.other_opacity);
        auto page = b.build();
        page.sources[0].range = {c.start, c.end};
        ASSERT_EQ(f.set({page}), 1u);
        EXPECT_THAT(f.renderer.decals[0].uniform, ElementsAre(c.uniform));
        EXPECT_EQ(f.ids(f.renderer.decals[0]), c.ids);
    }
}

TEST(Decals, NumbersStopAtTheLastOne) {
    Decals f;
    f.renderer.projected_sources.next = decals::kLastSourceNumber;
    const auto a = floor_source({0, 0, 0}, 50), b = floor_source({50, 0, 0}, 50);
    ASSERT_EQ(f.set({PageBuilder().stain(a, {5, 0, 5}, 2, 0.5f, 1).stain(b, {60, 0, 5}, 2, 0.5f, 1).build()}), 1u);
    EXPECT_THAT(f.ids(f.renderer.decals[0]), ElementsAre(0x3FFFFF, 0x3FFFFF, 0x3FFFFF, 0, 0, 0));
}

// The cache remembers decals by serial: a page allocated where a freed one
// was is new blood, not the old decal.
TEST(Decals, ANewPageAtAFreedPagesAddressRebuildsTheCache) {
    Decals f;
    f.renderer.blood_cache = morvek_test::stand_in_cache(f.renderer);
    const auto floor = floor_source({0, 0, 0}, 50);
    auto storage = std::make_shared<std::vector<rm::Vertex>>(*PageBuilder().stain(floor, {10, 0, 10}, 3).build().geometry);
    const std::vector<rm::Vertex>* address = storage.get();
    const std::vector<morvek_test::projected::SourceRange> ranges{{{0, 6}, floor}};
    ASSERT_EQ(f.set({{storage, ranges}}), 1u);
    ASSERT_TRUE(f.renderer.blood_cache->prepare(f.renderer.device, f.renderer.decals));
    ASSERT_EQ(f.renderer.blood_cache->tiles.size(), 1u);
    ASSERT_EQ(f.renderer.blood_cache->tiles[0].pending_vertices, 6u);
    f.renderer.blood_cache->tiles[0].pending.reset();
    f.renderer.blood_cache->tiles[0].pending_vertices = 0;

    // The page is freed with the list; before the cache sees a frame, new
    // blood lands in the same storage (as a new allocation would).
    f.renderer.set_decals({});
    *storage = *PageBuilder().stain(floor, {30, 0, 30}, 3).stain(floor, {31, 0, 31}, 3).build().geometry;
    const std::vector<morvek_test::projected::SourceRange> more{{{0, 6}, floor}, {{6, 12}, floor}};
    ASSERT_EQ(f.set({{std::shared_ptr<const std::vector<rm::Vertex>>(storage), more}}), 1u);
    ASSERT_EQ(f.renderer.decals[0].geometry.get(), address);

    EXPECT_TRUE(f.renderer.blood_cache->prepare(f.renderer.device, f.renderer.decals));
    ASSERT_EQ(f.renderer.blood_cache->tiles.size(), 1u);
    EXPECT_EQ(f.renderer.blood_cache->tiles[0].pending_vertices, 12u) << "the new stamps are laid";
}

TEST(Decals, TheCacheStampsEachSourceOnATileAndLeavesTheRestUncovered) {
    Decals f;
    f.renderer.blood_cache = morvek_test::stand_in_cache(f.renderer, 1);
    const auto a = floor_source({0, 0, 0}, 63), b = floor_source({100, 0, 0}, 63);
    // A range without a source, one with a source, one over a second
    // source that finds no free mask layer.
    auto page = PageBuilder().stain(nullptr, {5, 0, 5}, 2).stain(a, {10, 0, 10}, 2).stain(b, {110, 0, 5}, 2).build();
    ASSERT_EQ(f.set({page}), 1u);
    auto& c = *f.renderer.blood_cache;
    ASSERT_TRUE(c.prepare(f.renderer.device, f.renderer.decals));
    ASSERT_EQ(c.sources.size(), 2u);
    EXPECT_EQ(c.sources[0].source, a);
    ASSERT_EQ(c.tiles.size(), 1u);
    const auto& tile = c.tiles[0];
    EXPECT_EQ(tile.source, a);
    EXPECT_EQ(tile.layer, 0u);
    EXPECT_EQ(tile.receiver[1].position, (std::array<float, 3>{63, 0, 0}));
    // 63 units over 252 of 256 texels: a side of 64, 2 texels of border.
    EXPECT_EQ(tile.square.side, 63.0f * (256.0f / 252.0f));
    EXPECT_EQ(tile.square.origin[0], 0.0f - 2.0f * tile.square.side / 256.0f);
    ASSERT_TRUE(tile.pending);
    EXPECT_EQ(tile.pending->label(), "Blood mask stamps");
    EXPECT_EQ(tile.pending_vertices, 6u);
    const auto stamped = recording::contents(*tile.pending);
    rm::Vertex first;
    std::memcpy(static_cast<void*>(&first), stamped.data(), sizeof(first));
    EXPECT_EQ(first.flags, rm::SCENERY | rm::ALPHA | rm::STAIN | rm::SOFT);
    ASSERT_TRUE(c.receivers);
    EXPECT_EQ(c.receivers->count, 3u);
    EXPECT_EQ(c.receivers->buffers.poses.label(), "Cached blood receiver layers");
    ASSERT_EQ(c.uncovered.size(), 1u);
    EXPECT_EQ(c.uncovered[0], (std::vector<morvek_test::projected::Range>{{0, 6}, {12, 18}}));

    // The mask layers are full: only what is covered is not drawn.
    const auto draws = pipelines_and_draws(f.draw_decals());
    EXPECT_THAT(draws, ElementsAre("set pipeline \"Stand-in cached blood\"", "draw 3 1 0 0", "set pipeline \"alpha\"",
                                   "set pipeline \"ground_blood\"", "draw 6 1 0 0", "draw 6 1 12 0"));
}

TEST(Decals, ReceiverSquaresOfTinyOrBrokenTrianglesTakeTheUnitSide) {
    const float unit = 256.0f / 252.0f;
    rm::Vertex v;
    v.position = {4, 0, 4};
    EXPECT_EQ(cache::square({v, v, v}).side, unit);
    auto far = v;
    far.position[0] += 0.001f;
    EXPECT_EQ(cache::square({v, far, v}).side, unit);
    auto broken = v;
    broken.position[2] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(cache::square({broken, broken, broken}).side, unit);
    far.position[0] = 4.5f;
    EXPECT_EQ(cache::square({v, far, v}).side, 0.5f * unit);
}

TEST(Decals, CompositionNeedsMoreThan127OverlappingPieces) {
    struct Case {
        const char* name;
        uint32_t pieces;
        float radius;
        std::array<float, 3> at;
        bool chosen;
    };
    const Case cases[] = {
        {"127 heavily overlapping", 127, 80, {0, 0, 0}, false},
        {"128 heavily overlapping", 128, 40, {0, 0, 0}, true},
        {"128 small ones", 128, 1, {0, 0, 0}, false},
        {"128 beyond the margin", 128, 40, {400, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decals f;
        f.renderer.blood_composite = morvek_test::stand_in_composite(f.renderer);
        f.set({pile(c.pieces, c.radius, c.at)});
        EXPECT_EQ(f.renderer.choose_blood_composition(top_down()), c.chosen);
        EXPECT_EQ(f.renderer.blood_composite->targets.has_value(), c.chosen);
    }
}

TEST(Decals, ADecalOutsideTheViewIsNeitherCountedNorDrawn) {
    Decals f;
    f.renderer.blood_composite = morvek_test::stand_in_composite(f.renderer);
    // 127 pieces in view and one 2.5 units beyond the right edge.
    f.set({pile(127, 40), pile(1, 0.5f, {103, 0, 0})});
    EXPECT_FALSE(f.renderer.choose_blood_composition(top_down()));
    f.set({pile(127, 40), pile(1, 0.5f, {103, 0, 0}), pile(1, 40)});
    EXPECT_TRUE(f.renderer.choose_blood_composition(top_down()));
    const auto draws = pipelines_and_draws(f.draw_decals());
    EXPECT_THAT(draws, ElementsAre("set pipeline \"alpha\"", "set pipeline \"ground_blood\"", "draw 762 1 0 0",
                                   "draw 6 1 0 0"));
    // Just inside the margin it is drawn.
    f.set({pile(1, 0.5f, {102, 0, 0})});
    EXPECT_THAT(pipelines_and_draws(f.draw_decals()), ElementsAre("set pipeline \"alpha\"",
                                                                  "set pipeline \"ground_blood\"", "draw 6 1 0 0"));
}

TEST(Decals, ADecalThatIsNotProjectedTurnsCompositionOff) {
    Decals f;
    f.renderer.blood_composite = morvek_test::stand_in_composite(f.renderer);
    f.set({pile(1, 5), pile(128, 40)});
    f.renderer.decals[0].projected = false;
    EXPECT_FALSE(f.renderer.choose_blood_composition(top_down()));
    // Out of view it takes no part.
    f.set({pile(1, 5, {500, 0, 0}), pile(128, 40)});
    f.renderer.decals[0].projected = false;
    EXPECT_TRUE(f.renderer.choose_blood_composition(top_down()));
}

TEST(Decals, ThePipelineChangesOnlyWhereTheProjectedFlagDoes) {
    Decals f;
    f.set({pile(1, 5), pile(1, 6), pile(1, 7), pile(1, 8), pile(1, 9)});
    f.renderer.decals[2].projected = false;
    f.renderer.decals[3].projected = false;
    EXPECT_THAT(pipelines_and_draws(f.draw_decals()),
                ElementsAre("set pipeline \"alpha\"", "set pipeline \"ground_blood\"", "draw 6 1 0 0", "draw 6 1 0 0",
                            "set pipeline \"alpha\"", "draw 6 1 0 0", "draw 6 1 0 0", "set pipeline \"ground_blood\"",
                            "draw 6 1 0 0"));
    // Snow on blood takes the snow pipeline.
    auto g = f.renderer.graphics;
    g.weather.mode = morvek_pc::settings::weather::WeatherMode::Snow;
    g.weather.snow_drift = 50;
    f.renderer.configure(g);
    f.renderer.weather.values = {0, 0, 1, 0};
    EXPECT_THAT(pipelines_and_draws(f.draw_decals()),
                ElementsAre("set pipeline \"alpha\"", "set pipeline \"snow_blood\"", "draw 6 1 0 0", "draw 6 1 0 0",
                            "set pipeline \"alpha\"", "draw 6 1 0 0", "draw 6 1 0 0", "set pipeline \"snow_blood\"",
                            "draw 6 1 0 0"));
}

TEST(Decals, WithoutCacheOrCompositionTheDecalsAreDrawnInTheScene) {
    Decals f;
    f.set({pile(1, 5)});
    f.draw();
    EXPECT_THAT(f.pass_labels(), ElementsAre("Scene"));
    EXPECT_THAT(pipelines_and_draws(f.pass("Scene")),
                ElementsAre("set pipeline \"opaque\"", "set pipeline \"alpha\"", "set pipeline \"ground_blood\"",
                            "draw 6 1 0 0"));
}

TEST(Decals, PendingStampsSplitTheSceneAroundTheMaskPasses) {
    Decals f;
    f.renderer.blood_cache = morvek_test::stand_in_cache(f.renderer);
    const auto a = floor_source({0, 0, 0}, 50), b = floor_source({50, 0, 0}, 50);
    f.set({PageBuilder().stain(a, {5, 0, 5}, 2).stain(b, {60, 0, 5}, 2).stain(nullptr, {5, 0, 60}, 2).build()});
    f.draw();
    EXPECT_THAT(f.pass_labels(), ElementsAre("Scene", "Update retained blood mask", "Update retained blood mask",
                                             "Scene after blood coverage"));
    EXPECT_THAT(pipelines_and_draws(f.pass("Scene")), ElementsAre("set pipeline \"opaque\""));
    EXPECT_THAT(f.pass("Update retained blood mask"),
                ElementsAre("set pipeline \"Stand-in blood stamps\"", "set vertex buffer 0 \"Blood mask stamps\"",
                            "draw 6 1 0 0"));
    const auto passes = f.r.log().passes;
    const auto& mask = passes[passes.size() - 3];
    EXPECT_EQ(mask.colours[0].view, "Stand-in blood mask 0");
    EXPECT_EQ(mask.colours[0].load, gpu::LoadOp::Clear);
    EXPECT_FALSE(mask.depth);
    EXPECT_EQ(passes[passes.size() - 2].colours[0].view, "Stand-in blood mask 1");
    const auto& after = passes.back();
    EXPECT_EQ(after.colours[0].view, "Target");
    EXPECT_EQ(after.colours[0].load, gpu::LoadOp::Load);
    ASSERT_TRUE(after.depth);
    EXPECT_EQ(after.depth->load, gpu::LoadOp::Load);
    EXPECT_THAT(pipelines_and_draws(f.pass("Scene after blood coverage")),
                ElementsAre("set pipeline \"Stand-in cached blood\"", "draw 6 1 0 0", "set pipeline \"alpha\"",
                            "set pipeline \"ground_blood\"", "draw 6 1 12 0"));

    // The stamps were consumed: the next frame draws in the scene again.
    f.draw();
    EXPECT_THAT(f.pass_labels(), ElementsAre("Scene"));
}

TEST(Decals, CompositionDrawsCoverageThenCompositesOverTheScene) {
    Decals f;
    f.renderer.blood_composite = morvek_test::stand_in_composite(f.renderer);
    f.set({pile(128, 40)});
    f.draw();
    EXPECT_THAT(f.pass_labels(), ElementsAre("Scene", "Blood coverage", "Scene after blood coverage"));
    const auto passes = f.r.log().passes;
    const auto& coverage = passes[passes.size() - 2];
    ASSERT_EQ(coverage.colours.size(), 3u);
    const auto clear = coverage.colours[2].clear;
    EXPECT_EQ((std::array{clear.r, clear.g, clear.b, clear.a}), (std::array{2047.0, 2047.0, 2047.0, 2047.0}));
    EXPECT_EQ(coverage.colours[0].clear.r, 0.0);
    ASSERT_TRUE(coverage.depth);
    EXPECT_EQ(coverage.depth->load, gpu::LoadOp::Load);
    EXPECT_THAT(pipelines_and_draws(f.pass("Blood coverage")),
                ElementsAre("set pipeline \"Stand-in blood coverage\"", "draw 768 1 0 0"));
    const auto after = f.pass("Scene after blood coverage");
    EXPECT_THAT(pipelines_and_draws(after), ElementsAre("set pipeline \"Stand-in blood composite\"", "draw 768 1 0 0"));
    EXPECT_THAT(after, ::testing::Contains("set bind group 3 \"Blood composition textures\""));
    EXPECT_THAT(after, ::testing::Contains("set vertex buffer 2 \"Blood source identities\""));
}

}  // namespace
