// Effect drawing: the draw lists of every selection and phase on the
// recording device, and the console's semi-transparency modes on Mesa.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "assets/format.h"
#include "pc/renderer/effects.h"
#include "pc/renderer/renderer.h"
#include "tests/support/blood_pages.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace rm = morvek_pc::render_mesh;
namespace renderer = morvek_pc::renderer;
using renderer::Phase;
using renderer::Renderer;
using renderer::Selection;

// Five triangles: 0 world solid, 1 world ALPHA, 2 HUD solid, 3 HUD ALPHA,
// 4 world solid; spans [0, 3) mode 0, [3, 9) mode 4, [0, 15) mode 5,
// [12, 15) mode 1 and [9, 12) mode 2, which only touches solid ranges.
morvek_pc::render_effects::Geometry effect_fixture() {
    morvek_test::VertexBuilder b;
    const std::array<uint32_t, 5> flags{0, rm::ALPHA, rm::UI, rm::UI | rm::ALPHA, 0};
    for (uint32_t f : flags) b.flags(f).triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    return {b.build(), {{{0, 3}, 0}, {{3, 9}, 4}, {{0, 15}, 5}, {{12, 15}, 1}, {{9, 12}, 2}}};
}

struct Effects {
    morvek_test::RecordingDevice r;
    Renderer renderer;
    renderer::pipelines::BlendSet set;
    renderer::pipelines::BlendSet plain;
    gpu::TextureView target;

    Effects() {
        auto made = Renderer::create(r.recorder.adapter, {64, 64}, gpu::TextureFormat::Rgba8Unorm, {});
        EXPECT_TRUE(made.ok()) << made.error();
        renderer = std::move(*made);
        morvek_test::fail_on_gpu_errors(renderer.device);
        for (auto [named, members] : {std::pair{"mode ", &set}, std::pair{"plain ", &plain}})
            for (size_t m = 0; m < members->size(); ++m)
                (*members)[m] = morvek_test::stand_in_pipeline(renderer.device, named + std::to_string(m),
                                                               renderer.scene_layout,
                                                               renderer::geometry::vertex_layouts(),
                                                               {gpu::TextureFormat::Rgba8Unorm}, true);
        gpu::TextureDescriptor d;
        d.label = "Target";
        d.size = {64, 64, 1};
        d.usage = gpu::TextureUsage::RenderAttachment;
        target = renderer.device.create_texture(d).create_view();
    }

