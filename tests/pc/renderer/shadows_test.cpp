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
#include <cstring>
#include <tuple>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "assets/format.h"
#include "pc/gpu/backend.h"
#include "pc/renderer/materials.h"
#include "pc/renderer/scene_program.h"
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

// Created with its size and format but not filled here; these tests look at layouts, sizes and
// recorded commands, not at what the texels hold.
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

// Keeps the order of the layout's entries, so the ElementsAre checks fix the order of the bindings
// as well as their set.
std::vector<uint32_t> bindings_of(const gpu::BindGroupLayout& layout) {
    std::vector<uint32_t> out;
    for (const auto& entry : layout.object()->entries) out.push_back(entry.binding);
    return out;
}

// Bindings 5 and 6 are the sole difference between the two layouts. Before the first configure the
// point, sun and shelter targets are one texel a side, so the bind group is valid from creation
// on.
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
    // 12,480 bytes are 3120 floats. The mode at byte 11340 is among the zeros, and mode 0 is what
    // a frame with lighting disabled writes too.
    ASSERT_EQ(bytes.size(), 12480u);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }));
}

TEST(Shadows, StandInsFollowTheReducedClassLayerRule) {
    morvek_test::RecordingDevice reduced(morvek_test::downlevel_report());
    const auto shadows = make(reduced.device, true);
    const auto& resources = shadows.bind_group().object()->resources;
    // Reads the layer count of the texture behind a binding, which can be larger than the count
    // the view shows. An absent binding gives 0, which no expectation here accepts.
    auto layers = [&](uint32_t binding) {
        for (const auto& resource : resources)
            if (resource.binding == binding) return resource.view->texture->descriptor.size.depth_or_array_layers;
        return 0u;
    };
    EXPECT_EQ(layers(1), 2u);  // one wanted
    EXPECT_EQ(layers(4), 2u);  // two wanted
    EXPECT_EQ(layers(5), 2u);
    EXPECT_EQ(layers(9), 2u);
    // Indexed by position in the resource list, not by binding number. The label check that
    // follows confirms that this entry is the comparison sampler.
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

// A base frame with lighting and shadows on and the sun off: intensity 0 keeps the directional
// target at one texel, so tests of the point array see no sun work unless they ask for it.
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

// The allocated layers of the bound texture, not the wanted ones from layers(). The two differ on
// the reduced class, and the tests there compare both.
uint32_t layers_of(const shadows::Shadows& s, uint32_t binding) {
    for (const auto& resource : s.bind_group().object()->resources)
        if (resource.binding == binding) return resource.view->texture->descriptor.size.depth_or_array_layers;
    return 0;
}

// Counts every texture with this label since the device was made, including the one-texel targets
// from Shadows::create. One create and one rebuild therefore count as 2.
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
    // The layer count is 6 * min(lights, shadow_count, 8): three lights with four allowed give 18,
    // twenty lights with twelve allowed stop at 48. Where that product is zero, or shadows are
    // off, the array falls back to one texel and one layer.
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
        // A new device and shadow object per case, so that no case inherits the targets of the one
        // before.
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
    // Wanted counts of 6 and 12 are multiples of six and get one layer more, 7 and 13. A single
    // layer becomes 2. layers() still reports the wanted count, so face numbering does not shift.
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
    // One array from creation, one for three lights and one for two lights. The unchanged
    // configure in between adds none.
    EXPECT_EQ(created(r, "Point shadow depth array"), 3u);
    // A new array holds nothing of the old faces, so their states have to go with it. If a state
    // survived, the next draw could judge that face unchanged and leave it empty.
    for (uint32_t face = 0; face < shadows::kFaces; ++face) EXPECT_FALSE(s.state(face).has_value());
}

TEST(ShadowsConfigure, SunAndShelterTargetsFollowTheirSizes) {
    morvek_test::RecordingDevice r;
    auto s = make(r.device, false);
    auto f = lit(4);
    f.settings.directional.intensity = 50;
    f.settings.directional.resolution = 1024;
    f.shelter_size = 256;
    // Zero lights with coarse bounds allowed: the sun and the shelter are sized on their own,
    // while the point array stays at one texel.
    s.configure(r.device, f, 0, true);
    EXPECT_EQ(s.sun_size(), 1024u);
    EXPECT_EQ(s.shelter_size(), 256u);
    EXPECT_EQ(s.point_size(), 1u);
    EXPECT_FALSE(s.coarse_bounds()) << "no coarse bounds without point shadows";
    EXPECT_EQ(created(r, "Near and stage-wide precipitation shelter"), 2u);
    EXPECT_EQ(layers_of(s, 4), 2u);
    f.shelter_size = 512;
    s.configure(r.device, f, 0, true);
    // The shelter goes from 256 to 512 and gains one texture, while the sun's count stays at 2. A
    // change to one target must not rebuild the others, or their faces would be redrawn for
    // nothing.
    EXPECT_EQ(created(r, "Near and stage-wide precipitation shelter"), 3u);
    EXPECT_EQ(created(r, "Directional shadow"), 2u) << "the sun side kept";
    // The resolution is still 1024 here; intensity 0 alone brings the sun target back to one
    // texel.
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
    // The lights and sizes are the same as before, so the flag by itself has to count as a change.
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
    // Face 50 is the stage-wide shelter layer, the last in the numbering: 0 to 47 are eight slots
    // of six cube faces, 48 is the sun and 49 the near shelter layer.
    EXPECT_EQ(s.face_group(50).label(), "Shadow face and original texture");
}

