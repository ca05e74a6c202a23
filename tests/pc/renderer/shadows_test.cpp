// The shadow object: layout, uniform, targets sized from the settings,
// point-face placement and the redraw decision.
#include "pc/renderer/shadows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "assets/format.h"
#include "pc/gpu/backend.h"
#include "pc/renderer/materials.h"
#include "pc/renderer/shadow_caster.h"
#include "pc/renderer/sun.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"
#include "tests/support/renderer_frames.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace recording = morvek_pc::gpu::recording;
namespace renderer = morvek_pc::renderer;
using ::testing::ElementsAre;

gpu::Texture texture_words(const gpu::Device& device) {
    gpu::TextureDescriptor d;
    d.label = "Texture words";
    d.size = {1024, 512, 1};
    d.format = gpu::TextureFormat::R16Uint;
    d.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst;
    return device.create_texture(d);
}

renderer::shadows::Shadows make(const gpu::Device& device, bool readable) {
    const auto materials = renderer::materials::layout(device);
    return renderer::shadows::Shadows::create(device, texture_words(device), materials, readable);
}

std::vector<uint32_t> bindings_of(const gpu::BindGroupLayout& layout) {
    std::vector<uint32_t> out;
    for (const auto& entry : layout.object()->entries) out.push_back(entry.binding);
    return out;
}

TEST(Shadows, LayoutHasTheFloatCopiesOnlyWhenReadable) {
    morvek_test::RecordingDevice full;
    morvek_test::RecordingDevice reduced(morvek_test::downlevel_report());
    const auto plain = make(full.device, false);
    const auto readable = make(reduced.device, true);
    EXPECT_EQ(plain.layout().label(), "Point lights and shadow maps");
    EXPECT_THAT(bindings_of(plain.layout()), ElementsAre(0, 1, 2, 3, 4, 7, 8, 9, 10, 11));
    EXPECT_THAT(bindings_of(readable.layout()), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11));
    EXPECT_EQ(plain.bind_group().label(), "Lighting textures");
    EXPECT_TRUE(plain.bind_group().valid());
    EXPECT_TRUE(readable.bind_group().valid());
    EXPECT_EQ(plain.point_size(), 1u);
    EXPECT_EQ(plain.sun_size(), 1u);
    EXPECT_EQ(plain.shelter_size(), 1u);
}

TEST(Shadows, UniformStartsZeroSoLightingIsInactive) {
    morvek_test::RecordingDevice r;
    const auto shadows = make(r.device, false);
    EXPECT_EQ(shadows.uniform().label(), "Lighting uniform");
    const auto bytes = recording::contents(shadows.uniform());
    ASSERT_EQ(bytes.size(), 12480u);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }));
}

TEST(Shadows, StandInsFollowTheReducedClassLayerRule) {
    morvek_test::RecordingDevice reduced(morvek_test::downlevel_report());
    const auto shadows = make(reduced.device, true);
    const auto& resources = shadows.bind_group().object()->resources;
    auto layers = [&](uint32_t binding) {
        for (const auto& resource : resources)
            if (resource.binding == binding) return resource.view->texture->descriptor.size.depth_or_array_layers;
        return 0u;
    };
    EXPECT_EQ(layers(1), 2u);  // one wanted
    EXPECT_EQ(layers(4), 2u);  // two wanted
    EXPECT_EQ(layers(5), 2u);
    EXPECT_EQ(layers(9), 2u);
    const auto& sampler = resources[2].sampler->descriptor;
    EXPECT_EQ(resources[2].sampler->label, "Shadow comparison filter");
    EXPECT_EQ(sampler.compare, gpu::CompareFunction::LessEqual);
    EXPECT_EQ(sampler.mag_filter, gpu::FilterMode::Linear);
    EXPECT_EQ(sampler.mipmap_filter, gpu::FilterMode::Nearest);
    EXPECT_EQ(sampler.address_mode_u, gpu::AddressMode::ClampToEdge);
}