    // Pipelines, blend constants and draws of one call.
    std::vector<std::string> draw(const renderer::EffectMesh& mesh, Selection selection, Phase phase,
                                  bool with_plain = false) {
        auto encoder = renderer.device.create_command_encoder("Effects");
        {
            auto pass = encoder.begin_render_pass(
                {"Effects", {{target}}, {{renderer.depth_view, gpu::LoadOp::Clear, 1.0f}}});
            pass.set_bind_group(0, renderer.scene_bind_group);
            pass.set_bind_group(1, renderer.shadows.bind_group());
            pass.set_bind_group(2, renderer.materials.bind_group());
            renderer::draw_effects(pass, set, mesh, selection, phase, nullptr, with_plain ? &plain : nullptr);
            pass.end();
        }
        renderer.queue.submit(encoder.finish());
        std::vector<std::string> out;
        for (const auto& c : r.log().submissions.back())
            if (c.rfind("set pipeline", 0) == 0 || c.rfind("draw", 0) == 0 || c.rfind("set blend", 0) == 0)
                out.push_back(c);
        return out;
    }
};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DrawEffects, EverySelectionAndPhaseDrawsItsRanges) {
    Effects f;
    const auto mesh = f.renderer.upload_effects(effect_fixture());
    ASSERT_EQ(mesh.solid, (std::vector<renderer::Range>{{0, 3}, {6, 9}, {12, 15}}));
    const std::string quarter = "set blend constant 0.25 0.25 0.25 1";
    const std::string half = "set blend constant 0.5 0.5 0.5 1";
    struct Case {
        const char* name;
        Selection selection;
        std::vector<std::string> opaque;
        std::vector<std::string> blended;
    };
    const Case cases[] = {
        {"every triangle",
         Selection::Every,
         {"set pipeline \"mode 0\"", "draw 3 1 0 0", "draw 3 1 6 0", "draw 3 1 12 0"},
         {quarter, "set pipeline \"mode 4\"", "draw 3 1 6 0", half, "set pipeline \"mode 5\"", "draw 15 1 0 0", half,
          "set pipeline \"mode 1\"", "draw 3 1 12 0", half, "set pipeline \"mode 2\""}},
        // The solid [6, 9) only touches the world range [0, 6).
        {"world",
         Selection::World,
         {"set pipeline \"mode 0\"", "draw 3 1 0 0", "draw 3 1 12 0"},
         {quarter, "set pipeline \"mode 4\"", half, "set pipeline \"mode 5\"", "draw 6 1 0 0", "draw 3 1 12 0", half,
          "set pipeline \"mode 1\"", "draw 3 1 12 0", half, "set pipeline \"mode 2\""}},
        {"HUD and debug",
         Selection::Overlay,
         {"set pipeline \"mode 0\"", "draw 3 1 6 0"},
         {quarter, "set pipeline \"mode 4\"", "draw 3 1 6 0", half, "set pipeline \"mode 5\"", "draw 6 1 6 0", half,
          "set pipeline \"mode 1\"", half, "set pipeline \"mode 2\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.draw(mesh, c.selection, Phase::Opaque), c.opaque);
        EXPECT_EQ(f.draw(mesh, c.selection, Phase::Blended), c.blended);
        EXPECT_EQ(f.draw(mesh, c.selection, Phase::Both), joined(c.opaque, c.blended));
    }
}

TEST(DrawEffects, WithoutSolidTrianglesTheOpaquePhaseSetsNoPipeline) {
    Effects f;
    morvek_test::VertexBuilder b;
    b.flags(rm::ALPHA).triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const auto mesh = f.renderer.upload_effects({b.build(), {{{0, 3}, 5}, {{0, 3}, 3}}});
    EXPECT_TRUE(f.draw(mesh, Selection::Every, Phase::Opaque).empty());
    EXPECT_EQ(f.draw(mesh, Selection::Every, Phase::Blended),
              (std::vector<std::string>{"set blend constant 0.5 0.5 0.5 1", "set pipeline \"mode 5\"",
                                        "draw 3 1 0 0", "set blend constant 0.5 0.5 0.5 1",
                                        "set pipeline \"mode 3\""}));
}

// A blended face whose texels all blend is drawn once, by its blended
// span: the opaque phase, which would discard each of its fragments,
// leaves it out.
TEST(DrawEffects, AFaceBlendingThroughoutIsDrawnOnlyByItsSpan) {
    Effects f;
    morvek_test::VertexBuilder b;
    b.flags(rm::TRANSLUCENT | rm::TEXTURED | rm::BLEND_ALL).triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    b.flags(rm::TRANSLUCENT | rm::TEXTURED).triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const auto mesh = f.renderer.upload_effects({b.build(), {{{0, 6}, 2}}});
    const std::vector<std::string> blended{"set blend constant 0.5 0.5 0.5 1", "set pipeline \"mode 2\"",
                                           "draw 6 1 0 0"};
    EXPECT_EQ(f.draw(mesh, Selection::Every, Phase::Opaque),
              (std::vector<std::string>{"set pipeline \"mode 0\"", "draw 3 1 3 0"}));
    EXPECT_EQ(f.draw(mesh, Selection::Every, Phase::Blended), blended);
    EXPECT_EQ(f.draw(mesh, Selection::World, Phase::Blended), blended);
}

// A world draw takes the plain set's member only when every vertex it
// draws is unlit, carries no flag outside the effect entries' and no
// material; the HUD's triangles, and ALPHA ones where only solid ones are
// drawn, do not count. Two triangles (the first a plain stain) in spans of
// modes 2 and 5.
TEST(DrawEffects, AWorldDrawTakesThePlainSetOnlyWhenEveryVertexItDrawsIsPlain) {
    const uint32_t stain = rm::UNLIT | rm::TEXTURED | rm::TRANSLUCENT | rm::STAIN | rm::DOUBLE_SIDED;
    struct Case {
        const char* name;
        uint32_t flags;  // the second triangle's
        uint32_t material;
        bool lit_corner;  // its last vertex without UNLIT
        std::array<const char*, 3> members;  // solid, mode 2, mode 5
    };
    const Case cases[] = {
        {"both plain", stain, 0, false, {"plain 0", "plain 2", "plain 5"}},
        {"a soft fogged patch", rm::UNLIT | rm::SOFT | rm::ALPHA | rm::FOG | rm::BLOOD_HD, 0, false,
         {"plain 0", "plain 2", "plain 5"}},
        {"a lit one", stain & ~rm::UNLIT, 0, false, {"mode 0", "mode 2", "mode 5"}},
        {"one lit corner", stain, 0, true, {"mode 0", "mode 2", "mode 5"}},
        {"a material", stain, 3, false, {"mode 0", "mode 2", "mode 5"}},
        {"a weapon's metal", stain | rm::WEAPON_METAL, 0, false, {"mode 0", "mode 2", "mode 5"}},
        {"a screen sprite", rm::UNLIT | rm::SCREEN | rm::TEXTURED | rm::TRANSLUCENT, 0, false,
         {"mode 0", "mode 2", "mode 5"}},
        {"a lit ALPHA one", (stain & ~rm::UNLIT) | rm::ALPHA, 0, false, {"plain 0", "plain 2", "mode 5"}},
        {"a HUD one", rm::UI | rm::SCREEN | rm::TEXTURED, 0, false, {"plain 0", "plain 2", "plain 5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Effects f;
        morvek_test::VertexBuilder b;
        b.flags(stain).triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        b.flags(c.flags).material(c.material).triangle({0, 0, 1}, {1, 0, 1}, {0, 1, 1});
        auto vertices = b.build();
        if (c.lit_corner) vertices.back().flags &= ~rm::UNLIT;
        const auto mesh = f.renderer.upload_effects({vertices, {{{0, 6}, 2}, {{0, 6}, 5}}});
        std::vector<std::string> sets;
        for (const auto& command : f.draw(mesh, Selection::World, Phase::Both, true))
            if (command.starts_with("set pipeline")) sets.push_back(command);
        std::vector<std::string> expected;
        for (const char* member : c.members) expected.push_back(morvek_assets::format("set pipeline \"{}\"", member));
        EXPECT_EQ(sets, expected);
        // The HUD's draws, and draws without the plain set, keep the layered set.
        for (const auto& [selection, with_plain] : {std::pair{Selection::Overlay, true}, std::pair{Selection::World, false}})
            for (const auto& command : f.draw(mesh, selection, Phase::Both, with_plain))
                EXPECT_FALSE(command.starts_with("set pipeline \"plain")) << command;
    }
}

class GlEffects : public morvek_test::GlTest {};

morvek_test::VertexBuilder screen_vertices(uint32_t flags = 0) {
    morvek_test::VertexBuilder b;
    b.flags(rm::SCREEN | rm::SCREEN_WIDE | rm::DOUBLE_SIDED | flags);
    return b;
}

uint8_t byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// A translucent quad over the right half of a grey background, in each
// of the console's four modes: half of each, the sum, the difference and a
// quarter added, clamped.
TEST_F(GlEffects, TheConsoleModesBlendOverTheBackground) {
    const float b = 0.5f;
    const std::array<float, 3> f{0.2f, 0.4f, 0.8f};
    struct Case {
        uint8_t mode;
        float (*blend)(float, float);
    };
    const Case cases[] = {
        {1, [](float b, float f) { return (b + f) / 2; }},
        {2, [](float b, float f) { return b + f; }},
        {3, [](float b, float f) { return b - f; }},
        {4, [](float b, float f) { return b + f / 4; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        morvek_test::LitFrame frame(adapter(), {64, 64}, {});
        morvek_pc::render_effects::Geometry g;
        g.vertices = screen_vertices()
                         .color({b, b, b})
                         .quad({-160, -120, 0.5f}, {160, -120, 0.5f}, {160, 120, 0.5f}, {-160, 120, 0.5f})
                         .flags(rm::SCREEN | rm::SCREEN_WIDE | rm::DOUBLE_SIDED | rm::TRANSLUCENT)
                         .color(f)
                         .quad({0, -120, 0.25f}, {160, -120, 0.25f}, {160, 120, 0.25f}, {0, 120, 0.25f})
                         .build();
        g.batches = {{{0, 6}, 0}, {{6, 12}, c.mode}};
        auto effects = frame.renderer.upload_effects(g);
        const auto pixels = frame.draw(glm::mat4(1.0f), {}, &effects);
        EXPECT_TRUE(pixels.near(16, 32, {byte(b), byte(b), byte(b), 255}));
        EXPECT_TRUE(pixels.near(48, 32, {byte(c.blend(b, f[0])), byte(c.blend(b, f[1])), byte(c.blend(b, f[2])), 255}));
    }
}

// Blood laid onto the floor's plane from other triangles than the floor's
// own would fight with it for depth; the −2 bias keeps it in front.
TEST_F(GlEffects, ADecalCoplanarWithSceneryShowsThroughTheBias) {
    morvek_test::LitFrame frame(adapter(), {64, 64}, {});
    // A sloped floor in clip space (depth from 0.2 to 0.8 across x).
    auto plane = [](float x, float y) { return std::array<float, 3>{x, y, 0.5f + 0.3f * x + 0.01f * y}; };
    morvek_test::VertexBuilder floor;
    floor.flags(rm::SCENERY | rm::DOUBLE_SIDED).color({0.5f, 0.5f, 0.5f});
    floor.triangle(plane(-1, -1), plane(1, -1), plane(1, 1)).triangle(plane(-1, -1), plane(1, 1), plane(-1, 1));
    auto stage = frame.renderer.upload(floor.build());
    const auto before = frame.draw(glm::mat4(1.0f), {{&stage}, {}, {}});

    morvek_test::VertexBuilder stain;
    // Decal coordinates (0, 0): the middle of the stain's mask.
    stain.flags(rm::ALPHA | rm::STAIN | rm::DOUBLE_SIDED).color({0, 0, 0.5f}).opacity(0.9f);
    // Cut differently from the floor: many thin triangles across it.
    for (int i = 0; i < 16; ++i) {
        const float x0 = -0.7f + 0.0875f * float(i), x1 = x0 + 0.0875f;
        stain.triangle(plane(x0, -0.7f), plane(x1, 0.7f), plane(x0, 0.7f))
            .triangle(plane(x0, -0.7f), plane(x1, -0.7f), plane(x1, 0.7f));
    }
    const morvek_test::StoredPage page{std::make_shared<const std::vector<rm::Vertex>>(stain.build()), {}};
    const std::array views{page.page()};
    ASSERT_EQ(frame.renderer.set_projected_decals(views), 1u);
    const auto after = frame.draw(glm::mat4(1.0f), {{&stage}, {}, {}});
    after.write_png("coplanar_decal");
    uint32_t hidden = 0;
    for (uint32_t y = 14; y < 50; ++y)
        for (uint32_t x = 14; x < 50; ++x)
            if (after.rgba(x, y) == before.rgba(x, y)) ++hidden;
    EXPECT_EQ(hidden, 0u);
    EXPECT_EQ(after.rgba(2, 2), before.rgba(2, 2));
}

}  // namespace