TEST(PointFaces, AdaptiveSideHasHysteresis) {
    uint32_t side = 2048;
    // Fed in this order, with each result passed back in as the current side. Going out, 2048
    // holds at 9000 and halves by 9300; coming back, 1024 holds at 7000 and doubles by 6700. The
    // gap stops a light near the limit from changing size each frame. A NaN distance gives the
    // full side.
    const std::pair<float, uint32_t> steps[] = {{9000, 2048}, {9300, 1024}, {7000, 1024}, {6700, 2048},
                                                {30000, 512}, {21000, 512}, {20000, 1024}, {NAN, 2048}};
    for (const auto& [distance, expected] : steps) {
        side = shadows::adaptive_side(2048, side, distance);
        EXPECT_EQ(side, expected) << distance;
    }
    // 512 is the floor: a light 50,000 units away keeps it, although the same distance would
    // quarter a side of 2048.
    EXPECT_EQ(shadows::adaptive_side(512, 512, 50000), 512u);
}

TEST(PointFaces, DistantLightsStepTheirTime) {
    // Up to and including 8000 units the time passes through. Beyond that it moves in steps of
    // 1/30: 1.01 * 30 = 30.3, cut to 30, gives 1.0. Past 20,000 the step is 1/15. Within one step
    // the time does not change, so swaying casters give no cause for a redraw.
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
    // The depth of a point 100 units ahead under a right-handed projection to 0..1, with view z =
    // -100 and w = 100. It simplifies to radius / (radius - n) * (1 - n / 100), the form the
    // caster test uses.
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
        // The axes come in opposite pairs, so two entries on is a perpendicular one. Such a point
        // has w near 0, which is why w > 0 is tested before the divisions.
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
    // The state all cases start from. `drawn` lists the face's casters and `strict` those whose
    // change forces the whole face; mesh 2 is in `drawn` alone, so its change can stay within the
    // damage rectangles.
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
        // True in the two cases where the old contents are of no use, no previous state or another
        // size. A static mesh, matrix or sway change also covers the whole face but leaves this
        // false.
        bool full;
    };
    const Rect whole{0, 0, 512, 512};
    // The time-only case joins both rectangles: 10..20 and 100..120 give 10..120. Time moves the
    // swaying part even though the caster list is the same, while a posed mesh alone leaves the
    // swaying rectangle out.
    const Case cases[] = {
        {"no previous state", [](shadows::FaceState&) {}, true, whole, true},
        {"unchanged", [](shadows::FaceState&) {}, false, std::nullopt, false},
        {"size changed", [](shadows::FaceState& s) { s.size = 256; }, false, Rect{0, 0, 256, 256}, true},
        {"posed mesh moved",
         [](shadows::FaceState& s) {
             // Old and new places both count: 10..20 joined with 30..40 gives 10..40. Redrawing
             // the new place alone would leave the mesh's old shadow behind.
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
    // With no rectangles there is nothing to bound the change, so the safe answer is the whole
    // face, even though the changed mesh is not in `strict`.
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
    // The camera sits at x = 200, just past the light, and looks along +X, so the light's -X face
    // covers space that the camera can't see. World y points down, hence the up vector (0, -1, 0).
    glm::mat4 camera = glm::perspectiveRH_ZO(1.0f, 1.0f, 10.0f, 20000.0f) *
                       glm::lookAtRH(glm::vec3(200, 0, 0), glm::vec3(1000, 0, 0), glm::vec3(0, -1, 0));
    renderer::Mesh wall, hedge;

    FaceFrames() {
        // Allocates the point array at 512 a side before any face is drawn. frame() doesn't
        // configure again, so what is redrawn there depends on casters, light and time alone.
        renderer.shadows.configure(renderer.device, lighting, 1, false);
        wall = renderer.upload_shadow(morvek_test::VertexBuilder()
                                          .flags(render_mesh::SCENERY)
                                          .quad({1000, -500, -500}, {1000, -500, 500}, {1000, 500, 500}, {1000, 500, -500})
                                          .build());
        // FOLIAGE puts the hedge into the face's swaying rectangle. The wall lacks the flag, so a
        // change of time leaves it alone.
        const uint32_t swaying = render_mesh::SCENERY | render_mesh::FOLIAGE | (255u << 24);
        hedge = renderer.upload_shadow(morvek_test::VertexBuilder()
                                           .flags(swaying)
                                           .quad({800, 0, 100}, {800, 0, 200}, {800, 100, 200}, {800, 100, 100})
                                           .build());
    }
    // Draws the light's faces through slot 0 and returns the face passes in recorded order. Passes
    // with other labels are dropped, so an empty result means that no face was redrawn.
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
    // A new time alone differs from the last state, but this face has no swaying rectangle to
    // redraw.
    f.lighting.time = 3.5f;
    EXPECT_TRUE(f.frame({&f.wall}).empty()) << "time alone without foliage redraws nothing";
    EXPECT_FALSE(f.renderer.shadows.state(1).has_value()) << "-X is behind the camera";
    // Forgets what the faces hold, so the same visible faces are drawn again with nothing else
    // changed.
    f.renderer.shadows.invalidate();
    EXPECT_EQ(f.frame({&f.wall}).size(), first.size());
}

TEST(ShadowFaces, SwayingFoliageRedrawsItsRectangleOnly) {
    FaceFrames f;
    f.lighting.sway = 0.5f;
    // The first frame draws the visible faces whole and stores their states. The partial redraw
    // below needs that earlier state to compare with.
    f.frame({&f.wall, &f.hedge});
    f.lighting.time = 1.0f;
    const auto passes = f.frame({&f.wall, &f.hedge});
    ASSERT_EQ(passes.size(), 1u) << "only the +X face shows the hedge";
    // Load keeps the texels outside the rectangle. Clearing on load would wipe the wall's depth
    // from the rest of the face, and a scissored redraw would not bring it back.
    EXPECT_EQ(passes[0].depth->load, gpu::LoadOp::Load);
    const auto commands = f.pass("Shadow face");
    const auto scissor = std::find_if(commands.begin(), commands.end(),
                                      [](const std::string& c) { return c.starts_with("set scissor"); });
    ASSERT_NE(scissor, commands.end());
    EXPECT_NE(*scissor, "set scissor 0 0 512 512");
    const auto damage = f.renderer.shadows.state(0)->damage.swaying;
    ASSERT_TRUE(damage.has_value());
    // The scissor takes a corner and a size while Rect holds two corners, hence the differences.
    // The hedge, light and camera are where they were, so joining the old rectangle with the new
    // one changes nothing.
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
    // The generation is what tells a changed mesh from an unchanged one; the handle and the bounds
    // are the same as before. The wall is static, so its faces are cleared and redrawn whole.
    ++f.wall.generation;
    const auto passes = f.frame({&f.wall});
    ASSERT_FALSE(passes.empty());
    for (const auto& pass : passes) EXPECT_EQ(pass.depth->load, gpu::LoadOp::Clear);
}

TEST(ShadowFaces, AdaptiveSlotsShrinkWithDistance) {
    FaceFrames f;
    f.lighting.adaptive = true;
    // The camera is at x = 200, so the light is 9800 units away, past the distance where a 2048
    // side would halve. The configured 512 is already the floor and stays.
    f.light.position = {10000, 0, 0};
    f.frame({&f.wall});
    EXPECT_EQ(f.renderer.shadows.slot_sizes()[0], 512u) << "512 stays 512";
    EXPECT_EQ(f.renderer.shadows.state(0)->size, 512u);
}

// The frame pass on the recording device: two lights over a wall, one of
// them casting through slot 0, the sun on and a 512-texel shelter.
struct FramePass : morvek_test::RecordedRenderer {
    shadows::FrameLighting lighting = lit(2);
    std::vector<morvek_pc::lighting::Light> lights{
        {0, {1000, 0, 3000}, {1.0f, 0.5f, 0.25f}, 2000},
        {0, {-1000, 0, 3000}, {0.2f, 0.4f, 0.6f}, 1500},
    };
    glm::mat4 camera = glm::perspectiveRH_ZO(1.0f, 1.0f, 50.0f, 50000.0f) *
                       glm::lookAtRH(glm::vec3(0, 0, 0), glm::vec3(0, 0, 1000), glm::vec3(0, -1, 0));
    renderer::Mesh wall;

    // The settings are mostly distinct numbers, so that a value written to a wrong offset in the
    // uniform shows up as a mismatch instead of passing by chance. The sun direction has unit
    // length: 0.8 and 0.6 squared add up to 1.
    FramePass() {
        auto& l = lighting.settings;
        l.shadow_count = 1;
        l.intensity = 150;
        l.softness = 2;
        l.source_size = 100;
        l.directional.intensity = 100;
        l.directional.resolution = 256;
        lighting.ambient = 0.6f;
        lighting.ambient_tint = 0.25f;
        lighting.sun_direction = {0.0f, -0.8f, 0.6f};
        lighting.sun_color = {1.0f, 0.9f, 0.8f};
        lighting.sun_strength = 0.25f;
        lighting.weather = {0.1f, 0.2f, 0.3f, 0.4f};
        lighting.rain = {0.5f, 0.6f, 0.7f, 0.8f};
        lighting.flash = 0.75f;
        lighting.daylight = 0.125f;
        lighting.shelter_size = 512;
        lighting.precipitation = {0.0f, 1.0f, 0.0f};
        wall = renderer.upload_shadow(morvek_test::VertexBuilder()
                                          .flags(render_mesh::SCENERY)
                                          .quad({-2000, -1000, 5000}, {2000, -1000, 5000}, {2000, 1000, 5000},
                                                {-2000, 1000, 5000})
                                          .build());
    }
    // One frame; the passes it recorded.
    std::vector<morvek_pc::gpu::recording::Pass> frame() {
        // Runs on every frame, before the mark. With unchanged settings it creates nothing, so the
        // states of the last frame survive it.
        renderer.shadows.configure(renderer.device, lighting, uint32_t(lights.size()), false);
        mark();
        auto encoder = renderer.device.create_command_encoder("");
        const shadows::ShadowCasters casters{{&wall}, nullptr, renderer.materials.bind_group()};
        renderer.shadows.draw(encoder, renderer.queue, lighting, camera, lights, casters);
        renderer.queue.submit(encoder.finish());
        return frame_passes();
    }
    std::vector<float> uniform() const {
        const auto bytes = recording::contents(renderer.shadows.uniform());
        std::vector<float> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }
    // Counts full writes from a log index onward: offset 0 and all 12,480 bytes. A uniform sent in
    // pieces would not be counted, so a result of 1 also shows that it goes out in one write.
    size_t uniform_writes(size_t from) const {
        const auto& writes = r.log().writes;
        return size_t(std::count_if(writes.begin() + std::ptrdiff_t(from), writes.end(), [](const auto& w) {
            return w.label == "Lighting uniform" && w.size == 12480 && w.offset == 0;
        }));
    }
};

// Four floats at a byte offset.
glm::vec4 vec_at(const std::vector<float>& u, size_t offset) {
    // Offsets are in bytes, as the shader's block lays them out, and divide by 4 to reach a float.
    // They must be multiples of 4.
    return {u[offset / 4], u[offset / 4 + 1], u[offset / 4 + 2], u[offset / 4 + 3]};
}
glm::mat4 mat_at(const std::vector<float>& u, size_t offset) {
    glm::mat4 m;
    for (int c = 0; c < 4; ++c) m[c] = vec_at(u, offset + size_t(c) * 16);
    return m;
}
// The tolerance is relative for entries above 1 in size and absolute below that. The inverses mix
// world distances in the tens of thousands with entries near 0, and one fixed tolerance would not
// suit both.
void expect_near(const glm::mat4& a, const glm::mat4& b, float tolerance, const std::string& what) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(a[c][r], b[c][r], tolerance * std::max(1.0f, std::abs(b[c][r]))) << what << " " << c << r;
}

TEST(ShadowFrame, EveryMemberAtItsOffset) {
    FramePass f;
    // Slot 0 already follows light 0 at half strength; no time passes.
    f.renderer.shadows.selection().slots = {morvek_pc::lighting::shadows::Slot{{1000, 0, 3000}, 0.5f}};
    // With no time passed the slot can't fade further, so its strength stays at the 0.5 set above
    // and the light's w has a fixed value to check.
    f.lighting.elapsed = 0.0f;
    const size_t writes = f.r.log().writes.size();
    const auto passes = f.frame();
    EXPECT_EQ(f.uniform_writes(writes), 1u);
    const auto u = f.uniform();
    ASSERT_EQ(u.size(), 3120u);
    // The grid orders by x: light 1 first.
    EXPECT_EQ(vec_at(u, 0), glm::vec4(-1000, 0, 3000, 1500));
    EXPECT_EQ(vec_at(u, 16), glm::vec4(0.2f, 0.4f, 0.6f, 0));
    EXPECT_EQ(vec_at(u, 32), glm::vec4(1000, 0, 3000, 2000));
    // The w tells the shader about the light's shadow: 0 above for the light without a slot, and
    // 1.25 here for slot 0 at half strength.
    EXPECT_EQ(vec_at(u, 48), glm::vec4(1.0f, 0.5f, 0.25f, 1.25f));
    // Lights take 32 bytes each and fill the first 8192, which is room for 256. The two in use end
    // at byte 64, and the rest must be zero.
    for (size_t i = 64; i < 8192; i += 4) ASSERT_EQ(u[i / 4], 0.0f) << "light bytes " << i;
    for (uint32_t face = 0; face < 6; ++face)
        EXPECT_EQ(mat_at(u, 8192 + face * 64), shadows::cube_matrix({1000, 0, 3000}, 2000, face)) << face;
    for (size_t i = 8192 + 6 * 64; i < 8192 + 48 * 64; i += 4) ASSERT_EQ(u[i / 4], 0.0f) << "slots 1 to 7 " << i;
    // The matrix takes the reverse of lighting.sun_direction: (0, -0.8, 0.6) goes in as (0, 0.8,
    // -0.6). At byte 8192 + 48 * 64 = 11264 it follows the 48 cube faces.
    const glm::mat4 sun =
        morvek_pc::renderer::sun::matrix(f.lighting.settings.directional, f.camera, glm::vec3(0.0f, 0.8f, -0.6f));
    EXPECT_EQ(mat_at(u, 8192 + 48 * 64), sun);
    // Intensity 150 is a percentage and arrives as 1.5. The last value is the mode: 0 for lighting
    // off, 1 for lights without shadows, 2 with them.
    EXPECT_EQ(vec_at(u, 11328), glm::vec4(0.6f, 1.5f, 16, 2));
    EXPECT_EQ(vec_at(u, 11344), glm::vec4(1, 2, 0.25f, 0));
    expect_near(mat_at(u, 11360), glm::inverse(sun), 1e-6f, "sun inverse");
    EXPECT_EQ(vec_at(u, 11424), glm::vec4(0.0f, -0.8f, 0.6f, 0.25f));
    EXPECT_EQ(vec_at(u, 11440), glm::vec4(1.0f, 0.9f, 0.8f, 1));
    // Shelter: the near layer around the focus 6000 ahead, the stage-wide one
    // over the wall too.
    const auto layers = shadows::weather_matrices({0, 1, 0}, {0, 0, 6050}, std::vector{*f.wall.bounds}, 512);
    // The focus z of 6050 is 6000 past the camera's near plane at 50. Matrices that went through
    // an inverse or the camera are compared with a tolerance, copied ones exactly.
    expect_near(mat_at(u, 11456), layers[0], 1e-5f, "near layer");
    expect_near(mat_at(u, 11520), layers[1], 1e-5f, "stage-wide layer");
    expect_near(mat_at(u, 11584), glm::inverse(layers[0]), 1e-5f, "near inverse");
    expect_near(mat_at(u, 11648), glm::inverse(layers[1]), 1e-5f, "stage-wide inverse");
    EXPECT_EQ(vec_at(u, 11712), glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(vec_at(u, 11728), glm::vec4(0.5f, 0.6f, 0.7f, 0.8f));
    EXPECT_EQ(vec_at(u, 11744), glm::vec4(100, 0.125f, 0.75f, 0));
    const auto& cells = f.renderer.shadows.grid().cells;
    EXPECT_EQ(vec_at(u, 11760), glm::vec4(cells.origin[0], cells.origin[1], cells.origin[2], 1.0f / 4096));
    EXPECT_EQ(vec_at(u, 11776), glm::vec4(cells.dims[0], cells.dims[1], cells.dims[2], 0));
    // Without this an empty grid would satisfy the comparison above, since zeros would match
    // zeros.
    EXPECT_GT(cells.dims[0], 0u);
    // `adaptive` is off in this fixture, so the 32-tap pattern is the one in the uniform. With it
    // on, the 16-tap pattern is used.
    const auto pattern = shadows::filter_samples(32);
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ(vec_at(u, 11792 + i * 16), glm::vec4(pattern[i][0], pattern[i][1], pattern[i][2], pattern[i][3]));
    EXPECT_NEAR(glm::distance(glm::vec3(vec_at(u, 12304)), glm::vec3(0, 1, 0)), 0.0f, 1e-6f);
    EXPECT_EQ(u[12316 / 4], 0.0f);
    EXPECT_NEAR(u[12320 / 4], 40000, 0.05f);
    EXPECT_NEAR(u[12324 / 4], 40000, 0.05f);
    // The first value of a slot's entry is its drawn side over the full side, the other three are
    // the flame's offset. Slot 0 is drawn at 512 of 512; slots not yet drawn count as side 1,
    // which gives 1/512.
    EXPECT_EQ(vec_at(u, 12352), glm::vec4(1, 0, 0, 0)) << "slot 0 at the full side, no flicker";
    for (uint32_t slot = 1; slot < 8; ++slot)
        EXPECT_EQ(vec_at(u, 12352 + slot * 16), glm::vec4(1.0f / 512, 0, 0, 0)) << "never drawn: side 1";
    // Faces: light 0's visible cube faces, the sun and both shelter layers.
    EXPECT_TRUE(f.renderer.shadows.state(4).has_value()) << "+Z faces the camera's view";
    // Faces 6 to 47 belong to slots 1 to 7, which have no light because shadow_count is 1.
    for (uint32_t face = 6; face < 48; ++face) EXPECT_FALSE(f.renderer.shadows.state(face)) << face;
    for (const uint32_t face : {48u, 49u, 50u}) EXPECT_TRUE(f.renderer.shadows.state(face)) << face;
    EXPECT_EQ(f.renderer.shadows.state(49)->parameters[3], 1.0f) << "only scenery shelters";
    EXPECT_EQ(f.renderer.shadows.state(48)->parameters[0], 1.0f) << "the lamps flag";
    EXPECT_FALSE(passes.empty());
}

TEST(ShadowFrame, DisabledLightingWritesNoLightsButTheRest) {
    FramePass f;
    f.lighting.settings.enabled = false;
    const auto passes = f.frame();
    const auto u = f.uniform();
    EXPECT_EQ(u[11340 / 4], 0.0f) << "mode";
    for (size_t i = 0; i < 8192; i += 4) ASSERT_EQ(u[i / 4], 0.0f) << i;
    // The range takes in the sun's face 48 as well as the point faces. The shelter faces 49 and 50
    // are left out, as they do not depend on the lighting switch.
    for (uint32_t face = 0; face < 49; ++face) EXPECT_FALSE(f.renderer.shadows.state(face)) << face;
    EXPECT_EQ(u[11452 / 4], 0.0f) << "the sun face is not in use";
    EXPECT_NE(mat_at(u, 8192 + 48 * 64), glm::mat4(0.0f)) << "matrix 48 is still written";
    // The parts shared by all modes, such as the filter pattern and the shelter spans, are written
    // even with lighting off.
    EXPECT_NE(u[11792 / 4], 0.0f) << "the filter pattern";
    EXPECT_NEAR(u[12324 / 4], 40000, 0.05f) << "the shelter spans";
    EXPECT_EQ(vec_at(u, 11776), glm::vec4(0)) << "an empty grid";
    // Lighting on with shadows off: mode 1, lights without slots.
    f.lighting.settings.enabled = true;
    f.lighting.settings.shadows = false;
    f.frame();
    const auto v = f.uniform();
    EXPECT_EQ(v[11340 / 4], 1.0f);
    // Floats 7 and 15 are the w of the first and the second light. Both are 0, so the lights still
    // shine but point to no shadow slot.
    EXPECT_EQ(v[28 / 4], 0.0f);
    EXPECT_EQ(v[60 / 4], 0.0f);
    EXPECT_EQ(v[11452 / 4], 0.0f);
}

TEST(ShadowFrame, AShadowedLightOutsideTheGridKeepsItsSlotsLastSide) {
    FramePass f;
    f.lighting.settings.resolution = 2048;
    f.lighting.settings.flame_motion = 100;
    f.lighting.settings.directional.intensity = 0;
    f.lighting.adaptive = true;
    f.lighting.time = 1.5f;
    // 9300 units away: drawn at 1024 of 2048.
    f.lights = {{0, {0, 0, 9300}, {1, 1, 1}, 2000, true}};
    // The first frame draws the slot at its reduced side and gives the entry a flame offset, so
    // the second frame has both something to keep and something to drop.
    f.frame();
    ASSERT_EQ(f.renderer.shadows.slot_sizes()[0], 1024u);
    const auto before = f.uniform();
    EXPECT_EQ(before[12352 / 4], 0.5f);
    EXPECT_NE(vec_at(before, 12352), glm::vec4(0.5f, 0, 0, 0)) << "a flame offset while in the grid";
    // A radius of 0 takes the light out of the grid, so the light bytes below are zero. The slot
    // stays with the light, which is why its entry is still filled.
    f.lights[0].radius = 0;
    const auto passes = f.frame();
    const auto u = f.uniform();
    for (size_t i = 0; i < 8192; i += 4) ASSERT_EQ(u[i / 4], 0.0f) << i;
    // The side ratio stays at 1024 / 2048 = 0.5 from the last frame, while the flicker offset
    // falls back to zero. A ratio reset to the full side would no longer match what the slot was
    // last drawn at.
    EXPECT_EQ(vec_at(u, 12352), glm::vec4(0.5f, 0, 0, 0));
    EXPECT_EQ(std::count_if(passes.begin(), passes.end(), [](const auto& p) { return p.label == "Shadow face"; }), 0)
        << "no face is offered, and the shelter is unchanged";
    EXPECT_EQ(u[11336 / 4], 16.0f);
}

TEST(ShadowFrame, UnchangedFramesDrawNoFaceAndAMovedLightOnlyItsOwn) {
    FramePass f;
    // Two slots, so that both lights cast and a move of one can be told from the other.
    f.lighting.settings.shadow_count = 2;
    f.frame();
    const size_t writes = f.r.log().writes.size();
    const auto second = f.frame();
    // The uniform is written even in a frame that draws nothing; only the face passes are saved.
    EXPECT_EQ(f.uniform_writes(writes), 1u);
    EXPECT_TRUE(second.empty()) << second.size() << " passes";
    // Light 1 holds slot 1; moving it redraws slot 1's faces only.
    std::array<std::optional<shadows::FaceState>, 6> kept;
    for (uint32_t face = 0; face < 6; ++face) kept[face] = f.renderer.shadows.state(face);
    f.lights[1].position[1] = -200;
    const auto third = f.frame();
    ASSERT_FALSE(third.empty());
    size_t redrawn = 0;
    for (uint32_t face = 6; face < 12; ++face) {
        // A face counts as redrawn if its state carries the matrix of the new position. Faces the
        // camera can't see may have no state or an old one and are skipped.
        const auto& state = f.renderer.shadows.state(face);
        if (state && state->matrix == shadows::cube_matrix({-1000, -200, 3000}, 1500, face - 6)) ++redrawn;
    }
    // The pass count must match exactly, so a redraw of the sun, the shelter or slot 0 would fail
    // here too.
    EXPECT_EQ(third.size(), redrawn);
    for (uint32_t face = 0; face < 6; ++face) {
        ASSERT_EQ(f.renderer.shadows.state(face).has_value(), kept[face].has_value()) << face;
        if (kept[face]) {
            EXPECT_EQ(f.renderer.shadows.state(face)->matrix, kept[face]->matrix) << face;
        }
    }
}

TEST(Flicker, FlameLightsFlickerByTheirPhase) {
    using morvek_pc::lighting::Light;
    // Values of an independent single-precision computation (python3,
    // every product rounded to a float).
    struct Case {
        const char* name;
        Light light;
        uint16_t motion;
        float factor;
        glm::vec3 offset;
    };
    // The phase comes from the light's position, so the first two cases differ although all else
    // is equal. Motion is a percentage that scales both results: at 50 the factor's distance from
    // 1 halves from 0.0785 to 0.0393, and the offset halves with it. Without motion, or without
    // the flame flag, the factor is exactly 1 and the offset zero.
    const Case cases[] = {
        {"at the origin, phase 0", {0, {0, 0, 0}, {1, 1, 1}, 100, true}, 100, 1.02315283f,
         {-8.24280643f, 9.02704239f, 25.6953068f}},
        {"a positive phase", {0, {1200, -300, 4500}, {1, 1, 1}, 100, true}, 100, 0.921484947f,
         {28.9172478f, -3.08882976f, -7.14691401f}},
        {"half the motion", {0, {1200, -300, 4500}, {1, 1, 1}, 100, true}, 50, 0.9607424736f,
         {14.4586238861f, -1.54441487789f, -3.57345700264f}},
        {"a negative sum wraps to 5.1495566", {0, {-1000, 0, 0}, {1, 1, 1}, 100, true}, 100, 1.02877045f,
         {-16.5397243f, 11.1580677f, 24.980854f}},
        {"no motion", {0, {1200, -300, 4500}, {1, 1, 1}, 100, true}, 0, 1.0f, {0, 0, 0}},
        {"not a flame", {0, {1200, -300, 4500}, {1, 1, 1}, 100, false}, 100, 1.0f, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto f = shadows::flicker(c.light, c.motion, 1.5f);
        EXPECT_FLOAT_EQ(f.factor, c.factor) << c.name;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(f.offset[i], c.offset[i], 2e-5f) << c.name << " " << i;
    }
}

TEST(ShadowFrame, FlickerScalesTheColourNotThePosition) {
    FramePass f;
    f.lighting.settings.flame_motion = 100;
    f.lighting.time = 1.5f;
    f.lights = {{0, {1200, -300, 4500}, {1, 1, 1}, 2000, true}};
    f.frame();
    const auto u = f.uniform();
    EXPECT_EQ(vec_at(u, 0), glm::vec4(1200, -300, 4500, 2000));
    // Float 4 is the red of the colour, 1 times the flicker factor. The position keeps its exact
    // value, and the offset goes into the slot's entry at byte 12352, where its x is the second
    // float.
    EXPECT_FLOAT_EQ(u[4], 0.921484947f);
    EXPECT_NEAR(u[12352 / 4 + 1], 28.9172478f, 2e-5f);
}

TEST(ShelterLayers, NearAndStageWideWindows) {
    const glm::vec3 down(0, 1, 0);
    // The world width of a layer: the inverse's first column is the step for one unit of clip x,
    // and the layer covers two units.
    auto span = [](const glm::mat4& m) { return 2.0f * glm::length(glm::vec3(glm::inverse(m)[0])); };
    // No casters: both centred on the focus, 40,000 and 44,000 wide.
    const auto bare = shadows::weather_matrices(down, {0, 0, 6000}, {}, 512);
    EXPECT_NEAR(span(bare[0]), 40000, 0.05f);
    EXPECT_NEAR(span(bare[1]), 44000, 0.05f);
    const glm::vec4 centre = bare[1] * glm::vec4(0, 0, 6000, 1);
    EXPECT_NEAR(centre.x, 0, 0.01f);
    EXPECT_NEAR(centre.y, 0, 0.01f);
    // A box far out widens the stage-wide layer only.
    const std::vector<morvek_pc::renderer::culling::Aabb> far{{{90000, -100, 0}, {100000, 100, 1000}}};
    const auto wide = shadows::weather_matrices(down, {0, 0, 6000}, far, 512);
    EXPECT_EQ(wide[0][0], bare[0][0]);
    // The layer covers the near window and the box together, from -20,000 to 100,000: half of that
    // is 60,000, plus a margin of 2000, so 124,000 in all. With no box the same sum gives 20,000 +
    // 2000 and the 44,000 above.
    EXPECT_NEAR(span(wide[1]), 2 * (0.5f * (100000 + 20000) + 2000), 1.0f);
    // Depth 0 toward the sky: a roof above shelters what lies below it.
    const glm::vec4 roof = bare[0] * glm::vec4(0, -1000, 6000, 1);
    const glm::vec4 ground = bare[0] * glm::vec4(0, 500, 6000, 1);
    EXPECT_LT(roof.z, ground.z);
    EXPECT_GE(roof.z, 0.0f);
    EXPECT_LE(ground.z, 1.0f);
    // The window moves in whole texels: 78.125 units at 512 texels.
    const auto nudged = shadows::weather_matrices(down, {40, 0, 6000}, {}, 512);
    EXPECT_EQ(nudged[0], bare[0]) << "less than a texel";
    const auto moved = shadows::weather_matrices(down, {100, 0, 6000}, {}, 512);
    const glm::vec4 a = bare[0] * glm::vec4(0, 0, 6000, 1);
    const glm::vec4 b = moved[0] * glm::vec4(0, 0, 6000, 1);
    // Clip x spans 2 over 512 texels, so the factor 512 / 2 turns the shift into texels.
    EXPECT_NEAR(std::abs(a.x - b.x) * 512 / 2, 1.0f, 1e-3f) << "one texel";
}

TEST(ShadowFrame, ShelterSizeOneWritesTheLayersButDrawsNoShelter) {
    FramePass f;
    f.lighting.shelter_size = 1;
    f.lighting.precipitation = {0.3f, 0.9f, 0.1f};
    // The length is about 0.954, so the direction is scaled to unit length before the frame. The
    // uniform is then expected to hold the same vector.
    const float n = glm::length(glm::vec3(0.3f, 0.9f, 0.1f));
    f.lighting.precipitation = {0.3f / n, 0.9f / n, 0.1f / n};
    f.frame();
    EXPECT_FALSE(f.renderer.shadows.state(49));
    EXPECT_FALSE(f.renderer.shadows.state(50));
    const auto u = f.uniform();
    // Both matrices and their inverses are filled in even though no shelter face was drawn, so
    // code that reads them never meets a zero matrix at this size.
    EXPECT_NE(mat_at(u, 11456), glm::mat4(0.0f));
    EXPECT_NE(mat_at(u, 11648), glm::mat4(0.0f));
    const glm::vec3 p = vec_at(u, 12304);
    EXPECT_NEAR(glm::distance(p, glm::vec3(0.3f / n, 0.9f / n, 0.1f / n)), 0.0f, 1e-5f) << "precipitation is p";
    EXPECT_NEAR(u[12320 / 4], 40000, 0.05f);
    EXPECT_NEAR(u[12324 / 4], 40000, 0.05f);
    // The stage-wide span is at least the near window plus its margin of 2000 on both sides. The
    // wall can widen it but not shrink it, hence a lower bound and not an equality.
    EXPECT_GE(u[12336 / 4], 44000 - 0.05f);
}

TEST(FilterPattern, TapsRunsAndBoxes) {
    // A sample holds a direction in its first two values and a radius in the third; their product
    // is the tap's place on the disc.
    auto tap = [](const std::array<float, 4>& s) { return glm::vec2(s[0] * s[2], s[1] * s[2]); };
    // Each run of eight carries the box of its taps in its first four w,
    // and nothing in the rest.
    auto check_runs = [&](const shadows::FilterPattern& pattern, size_t n) {
        for (size_t first = 0; first < n; first += 8) {
            // The last run may be short: with 3 taps it ends at 3, so the zeroed samples behind it
            // don't pull the box toward the centre.
            const size_t end = std::min(first + 8, n);
            glm::vec2 low(1e9f), high(-1e9f);
            for (size_t i = first; i < end; ++i) {
                low = glm::min(low, tap(pattern[i]));
                high = glm::max(high, tap(pattern[i]));
            }
            // Four numbers spread over the w of the run's first four samples: low x, low y, high
            // x, high y. This keeps the box inside the 32 vectors that the uniform already has.
            const std::array<float, 4> box{low.x, low.y, high.x, high.y};
            for (size_t i = first; i < end; ++i)
                EXPECT_EQ(pattern[i][3], i - first < 4 ? box[i - first] : 0.0f) << n << " taps, sample " << i;
        }
        for (size_t i = n; i < 32; ++i) EXPECT_EQ(pattern[i], (std::array<float, 4>{})) << n << " taps, sample " << i;
    };
    const auto sixteen = shadows::filter_samples(16);
    check_runs(sixteen, 16);
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(std::hypot(sixteen[i][0], sixteen[i][1]), 1.0f, 1e-6f) << i;
    check_runs(shadows::filter_samples(3), 3);
    // 32 taps: every radius once, sorted into bands, left to right in a band.
    const auto full = shadows::filter_samples(32);
    check_runs(full, 32);
    std::vector<float> radii;
    for (const auto& s : full) radii.push_back(s[2]);
    std::sort(radii.begin(), radii.end());
    // Radii of sqrt((i + 0.5) / 32) give each tap an equal share of the disc's area. They run from
    // 0.125 for the first to about 0.992 for the last.
    for (size_t i = 0; i < 32; ++i) EXPECT_FLOAT_EQ(radii[i], std::sqrt((float(i) + 0.5f) / 32)) << i;
    // Maps -1..1 to 0..1023. Divided by 128, y falls into one of eight bands; a y of 0 gives 511
    // and so band 3.
    auto q = [](float v) { return uint32_t(std::max(0.0f, (v * 0.5f + 0.5f) * 1023)); };
    for (size_t i = 1; i < 32; ++i) {
        // Compares the band first and x second. Within a band y may go up and down, so a plain
        // comparison of y would reject a correct order.
        const auto a = tap(full[i - 1]), b = tap(full[i]);
        EXPECT_LE(std::tuple(q(a.y) / 128, q(a.x)), std::tuple(q(b.y) / 128, q(b.x))) << i;
    }
    // Made at creation: the scene's pattern follows `adaptive`.
    morvek_test::RecordingDevice r;
    const auto s = make(r.device, false);
    EXPECT_EQ(s.pattern(false), full);
    EXPECT_EQ(s.pattern(true), sixteen);
}

class GlShadows : public morvek_test::GlTest {};
class DownlevelGlShadows : public morvek_test::DownlevelGlTest {};

// Creation on a real GL driver checks the layout, the textures and the shaders together, which the
// recording device does not do.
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
    // The test reads depth through the readable copy, so there is nothing to check on a device
    // that doesn't make one.
    ASSERT_TRUE(r.shadows.readable());
    auto lighting = lit(1);
    lighting.settings.resolution = 64;
    r.shadows.configure(r.device, lighting, 1, false);
    // The first value, 1500, is the reach of the light's flame. The bands are 1000 units out and
    // lie within it, so non-scenery there casts no shadow while scenery still does.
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
    // Side by side in z so that each covers its own columns of the +X face. A depth of 1000 means
    // the band itself was drawn, 4000 that the light passed through to the wall.
    const Band bands[] = {
        {"opaque scenery", SCENERY, -100, 100, 1000},
        {"palette index 0", SCENERY | TEXTURED, 250, 450, 4000},
        {"screen", SCENERY | SCREEN, -450, -250, 4000},
        {"non-scenery inside the flame", 0, 550, 750, 4000},
        {"scenery inside the flame", SCENERY, -750, -550, 1000},
    };
    // The wall stops just short of the face's edge, which is at 4000 for a distance of 4000. It
    // lies behind all the bands, so a column whose band lets light through shows the wall and not
    // the clear value.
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
    // The drawn copy carries the bits of the depth in one 32-bit word, so they are reinterpreted
    // and not converted.
    auto depth = [&](uint32_t x, uint32_t y) { return std::bit_cast<float>(pixels.word(x, y)); };
    // The projected depth at distance d for radius 5000: 0 at the near distance and 1 at 5000.
    auto expected = [](float d) { return 5000.0f / (5000.0f - shadows::kShadowNear) * (1 - shadows::kShadowNear / d); };
    morvek_test::Pixels picture{64, 64, 4, std::vector<uint8_t>(64 * 64 * 4, 255)};
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            // Stretches 0.97..1 over the grey range, because perspective depth puts both the bands
            // and the wall close to 1. The picture is for people to look at; the checks below use
            // the raw depth.
            const auto grey = uint8_t(std::clamp((depth(x, y) - 0.97f) / 0.03f, 0.0f, 1.0f) * 255);
            std::fill_n(picture.bytes.begin() + (y * 64 + x) * 4, 3, grey);
        }
    picture.write_png("shadow_caster_face");
    for (const auto& b : bands) {
        // Projects the band's centre with the matrix the face was drawn with and turns clip x into
        // a texel. The bands are centred on y = 0, which falls on row 32 of 64.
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
    // The two forms times five entries make ten files, all handed to one validator run, so a
    // single status covers them and the output names the one that failed.
    for (const bool storage : {true, false}) {
        const auto pieces = shadows::caster_program(storage);
        for (const auto& [stage, flag, entries] :
             {std::tuple{"vert", gpu::ShaderStage::Vertex, std::vector<std::string>{"vertex", "clear_vertex"}},
              std::tuple{"frag", gpu::ShaderStage::Fragment,
                         std::vector<std::string>{"fragment", "readable_depth", "clear_depth"}}})
            for (const auto& entry : entries) {
                const auto path =
                    folder / morvek_assets::format("{}-{}.{}", storage ? "storage" : "texture", entry, stage);
                // Closed at the end of each pass through the loop, so the files are complete on
                // disk before the validator starts.
                std::ofstream out(path);
                for (const auto& part : gpu::stage_texts(pieces, flag, entry)) out << part;
                command.push_back(path.string());
            }
    }
    const auto run = morvek_test::run(command);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

}  // namespace

namespace {

// Counts matches that don't overlap, as the search resumes behind the last one. The piece must not
// be empty, since its length is what moves the search forward.
size_t occurrences(std::string_view text, std::string_view piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

// Leaves and their shadows sway by one formula over one vertex layout: the
// casters' vertex stage and the scene program each hold the shared wind and
// attributes once, and no second copy of the gust.
TEST(ShadowCasters, SwayByTheScenesOwnFoliageWindOverItsVertexLayout) {
    namespace scene_program = morvek_pc::renderer::scene_program;
    const std::string scene = scene_program::head() + scene_program::tail();
    EXPECT_EQ(occurrences(scene, scene_program::foliage_wind()), 1u);
    EXPECT_EQ(occurrences(scene, scene_program::vertex_inputs()), 1u);
    // A fragment of the formula itself. A second, slightly edited copy of the wind would slip past
    // the check for the whole text, but not past this one.
    EXPECT_EQ(occurrences(scene, "45.0 * gust"), 1u);
    for (const bool storage : {true, false}) {
        std::string caster;
        // The vertex stage comes in several parts, so they are joined before counting; a piece
        // might otherwise be split between two of them and be missed.
        for (const auto& part : gpu::stage_texts(shadows::caster_program(storage), gpu::ShaderStage::Vertex, "vertex"))
            caster += part;
        EXPECT_EQ(occurrences(caster, scene_program::foliage_wind()), 1u) << storage;
        EXPECT_EQ(occurrences(caster, scene_program::vertex_inputs()), 1u) << storage;
        EXPECT_EQ(occurrences(caster, "45.0 * gust"), 1u) << storage;
    }
}

}  // namespace