TEST(SunTarget, IsASquareDepthTexture) {
    morvek_test::RecordingDevice r;
    const auto view = renderer::sun::target(r.device, 64);
    const auto texture = view.texture();
    EXPECT_EQ(texture.label(), "Directional shadow");
    EXPECT_EQ(texture.format(), gpu::TextureFormat::Depth32Float);
    EXPECT_EQ(texture.size().width, 64u);
    EXPECT_EQ(texture.size().height, 64u);
    EXPECT_EQ(texture.size().depth_or_array_layers, 1u);
    EXPECT_EQ(texture.descriptor().usage, gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding);
}


namespace shadows = renderer::shadows;

shadows::FrameLighting lit(uint16_t shadow_count) {
    shadows::FrameLighting f;
    f.settings.enabled = true;
    f.settings.shadows = true;
    f.settings.count = 16;
    f.settings.shadow_count = shadow_count;
    f.settings.resolution = 512;
    f.settings.directional.intensity = 0;
    return f;
}

uint32_t layers_of(const shadows::Shadows& s, uint32_t binding) {
    for (const auto& resource : s.bind_group().object()->resources)
        if (resource.binding == binding) return resource.view->texture->descriptor.size.depth_or_array_layers;
    return 0;
}

size_t created(const morvek_test::RecordingDevice& r, std::string_view label) {
    return size_t(std::count_if(r.log().creations.begin(), r.log().creations.end(),
                                [&](const auto& c) { return c.kind == "texture" && c.label == label; }));
}

TEST(ShadowsConfigure, SizesThePointArrayFromSettingsAndLights) {
    struct Case {
        const char* name;
        void (*change)(shadows::FrameLighting&);
        uint32_t lights;
        uint32_t side, layers;
    };
    const Case cases[] = {
        {"no lights", [](shadows::FrameLighting&) {}, 0, 1, 1},
        {"count 0", [](shadows::FrameLighting& f) { f.settings.count = 0; }, 3, 1, 1},
        {"shadow_count 0", [](shadows::FrameLighting& f) { f.settings.shadow_count = 0; }, 3, 1, 1},
        {"shadows off", [](shadows::FrameLighting& f) { f.settings.shadows = false; }, 3, 1, 1},
        {"three lights", [](shadows::FrameLighting&) {}, 3, 512, 18},
        {"at most eight", [](shadows::FrameLighting& f) { f.settings.shadow_count = 12; }, 20, 512, 48},
        {"fewer allowed than lights", [](shadows::FrameLighting& f) { f.settings.shadow_count = 2; }, 5, 512, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        morvek_test::RecordingDevice r;
        auto s = make(r.device, false);
        auto f = lit(4);
        c.change(f);
        s.configure(r.device, f, c.lights, false);
        EXPECT_EQ(s.point_size(), c.side);
        EXPECT_EQ(s.layers(), c.layers);
        EXPECT_EQ(layers_of(s, 1), c.layers);
        EXPECT_EQ(s.bind_group().label(), "Lighting textures");
    }
}

TEST(ShadowsConfigure, ReducedClassAvoidsCubeLayerCounts) {
    // wanted → allocated; only the wanted layers are viewed
    const std::pair<uint32_t, uint32_t> cases[] = {{1, 6}, {2, 12}, {0, 1}};
    const uint32_t allocated[] = {7, 13, 2};
    for (size_t i = 0; i < std::size(cases); ++i) {
        morvek_test::RecordingDevice reduced(morvek_test::downlevel_report());
        auto s = make(reduced.device, true);
        s.configure(reduced.device, lit(8), cases[i].first, false);
        EXPECT_EQ(s.layers(), cases[i].second);
        EXPECT_EQ(layers_of(s, 1), allocated[i]) << cases[i].second;
        EXPECT_EQ(layers_of(s, 5), allocated[i]) << "the readable copy follows the array";
    }
}

TEST(ShadowsConfigure, RebuildsOnlyOnChangeAndRedrawsEveryFaceAfter) {
    morvek_test::RecordingDevice r;
    auto s = make(r.device, false);
    s.configure(r.device, lit(4), 3, false);
    const size_t before = r.log().creations.size();
    s.configure(r.device, lit(4), 3, false);
    EXPECT_EQ(r.log().creations.size(), before) << "an unchanged frame creates nothing";
    s.configure(r.device, lit(4), 2, false);
    EXPECT_EQ(s.layers(), 12u);
    EXPECT_EQ(created(r, "Point shadow depth array"), 3u);
    for (uint32_t face = 0; face < shadows::kFaces; ++face) EXPECT_FALSE(s.state(face).has_value());
}

TEST(ShadowsConfigure, SunAndShelterTargetsFollowTheirSizes) {
    morvek_test::RecordingDevice r;
    auto s = make(r.device, false);
    auto f = lit(4);
    f.settings.directional.intensity = 50;
    f.settings.directional.resolution = 1024;
    f.shelter_size = 256;
    s.configure(r.device, f, 0, true);
    EXPECT_EQ(s.sun_size(), 1024u);
    EXPECT_EQ(s.shelter_size(), 256u);
    EXPECT_EQ(s.point_size(), 1u);
    EXPECT_FALSE(s.coarse_bounds()) << "no coarse bounds without point shadows";
    EXPECT_EQ(created(r, "Near and stage-wide precipitation shelter"), 2u);
    EXPECT_EQ(layers_of(s, 4), 2u);
    f.shelter_size = 512;
    s.configure(r.device, f, 0, true);
    EXPECT_EQ(created(r, "Near and stage-wide precipitation shelter"), 3u);
    EXPECT_EQ(created(r, "Directional shadow"), 2u) << "the sun side kept";
    f.settings.directional.intensity = 0;
    s.configure(r.device, f, 0, true);
    EXPECT_EQ(s.sun_size(), 1u);
}

TEST(ShadowsConfigure, CoarseBoundsOnlyWhenAllowedAndNotReadable) {
    morvek_test::RecordingDevice full;
    morvek_test::RecordingDevice reduced(morvek_test::downlevel_report());
    auto plain = make(full.device, false);
    auto readable = make(reduced.device, true);
    plain.configure(full.device, lit(4), 2, true);
    readable.configure(reduced.device, lit(4), 2, true);
    EXPECT_TRUE(plain.coarse_bounds());
    EXPECT_FALSE(readable.coarse_bounds());
    const size_t before = full.log().creations.size();
    plain.configure(full.device, lit(4), 2, false);
    EXPECT_FALSE(plain.coarse_bounds());
    EXPECT_GT(full.log().creations.size(), before) << "dropping the bounds rebuilds";
}

TEST(Shadows, GridAndStandInsAreBound) {
    morvek_test::RecordingDevice r;
    const auto s = make(r.device, false);
    const auto& resources = s.bind_group().object()->resources;
    auto texture_of = [&](uint32_t binding) {
        for (const auto& resource : resources)
            if (resource.binding == binding) return resource.view->texture;
        return decltype(resources[0].view->texture){};
    };
    EXPECT_EQ(texture_of(7)->label, "World light cells");
    EXPECT_EQ(texture_of(7)->descriptor.size.width, 256u) << "the grid's own texture";
    EXPECT_EQ(texture_of(8)->descriptor.format, gpu::TextureFormat::Rg32Float);
    EXPECT_EQ(texture_of(9)->descriptor.format, gpu::TextureFormat::Rg32Float);
    EXPECT_EQ(s.face_group(50).label(), "Shadow face and original texture");
}

TEST(PointFaces, AdaptiveSideHasHysteresis) {
    uint32_t side = 2048;
    const std::pair<float, uint32_t> steps[] = {{9000, 2048}, {9300, 1024}, {7000, 1024}, {6700, 2048},
                                                {30000, 512}, {21000, 512}, {20000, 1024}, {NAN, 2048}};
    for (const auto& [distance, expected] : steps) {
        side = shadows::adaptive_side(2048, side, distance);
        EXPECT_EQ(side, expected) << distance;
    }
    EXPECT_EQ(shadows::adaptive_side(512, 512, 50000), 512u);
}

TEST(PointFaces, DistantLightsStepTheirTime) {
    EXPECT_FLOAT_EQ(shadows::face_time(1.01f, 8000.0f, 0), 1.01f);
    EXPECT_FLOAT_EQ(shadows::face_time(1.01f, 8000.5f, 0), 30.0f / 30.0f);
    EXPECT_FLOAT_EQ(shadows::face_time(1.01f, 20001.0f, 0), 15.0f / 15.0f);
    // Slot 4 is half a step later: floor(30.3 + 0.5) - 0.5 = 29.5
    EXPECT_FLOAT_EQ(shadows::face_time(1.01f, 9000.0f, 4), 29.5f / 30.0f);
}

TEST(PointFaces, CubeFacesCentreTheirAxis) {
    const glm::vec3 light(1000, -200, 300);
    const float radius = 5000;
    const glm::vec3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const float n = shadows::kShadowNear;
    const float expected = (100 * radius / (n - radius) * -1 + n * radius / (n - radius)) / 100;
    for (uint32_t f = 0; f < 6; ++f) {
        const glm::vec4 clip = shadows::cube_matrix(light, radius, f) * glm::vec4(light + 100.0f * axes[f], 1);
        EXPECT_NEAR(clip.x / clip.w, 0, 1e-5) << f;
        EXPECT_NEAR(clip.y / clip.w, 0, 1e-5) << f;
        EXPECT_NEAR(clip.z / clip.w, expected, 1e-5) << f;
        EXPECT_GT(clip.z / clip.w, 0);
        EXPECT_LT(clip.z / clip.w, 1);
        // The other axes are outside this face.
        const glm::vec4 side = shadows::cube_matrix(light, radius, f) * glm::vec4(light + 100.0f * axes[(f + 2) % 6], 1);
        EXPECT_FALSE(side.w > 0 && std::abs(side.x / side.w) < 1 && std::abs(side.y / side.w) < 1) << f;
    }
    // Near and far planes land on depth 0 and 1.
    const glm::vec4 near = shadows::cube_matrix(light, radius, 0) * glm::vec4(light + glm::vec3(n, 0, 0), 1);
    const glm::vec4 far = shadows::cube_matrix(light, radius, 0) * glm::vec4(light + glm::vec3(radius, 0, 0), 1);
    EXPECT_NEAR(near.z / near.w, 0, 1e-5);
    EXPECT_NEAR(far.z / far.w, 1, 1e-5);
}

TEST(FaceRedraw, DecidesWholePartialOrNothing) {
    using renderer::culling::Rect;
    shadows::FaceState base;
    base.size = 512;
    base.drawn = {{1, 1}, {2, 5}};
    base.strict = {{1, 1}};
    base.damage.moving = Rect{10, 10, 20, 20};
    base.damage.swaying = Rect{100, 100, 120, 120};
    struct Case {
        const char* name;
        void (*change)(shadows::FaceState&);
        bool fresh;  // no previous state
        std::optional<Rect> region;
        bool full;
    };
    const Rect whole{0, 0, 512, 512};
    const Case cases[] = {
        {"no previous state", [](shadows::FaceState&) {}, true, whole, true},
        {"unchanged", [](shadows::FaceState&) {}, false, std::nullopt, false},
        {"size changed", [](shadows::FaceState& s) { s.size = 256; }, false, Rect{0, 0, 256, 256}, true},
        {"posed mesh moved",
         [](shadows::FaceState& s) {
             s.drawn[1].second = 6;
             s.damage.moving = Rect{30, 30, 40, 40};
         },
         false, Rect{10, 10, 40, 40}, false},
        {"time only: the swaying part too",
         [](shadows::FaceState& s) { s.parameters[1] = 0.5f; }, false, Rect{10, 10, 120, 120}, false},
        {"static mesh changed", [](shadows::FaceState& s) { s.strict[0].second = 2; }, false, whole, false},
        {"matrix changed", [](shadows::FaceState& s) { s.matrix[3][0] = 1; }, false, whole, false},
        {"sway changed", [](shadows::FaceState& s) { s.parameters[2] = 0.3f; }, false, whole, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto next = base;
        c.change(next);
        const auto r = shadows::redraw(c.fresh ? std::nullopt : std::optional(base), next);
        ASSERT_EQ(r.has_value(), c.region.has_value());
        if (!r) continue;
        EXPECT_EQ(r->region, *c.region);
        EXPECT_EQ(r->full, c.full);
        EXPECT_EQ(r->whole, r->region == (Rect{0, 0, next.size, next.size}));
    }
    // Without damage a partial change redraws the whole face.
    auto a = base;
    a.damage = {};
    auto b = a;
    b.drawn[1].second = 9;
    EXPECT_EQ(shadows::redraw(a, b)->region, whole);
}


namespace render_mesh = morvek_pc::render_mesh;

// A light at the origin, a camera just ahead of it looking along +X, and a wall
// and a hedge in front of both.
struct FaceFrames : morvek_test::RecordedRenderer {
    shadows::FrameLighting lighting = lit(4);
    morvek_pc::lighting::Light light{0, {0, 0, 0}, {1, 1, 1}, 5000};
    glm::mat4 camera = glm::perspectiveRH_ZO(1.0f, 1.0f, 10.0f, 20000.0f) *
                       glm::lookAtRH(glm::vec3(200, 0, 0), glm::vec3(1000, 0, 0), glm::vec3(0, -1, 0));
    renderer::Mesh wall, hedge;

    FaceFrames() {
        renderer.shadows.configure(renderer.device, lighting, 1, false);
        wall = renderer.upload_shadow(morvek_test::VertexBuilder()
                                          .flags(render_mesh::SCENERY)
                                          .quad({1000, -500, -500}, {1000, -500, 500}, {1000, 500, 500}, {1000, 500, -500})
                                          .build());
        const uint32_t swaying = render_mesh::SCENERY | render_mesh::FOLIAGE | (255u << 24);
        hedge = renderer.upload_shadow(morvek_test::VertexBuilder()
                                           .flags(swaying)
                                           .quad({800, 0, 100}, {800, 0, 200}, {800, 100, 200}, {800, 100, 100})
                                           .build());
    }
    std::vector<morvek_pc::gpu::recording::Pass> frame(std::vector<const renderer::Mesh*> meshes) {
        mark();
        auto encoder = renderer.device.create_command_encoder("");
        const shadows::ShadowCasters casters{std::move(meshes), nullptr, renderer.materials.bind_group()};
        renderer.shadows.draw_point_faces(encoder, renderer.queue, lighting, camera, light, 0, casters);
        renderer.queue.submit(encoder.finish());
        std::vector<morvek_pc::gpu::recording::Pass> out;
        for (auto& pass : frame_passes())
            if (pass.label == "Shadow face") out.push_back(pass);
        return out;
    }
};

TEST(ShadowFaces, UnchangedFacesCostNoPass) {
    FaceFrames f;
    const auto first = f.frame({&f.wall});
    ASSERT_FALSE(first.empty()) << "the faces the camera sees are drawn";
    EXPECT_LT(first.size(), 6u) << "the face behind the camera is not offered";
    for (const auto& pass : first) EXPECT_EQ(pass.depth->load, gpu::LoadOp::Clear);
    EXPECT_TRUE(f.frame({&f.wall}).empty());
    f.lighting.time = 3.5f;
    EXPECT_TRUE(f.frame({&f.wall}).empty()) << "time alone without foliage redraws nothing";
    EXPECT_FALSE(f.renderer.shadows.state(1).has_value()) << "-X is behind the camera";
    f.renderer.shadows.invalidate();
    EXPECT_EQ(f.frame({&f.wall}).size(), first.size());
}

TEST(ShadowFaces, SwayingFoliageRedrawsItsRectangleOnly) {
    FaceFrames f;
    f.lighting.sway = 0.5f;
    f.frame({&f.wall, &f.hedge});
    f.lighting.time = 1.0f;
    const auto passes = f.frame({&f.wall, &f.hedge});
    ASSERT_EQ(passes.size(), 1u) << "only the +X face shows the hedge";
    EXPECT_EQ(passes[0].depth->load, gpu::LoadOp::Load);
    const auto commands = f.pass("Shadow face");
    const auto scissor = std::find_if(commands.begin(), commands.end(),
                                      [](const std::string& c) { return c.starts_with("set scissor"); });
    ASSERT_NE(scissor, commands.end());
    EXPECT_NE(*scissor, "set scissor 0 0 512 512");
    const auto damage = f.renderer.shadows.state(0)->damage.swaying;
    ASSERT_TRUE(damage.has_value());
    EXPECT_EQ(*scissor, morvek_assets::format("set scissor {} {} {} {}", damage->x0, damage->y0,
                                              damage->x1 - damage->x0, damage->y1 - damage->y0));
    const auto clear = std::find_if(commands.begin(), commands.end(), [](const std::string& c) {
        return c.find("Clear changed shadow region") != std::string::npos;
    });
    EXPECT_NE(clear, commands.end()) << "the rectangle is cleared first";
}

TEST(ShadowFaces, ChangedGeometryRedrawsTheFaceWhole) {
    FaceFrames f;
    f.frame({&f.wall});
    ++f.wall.generation;
    const auto passes = f.frame({&f.wall});
    ASSERT_FALSE(passes.empty());
    for (const auto& pass : passes) EXPECT_EQ(pass.depth->load, gpu::LoadOp::Clear);
}

TEST(ShadowFaces, AdaptiveSlotsShrinkWithDistance) {
    FaceFrames f;
    f.lighting.adaptive = true;
    f.light.position = {10000, 0, 0};
    f.frame({&f.wall});
    EXPECT_EQ(f.renderer.shadows.slot_sizes()[0], 512u) << "512 stays 512";
    EXPECT_EQ(f.renderer.shadows.state(0)->size, 512u);
}

class GlShadows : public morvek_test::GlTest {};
class DownlevelGlShadows : public morvek_test::DownlevelGlTest {};

TEST_F(GlShadows, BuildsOnMesa) { EXPECT_TRUE(make(device(), false).bind_group().valid()); }
TEST_F(DownlevelGlShadows, BuildsOnMesaReadable) { EXPECT_TRUE(make(device(), true).bind_group().valid()); }

// One +X face over a back wall 4000 units out and bands 1000 units out,
// read back through the readable copy. Empty video memory makes every
// paletted texel index 0.
TEST_F(DownlevelGlShadows, CasterCutsOutWhatLetsLightThrough) {
    auto made = renderer::Renderer::create(adapter(), {64, 64}, gpu::TextureFormat::Rgba8Unorm, {});
    ASSERT_TRUE(made.ok()) << made.error();
    auto& r = *made;
    morvek_test::fail_on_gpu_errors(r.device);
    ASSERT_TRUE(r.shadows.readable());
    auto lighting = lit(1);
    lighting.settings.resolution = 64;
    r.shadows.configure(r.device, lighting, 1, false);
    const morvek_pc::lighting::Light light{1500, {0, 0, 0}, {1, 1, 1}, 5000};
    auto band = [](uint32_t flags, float x, float z0, float z1) {
        return morvek_test::VertexBuilder()
            .flags(flags)
            .quad({x, -300, z0}, {x, -300, z1}, {x, 300, z1}, {x, 300, z0})
            .build();
    };
    using namespace render_mesh;
    struct Band {
        const char* name;
        uint32_t flags;
        float z0, z1;
        float depth_at;  // the distance whose depth the band's centre shows
    };
    const Band bands[] = {
        {"opaque scenery", SCENERY, -100, 100, 1000},
        {"palette index 0", SCENERY | TEXTURED, 250, 450, 4000},
        {"screen", SCENERY | SCREEN, -450, -250, 4000},
        {"non-scenery inside the flame", 0, 550, 750, 4000},
        {"scenery inside the flame", SCENERY, -750, -550, 1000},
    };
    std::vector<render_mesh::Vertex> vertices =
        morvek_test::VertexBuilder()
            .flags(SCENERY)
            .quad({4000, -3900, -3900}, {4000, -3900, 3900}, {4000, 3900, 3900}, {4000, 3900, -3900})
            .build();
    for (const auto& b : bands) {
        const auto v = band(b.flags, 1000, b.z0, b.z1);
        vertices.insert(vertices.end(), v.begin(), v.end());
    }
    const auto mesh = r.upload_shadow(vertices);
    const glm::mat4 camera = glm::perspectiveRH_ZO(1.0f, 1.0f, 10.0f, 20000.0f) *
                             glm::lookAtRH(glm::vec3(200, 0, 0), glm::vec3(1000, 0, 0), glm::vec3(0, -1, 0));
    auto encoder = r.device.create_command_encoder("");
    const shadows::ShadowCasters casters{{&mesh}, nullptr, r.materials.bind_group()};
    const auto matrices = r.shadows.draw_point_faces(encoder, r.queue, lighting, camera, light, 0, casters);
    r.queue.submit(encoder.finish());
    const auto pixels = morvek_test::read_by_drawing(r.device, r.shadows.readable_depth().point.texture(), 0);
    ASSERT_EQ(pixels.width, 64u);
    auto depth = [&](uint32_t x, uint32_t y) { return std::bit_cast<float>(pixels.word(x, y)); };
    auto expected = [](float d) { return 5000.0f / (5000.0f - shadows::kShadowNear) * (1 - shadows::kShadowNear / d); };
    morvek_test::Pixels picture{64, 64, 4, std::vector<uint8_t>(64 * 64 * 4, 255)};
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const auto grey = uint8_t(std::clamp((depth(x, y) - 0.97f) / 0.03f, 0.0f, 1.0f) * 255);
            std::fill_n(picture.bytes.begin() + (y * 64 + x) * 4, 3, grey);
        }
    picture.write_png("shadow_caster_face");
    for (const auto& b : bands) {
        const glm::vec4 clip = matrices[0] * glm::vec4(1000, 0, (b.z0 + b.z1) / 2, 1);
        const auto x = uint32_t((clip.x / clip.w * 0.5f + 0.5f) * 64);
        EXPECT_NEAR(depth(x, 32), expected(b.depth_at), 2e-5) << b.name << " at texel " << x;
    }
}


// glslang is stricter than Mesa; both material-table forms, every entry.
TEST(CasterProgram, PassesGlslang) {
    const auto folder = morvek_test::output_dir() / "caster_stages";
    std::filesystem::create_directories(folder);
    std::vector<std::string> command{"glslangValidator"};
    for (const bool storage : {true, false}) {
        const auto pieces = shadows::caster_program(storage);
        for (const auto& [stage, flag, entries] :
             {std::tuple{"vert", gpu::ShaderStage::Vertex, std::vector<std::string>{"vertex", "clear_vertex"}},
              std::tuple{"frag", gpu::ShaderStage::Fragment,
                         std::vector<std::string>{"fragment", "readable_depth", "clear_depth"}}})
            for (const auto& entry : entries) {
                const auto path =
                    folder / morvek_assets::format("{}-{}.{}", storage ? "storage" : "texture", entry, stage);
                std::ofstream out(path);
                for (const auto& part : gpu::stage_texts(pieces, flag, entry)) out << part;
                command.push_back(path.string());
            }
    }
    const auto run = morvek_test::run(command);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

}  // namespace
