// Whole lit frames on Mesa through the pass order: probes and reviewed
// golden pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>

#include <glm/vec4.hpp>

#include "pc/renderer/camera.h"
#include "pc/renderer/renderer.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/mission_kit.h"
#include "tests/support/png_reader.h"
#include "tests/support/posing_frame.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace rm = morvek_pc::render_mesh;
namespace settings = morvek_pc::settings;
using morvek_pc::renderer::EffectMesh;
using morvek_pc::renderer::Mesh;
using morvek_test::LitFrame;
using morvek_test::Pixels;

class GlLitFrame : public morvek_test::GlTest {};

constexpr uint32_t kSize = 64;
const morvek_test::Axes kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// Screen-space triangles: x, y in the console's 320 × 240 frame around the
// centre (y down), z the depth.
morvek_test::VertexBuilder screen(uint32_t flags = 0) {
    morvek_test::VertexBuilder b;
    b.flags(rm::SCREEN | rm::SCREEN_WIDE | rm::DOUBLE_SIDED | flags);
    return b;
}

TEST_F(GlLitFrame, AnEmptyFrameIsTheFogColour) {
    LitFrame frame(adapter(), {kSize, kSize}, {});
    const Pixels pixels = frame.draw(glm::mat4(1.0f), {});
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{32u, 32u}, std::pair{63u, 63u}})
        EXPECT_TRUE(pixels.near(x, y, {0, 0, 0, 255}, 0)) << x << ", " << y;
}

TEST_F(GlLitFrame, SceneHudAndTranslucentEffectsDraw) {
    LitFrame frame(adapter(), {kSize, kSize}, {});
    // An opaque red scene quad over the left half.
    Mesh left = frame.renderer.upload(
        screen().color({1, 0, 0}).quad({-160, -120, 0.5f}, {0, -120, 0.5f}, {0, 120, 0.5f}, {-160, 120, 0.5f}).build());
    // A green effect over the middle, half blended (console code 0).
    morvek_pc::render_effects::Geometry g;
    g.vertices = screen(rm::TRANSLUCENT)
                     .color({0, 1, 0})
                     .quad({-80, -120, 0.25f}, {80, -120, 0.25f}, {80, 120, 0.25f}, {-80, 120, 0.25f})
                     .build();
    g.batches = {{{0, 6}, 1}};
    EffectMesh effects = frame.renderer.upload_effects(g);
    const Pixels pixels = frame.draw(glm::mat4(1.0f), {{&left}, {}, {}}, &effects);
    pixels.write_png("lit_frame_scene_and_effects");
    EXPECT_TRUE(pixels.near(4, 32, {255, 0, 0, 255}, 2));
    EXPECT_TRUE(pixels.near(24, 32, {128, 128, 0, 255}, 3));
    EXPECT_TRUE(pixels.near(40, 32, {0, 128, 0, 255}, 3));
    EXPECT_TRUE(pixels.near(60, 32, {0, 0, 0, 255}, 0));
}

TEST_F(GlLitFrame, APosedCharacterAppearsWhereItWasPosed) {
    LitFrame frame(adapter(), {kSize, kSize}, {});
    // Rest: a quad over the left third; posed 200 units to the right.
    const auto quad =
        screen().color({1, 1, 1}).quad({-150, -40, 0.5f}, {-70, -40, 0.5f}, {-70, 40, 0.5f}, {-150, 40, 0.5f}).build();
    std::vector<morvek_pc::visuals::posing::Rest> rest;
    for (const auto& v : quad) {
        morvek_pc::visuals::posing::Rest r;
        r.pose = {v.position[0], v.position[1], v.position[2], 0, 0, -1};
        rest.push_back(r);
    }
    auto built = morvek_test::PosingFrameBuilder()
                     .part(morvek_test::source(rest), morvek_test::placement(kIdentity, {200, 0, 0}), 0)
                     .build(1 << 20);
    rm::Indexed list;
    list.vertices = quad;
    for (uint32_t i = 0; i < quad.size(); ++i) list.indices.push_back(i);
    list.pose = built.frame;
    Mesh characters = frame.renderer.upload({});
    frame.renderer.update_indexed_mesh(characters, list);
    ASSERT_TRUE(characters.posing);
    const Pixels pixels = frame.draw(glm::mat4(1.0f), {{}, {&characters}, {}});
    pixels.write_png("lit_frame_posed_character");
    EXPECT_TRUE(pixels.near(8, 32, {0, 0, 0, 255}, 0));
    EXPECT_TRUE(pixels.near(48, 32, {255, 255, 255, 255}, 2));
}

TEST_F(GlLitFrame, FourSamplesResolveAnEdge) {
    for (const uint32_t samples : {1u, 4u}) {
        LitFrame frame(adapter(), {kSize, kSize}, {});
        settings::Graphics g;
        g.samples = samples;
        frame.renderer.configure(g);
        // A diagonal edge through the frame.
        Mesh mesh = frame.renderer.upload(
            screen().color({1, 1, 1}).triangle({-160, -120, 0.5f}, {160, -120, 0.5f}, {-160, 120, 0.5f}).build());
        const Pixels pixels = frame.draw(glm::mat4(1.0f), {{&mesh}, {}, {}});
        int partial = 0;
        for (uint32_t x = 0; x < kSize; ++x) {
            const uint8_t red = pixels.rgba(x, 20)[0];
            partial += red != 0 && red != 255;
        }
        if (samples == 1)
            EXPECT_EQ(partial, 0);
        else
            EXPECT_GE(partial, 1);
    }
}

// ---------------------------------------------------------------------------
// Reviewed pictures at 320 × 240

constexpr morvek_pc::renderer::Size kGolden{320, 240};
constexpr float kAspect = 320.0f / 240.0f;

EffectMesh hud(morvek_pc::renderer::Renderer& renderer) {
    morvek_pc::render_effects::Geometry g;
    g.vertices = screen(rm::UI).color({0.9f, 0.8f, 0.2f}).quad({-150, 100, 0}, {-60, 100, 0}, {-60, 110, 0},
                                                              {-150, 110, 0}).build();
    g.batches = {{{0, 6}, 0}};
    return renderer.upload_effects(g);
}

TEST_F(GlLitFrame, DefaultLookGolden) {
    LitFrame frame(adapter(), kGolden, morvek_test::stage_vram());
    Mesh stage = frame.renderer.upload(morvek_test::synthetic_stage());
    EffectMesh overlay = hud(frame.renderer);
    const Pixels pixels = frame.draw(morvek_test::stage_camera(kAspect), {{&stage}, {}, {}}, &overlay);
    EXPECT_TRUE(morvek_test::matches_golden(pixels, "default_look"));
}

TEST_F(GlLitFrame, FilteredCloseUpGolden) {
    LitFrame frame(adapter(), kGolden, morvek_test::stage_vram());
    settings::Graphics g;
    g.bilinear = true;
    g.mipmaps = true;
    g.magnification = 2;
    frame.renderer.configure(g);
    Mesh stage = frame.renderer.upload(morvek_test::synthetic_stage());
    // Low over the floor, so its checker runs from magnified near tiles to minified far ones.
    morvek_core::math::Matrix camera = morvek_core::math::Matrix::identity();
    camera.translation = {500, -250, -2000};
    const Pixels pixels =
        frame.draw(morvek_pc::renderer::game_camera(camera, kAspect), {{&stage}, {}, {}});
    EXPECT_TRUE(morvek_test::matches_golden(pixels, "filtered_close_up"));
}

TEST_F(GlLitFrame, DaylightSkyWithFogGolden) {
    LitFrame frame(adapter(), kGolden, morvek_test::stage_vram());
    settings::Graphics g;
    g.sky.enabled = true;
    frame.renderer.configure(g);
    morvek_pc::visuals::sky::Daylight day;
    day.direction = {0.3f, -0.8f, 0.52f};
    day.color = {1.0f, 0.9f, 0.75f};
    day.intensity = 1.0f;
    day.ambient = 0.5f;
    day.shade = 0.15f;
    day.day = 1.0f;
    day.sky = {0.45f, 0.62f, 0.85f};
    frame.renderer.daylight = day;
    frame.renderer.fog_range = std::pair{2000.0f, 9000.0f};
    Mesh stage = frame.renderer.upload(morvek_test::synthetic_stage());
    const Pixels pixels = frame.draw(morvek_test::stage_camera(kAspect), {{&stage}, {}, {}});
    EXPECT_TRUE(morvek_test::matches_golden(pixels, "daylight_sky_fog"));
}

// The kit mission after 30 updates, as a person judges it: several colours
// over large areas (floor, walls, sky), and the player drawn where the
// camera puts it.
TEST_F(GlLitFrame, KitMissionShowsItsStageAndCast) {
    morvek_core::game::Game game = morvek_test::MissionKit::shared(true);  // two guards in view
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(game.step(0).ok()) << i;
    const Pixels pixels = morvek_test::game_frame(adapter(), kGolden, game);
    pixels.write_png("kit_mission_frame");

    // Colours by their top three bits a channel.
    std::map<uint32_t, uint32_t> counts;
    for (uint32_t y = 0; y < pixels.height; ++y)
        for (uint32_t x = 0; x < pixels.width; ++x) {
            const auto c = pixels.rgba(x, y);
            ++counts[uint32_t(c[0] >> 5) << 6 | uint32_t(c[1] >> 5) << 3 | uint32_t(c[2] >> 5)];
        }
    const uint32_t total = pixels.width * pixels.height;
    int large = 0;
    for (const auto& [colour, count] : counts) large += 20 * count >= total;
    EXPECT_GE(large, 3) << counts.size() << " colours";

    // The player's chest is drawn, not the sky behind it.
    const auto& p = game.player_actor().position;
    const glm::vec4 clip = morvek_test::game_view_projection(game, kGolden) *
                           glm::vec4(float(p.x), float(p.y - 900), float(p.z), 1.0f);
    ASSERT_GT(clip.w, 0.0f);
    const auto x = uint32_t((clip.x / clip.w * 0.5f + 0.5f) * float(kGolden.width));
    const auto y = uint32_t((0.5f - clip.y / clip.w * 0.5f) * float(kGolden.height));
    ASSERT_LT(x, kGolden.width);
    ASSERT_LT(y, kGolden.height);
    const auto sky = morvek_test::kKitSky;
    EXPECT_FALSE(pixels.near(x, y, {uint8_t(sky[0] * 255), uint8_t(sky[1] * 255), uint8_t(sky[2] * 255), 255}, 24))
        << x << ", " << y;
}

// Dynamic lights over the synthetic stage: probes on the floor where a
// light reaches and where it does not, point and sun shadows, and the
// flicker of a flame.
settings::Graphics dynamic_lighting(bool shadows) {
    settings::Graphics g;
    g.lighting.enabled = true;
    g.lighting.shadows = shadows;
    g.lighting.ambient = 30;
    g.lighting.count = 4;
    g.lighting.shadow_count = 2;
    g.lighting.resolution = 256;
    g.lighting.source_size = 0;
    g.lighting.directional.intensity = 0;
    return g;
}

// The pixel a world point lands on under the stage camera.
std::pair<uint32_t, uint32_t> on_screen(const glm::vec3& world) {
    const glm::vec4 clip = morvek_test::stage_camera(kAspect) * glm::vec4(world, 1.0f);
    return {uint32_t((clip.x / clip.w * 0.5f + 0.5f) * float(kGolden.width)),
            uint32_t((0.5f - clip.y / clip.w * 0.5f) * float(kGolden.height))};
}

int brightness(const Pixels& pixels, const glm::vec3& world) {
    const auto [x, y] = on_screen(world);
    const auto c = pixels.rgba(x, y);
    return int(c[0]) + int(c[1]) + int(c[2]);
}

struct DynamicFrame {
    LitFrame frame;
    Mesh stage, casters;
    DynamicFrame(const gpu::Adapter& adapter, const settings::Graphics& g)
        : frame(adapter, kGolden, morvek_test::stage_vram()) {
        frame.renderer.configure(g);
        stage = frame.renderer.upload(morvek_test::synthetic_stage());
        casters = frame.renderer.upload_shadow(morvek_test::synthetic_stage());
    }
    Pixels draw(std::span<const morvek_pc::lighting::Light> lights) {
        return frame.draw(morvek_test::stage_camera(kAspect), {{&stage}, {}, {}}, nullptr, {&casters}, lights);
    }
};

TEST_F(GlLitFrame, APointLightLightsTheFloorWithinItsRadius) {
    // White, so that the highlight compression keeps the hue and every
    // channel grows with the light.
    const std::vector<morvek_pc::lighting::Light> lights{{0, {-1000, 200, 4000}, {1.0f, 1.0f, 1.0f}, 1500}};
    DynamicFrame dark(adapter(), dynamic_lighting(false));
    const Pixels unlit = dark.draw({});
    DynamicFrame light(adapter(), dynamic_lighting(false));
    const Pixels lit = light.draw(lights);
    EXPECT_TRUE(morvek_test::matches_golden(lit, "point_light"));
    // Under the light, and toward its edge, 985 of its 1,500 units away.
    EXPECT_GT(brightness(lit, {-1000, 600, 4000}), brightness(unlit, {-1000, 600, 4000}) + 60);
    EXPECT_GT(brightness(lit, {-1000, 600, 3100}), brightness(unlit, {-1000, 600, 3100}) + 6);
    // Beyond the radius nothing changes.
    for (const glm::vec3 beyond : {glm::vec3(1500, 600, 4000), glm::vec3(-1000, 600, 6000)}) {
        const auto [x, y] = on_screen(beyond);
        EXPECT_TRUE(lit.near(x, y, unlit.rgba(x, y), 2)) << x << ", " << y;
    }
}

// A light ahead and to the right, above the block: the block's shadow
// falls back and to the left on the floor.
TEST_F(GlLitFrame, AShadowedLightLeavesTheFloorBehindTheBlockDark) {
    const std::vector<morvek_pc::lighting::Light> lights{{0, {1800, -400, 2000}, {1.5f, 1.4f, 1.2f}, 8000}};
    DynamicFrame open(adapter(), dynamic_lighting(false));
    const Pixels unshadowed = open.draw(lights);
    DynamicFrame shaded(adapter(), dynamic_lighting(true));
    const Pixels shadowed = shaded.draw(lights);
    EXPECT_TRUE(morvek_test::matches_golden(shadowed, "point_light_shadowed"));
    const glm::vec3 behind(-300, 600, 3600);
    EXPECT_GT(brightness(unshadowed, behind), brightness(shadowed, behind) + 60);
    // Out of the shadow both frames agree.
    for (const glm::vec3 open_floor : {glm::vec3(-1200, 600, 2500), glm::vec3(1500, 600, 4500)}) {
        const auto [x, y] = on_screen(open_floor);
        EXPECT_TRUE(shadowed.near(x, y, unshadowed.rgba(x, y), 2)) << x << ", " << y;
    }
}

// The sun behind the wall, 25 degrees high: the wall's 2,000-unit height
// shades the floor from the wall 4,289 units toward the camera.
TEST_F(GlLitFrame, TheSunCastsTheWallsShadowAlongItsDirection) {
    auto sunny = [](bool shadows) {
        auto g = dynamic_lighting(shadows);
        g.lighting.directional.intensity = 100;
        g.lighting.directional.azimuth = 0;
        g.lighting.directional.elevation = 25;
        g.lighting.directional.color = 0;
        g.lighting.directional.resolution = 1024;
        return g;
    };
    DynamicFrame open(adapter(), sunny(false));
    const Pixels unshadowed = open.draw({});
    DynamicFrame shaded(adapter(), sunny(true));
    const Pixels shadowed = shaded.draw({});
    EXPECT_TRUE(morvek_test::matches_golden(shadowed, "sun_shadow"));
    for (const float z : {3500.0f, 4500.0f, 6000.0f})
        EXPECT_GT(brightness(unshadowed, {-1000, 600, z}), brightness(shadowed, {-1000, 600, z}) + 30) << z;
    for (const float z : {2200.0f, 2500.0f}) {
        const auto [x, y] = on_screen({-1000, 600, z});
        EXPECT_TRUE(shadowed.near(x, y, unshadowed.rgba(x, y), 2)) << z;
    }
}

// A rainstorm over the stage with a shadowed light: the haze volume
// greys the far floor through open air, the shelter pyramids follow the
// shelter, and the coarse bounds serve the soft shadow.
TEST_F(GlLitFrame, RainHazeOverTheLitStage) {
    auto g = dynamic_lighting(true);
    g.lighting.source_size = 100;
    g.lighting.softness = 8;
    g.post.enabled = true;
    g.weather.mode = settings::weather::WeatherMode::Rainstorm;
    g.weather.amount = 100;
    g.weather.haze = 100;
    const std::vector<morvek_pc::lighting::Light> lights{{0, {1800, -400, 2000}, {1.5f, 1.4f, 1.2f}, 8000}};
    DynamicFrame rain(adapter(), g);
    const Pixels hazed = rain.draw(lights);
    const auto& s = rain.frame.renderer.shadows;
    EXPECT_TRUE(s.coarse_bounds());
    EXPECT_GT(s.shelter_size(), 1u);
    EXPECT_TRUE(s.rain().computes());
    EXPECT_TRUE(morvek_test::matches_golden(hazed, "rain_haze_stage"));
    g.weather.haze = 0;
    DynamicFrame clear(adapter(), g);
    const Pixels plain = clear.draw(lights);
    // The far floor is greyed, the near floor hardly.
    const auto far = on_screen({-1000, 600, 6000});
    const auto near = on_screen({-1000, 600, 2200});
    const auto difference = [&](std::pair<uint32_t, uint32_t> p) {
        const auto a = hazed.rgba(p.first, p.second), b = plain.rgba(p.first, p.second);
        return std::abs(int(a[0]) - int(b[0])) + std::abs(int(a[1]) - int(b[1])) + std::abs(int(a[2]) - int(b[2]));
    };
    EXPECT_GT(difference(far), difference(near));
}

TEST_F(GlLitFrame, AFlameFlickersOnlyWithFlameMotion) {
    const std::vector<morvek_pc::lighting::Light> lights{{100, {-1000, 200, 4000}, {1.0f, 1.0f, 1.0f}, 1500, true}};
    for (const uint16_t motion : {uint16_t(0), uint16_t(100)}) {
        auto g = dynamic_lighting(false);
        g.lighting.flame_motion = motion;
        DynamicFrame f(adapter(), g);
        std::vector<int> seen;
        for (const float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f}) {
            f.frame.renderer.clock = t;
            seen.push_back(brightness(f.draw(lights), {-1000, 600, 4000}));
        }
        const auto [low, high] = std::minmax_element(seen.begin(), seen.end());
        if (motion == 0) {
            EXPECT_LE(*high - *low, 1) << "steady without flame motion";
        } else {
            EXPECT_GE(*high - *low, 5) << "the colour follows the flicker";
        }
    }
}

// Rain on the lit stage with the deferred wet lighting: the same frame
// drawn through the wet path, and through the forward path that a
// non-batched mesh out of view forces, with and without a point light
// near the floor.
settings::Graphics wet_rain() {
    auto g = dynamic_lighting(true);
    g.lighting.source_size = 100;
    g.post.enabled = true;
    g.post.occlusion = 0;
    g.post.bloom = 0;
    g.post.fog_tint = 3;
    g.weather.mode = settings::weather::WeatherMode::Rain;
    g.weather.amount = 100;
    g.weather.haze = 0;
    g.weather.reflections = 100;
    return g;
}

struct WetStage {
    DynamicFrame f;
    Mesh blocker;
    WetStage(const gpu::Adapter& adapter, bool unlit_wall) : f(adapter, wet_rain()) {
        if (unlit_wall) {
            auto vertices = morvek_test::synthetic_stage();
            for (auto& v : vertices)
                if (v.position[2] == 7000.0f) v.flags |= rm::UNLIT;
            f.stage = f.frame.renderer.upload(vertices);
        }
        f.frame.renderer.weather = {.wetness = 1.0f};
        // Behind the camera: drawn nowhere, but not plain scenery.
        morvek_test::VertexBuilder b;
        b.flags(rm::TEXTURED);
        blocker = f.frame.renderer.upload(b.triangle({0, 0, -500}, {10, 0, -500}, {0, 10, -500}).build());
    }
    Pixels draw(bool deferred, std::span<const morvek_pc::lighting::Light> lights) {
        std::vector<Mesh*> scenery{&f.stage};
        if (!deferred) scenery.push_back(&blocker);
        return f.frame.draw(morvek_test::stage_camera(kAspect), {scenery, {}, {}}, nullptr, {&f.casters}, lights);
    }
};

// The light hangs 300 units over the floor, whose mirror point for the eye
// (600 units over it) is (-667, 600, 2000).
TEST_F(GlLitFrame, WetGroundReflectsAPointLight) {
    const std::vector<morvek_pc::lighting::Light> lights{{0, {-1000, 300, 3000}, {1.0f, 1.0f, 1.0f}, 3000}};
    WetStage s(adapter(), true);
    const Pixels wet_dark = s.draw(true, {});
    const Pixels wet_lit = s.draw(true, lights);
    ASSERT_TRUE(s.f.frame.renderer.wet_lighting->targets.has_value()) << "the wet path ran";
    const Pixels forward_lit = s.draw(false, lights);
    s.f.frame.renderer.weather = {};
    const Pixels dry_dark = s.draw(true, {});
    const Pixels dry_lit = s.draw(true, lights);
    EXPECT_TRUE(morvek_test::matches_golden(wet_lit, "wet_point_light"));
    const auto difference = [](const Pixels& a, const Pixels& b, std::pair<uint32_t, uint32_t> at) {
        const auto p = a.rgba(at.first, at.second), q = b.rgba(at.first, at.second);
        return std::abs(int(p[0]) - int(q[0])) + std::abs(int(p[1]) - int(q[1])) + std::abs(int(p[2]) - int(q[2]));
    };
    // The wet reflection: at the mirror point the light adds far more to
    // wet ground than to dry.
    const auto mirror = on_screen({-667, 600, 2000});
    EXPECT_GT(difference(wet_lit, wet_dark, mirror), difference(dry_lit, dry_dark, mirror) + 150);
    EXPECT_GT(difference(wet_lit, dry_lit, mirror), 150);
    // Beyond the light's radius the light changes nothing.
    for (const glm::vec3 beyond : {glm::vec3(1800, 600, 6500), glm::vec3(-1800, 600, 6500)})
        EXPECT_LE(difference(wet_lit, wet_dark, on_screen(beyond)), 2) << beyond.x;
    // The deferred lighting agrees with the forward shading of the same
    // rain: on the floor, and on the unlit wall, whose pixels carry their
    // forward colour through the geometry buffer.
    for (const glm::vec3 probe : {glm::vec3(-667, 600, 2000), glm::vec3(-1000, 600, 3000), glm::vec3(-1800, 600, 6500),
                                  glm::vec3(0, -1000, 7000)})
        EXPECT_LE(difference(wet_lit, forward_lit, on_screen(probe)), 2) << probe.x << ", " << probe.z;
    // Above the wall nothing was drawn: the lighting pass leaves the
    // scene's clear colour, which is not black.
    for (const auto& corner : {std::pair{2u, 2u}, std::pair{300u, 20u}}) {
        EXPECT_LE(difference(wet_lit, forward_lit, corner), 0);
        EXPECT_GT(int(wet_lit.rgba(corner.first, corner.second)[2]), 20);
    }
}

// The looks under which a narrower entry must give the full path's bytes:
// each switch a face's program takes (textures, shading and exposure,
// filtering, upscaling, lights, high dynamic range, rain and its haze).
// Upscaled texels are the materials' own images: the full path's.
std::vector<std::pair<const char*, settings::Graphics>> switched_looks() {
    std::vector<std::pair<const char*, settings::Graphics>> cases;
    cases.emplace_back("defaults", settings::Graphics{});
    cases.emplace_back("no textures", settings::Graphics{});
    cases.back().second.textures = false;
    cases.emplace_back("no shading, exposure", settings::Graphics{});
    cases.back().second.shading = false;
    cases.back().second.exposure = 160;
    cases.emplace_back("filtered", settings::Graphics{});
    cases.back().second.bilinear = true;
    cases.back().second.magnification = 2;
    // Upscaled texels are the materials' own images: the full path's.
    cases.emplace_back("upscaled", settings::Graphics{});
    cases.back().second.bilinear = true;
    cases.back().second.upscale = 2;
    cases.emplace_back("lit", dynamic_lighting(false));
    cases.emplace_back("high dynamic range", dynamic_lighting(false));
    cases.back().second.post.enabled = true;
    cases.emplace_back("rain", dynamic_lighting(false));
    cases.back().second.weather.mode = settings::weather::WeatherMode::Rainstorm;
    cases.back().second.weather.amount = 100;
    cases.back().second.weather.haze = 100;
    return cases;
}

// A background (an effect mesh of `SceneMeshes`, drawn through the overlay
// set's own entries) comes out as the full entries draw the same faces as
// the frame's effects: textured sky faces one way round and the other, one
// of them one-sided, and an untextured translucent one added on; under each
// switch such a face takes, the same bytes.
TEST_F(GlLitFrame, ABackgroundComesOutAsTheFullPathDrawsIt) {
    const uint32_t sky = rm::SKY | rm::UNLIT | rm::TEXTURED;
    morvek_test::VertexBuilder b;
    b.page(morvek_test::kCheckerPage, 0).uv({0, 0}, {63, 0}, {63, 63}).color({0.9f, 0.6f, 0.4f});
    // Top left, wound one way; top right, the other way and one-sided (not
    // drawn); bottom left, the other way and double-sided.
    b.flags(sky).quad({-20000, -20000, 5000}, {0, -20000, 5000}, {0, 0, 5000}, {-20000, 0, 5000});
    b.flags(sky).quad({0, -20000, 5000}, {0, 0, 5000}, {20000, 0, 5000}, {20000, -20000, 5000});
    b.flags(sky | rm::DOUBLE_SIDED).quad({-20000, 0, 5000}, {-20000, 20000, 5000}, {0, 20000, 5000}, {0, 0, 5000});
    // Bottom right: untextured, semi-transparent, added.
    b.flags(rm::SKY | rm::UNLIT | rm::TRANSLUCENT | rm::DOUBLE_SIDED)
        .color({0.3f, 0.5f, 0.7f})
        .quad({0, 0, 5000}, {20000, 0, 5000}, {20000, 20000, 5000}, {0, 20000, 5000});
    morvek_pc::render_effects::Geometry g;
    g.vertices = b.build();
    g.batches = {{{18, 24}, 2}};

    const auto cases = switched_looks();
    const glm::mat4 camera = morvek_test::stage_camera(1.0f);
    LitFrame frame(adapter(), {kSize, kSize}, morvek_test::stage_vram());
    EffectMesh as_effects = frame.renderer.upload_effects(g);
    EffectMesh as_background = frame.renderer.upload_effects(g);
    for (const auto& [name, graphics] : cases) {
        SCOPED_TRACE(name);
        frame.renderer.configure(graphics);
        const Pixels full = frame.draw(camera, {}, &as_effects);
        const Pixels background = frame.draw(camera, {{}, {}, {&as_background}});
        EXPECT_EQ(full.bytes, background.bytes);
        const Pixels empty = frame.draw(camera, {});
        // Drawn but the one-sided back face.
        for (const auto& [x, y] : {std::pair{16u, 16u}, std::pair{16u, 48u}, std::pair{48u, 48u}})
            EXPECT_NE(background.rgba(x, y), empty.rgba(x, y)) << x << ", " << y;
        EXPECT_EQ(background.rgba(48, 16), empty.rgba(48, 16));
        if (std::string_view(name) == "defaults") background.write_png("lit_frame_background");
    }
}

// Plain scenery whose materials shade as none is drawn by the program
// without material lookups; the same stage with a (colourless) emission
// on every material takes the full one, and both give the same bytes.
TEST_F(GlLitFrame, PlainSceneryComesOutAsTheFullPathDrawsIt) {
    std::vector<std::pair<const char*, settings::Graphics>> cases;
    cases.emplace_back("defaults", settings::Graphics{});
    cases.emplace_back("filtered", settings::Graphics{});
    cases.back().second.bilinear = true;
    cases.back().second.magnification = 2;
    cases.emplace_back("lit", dynamic_lighting(false));
    cases.emplace_back("high dynamic range", dynamic_lighting(false));
    cases.back().second.post.enabled = true;
    const glm::mat4 camera = morvek_test::stage_camera(1.0f);
    LitFrame frame(adapter(), {kSize, kSize}, morvek_test::stage_vram());
    Mesh stage = frame.renderer.upload(morvek_test::synthetic_stage());
    auto& materials = frame.renderer.materials;
    ASSERT_TRUE(stage.batched && stage.materials && stage.materials->size() >= 2);
    std::map<morvek_pc::visuals::catalog::Region, morvek_pc::renderer::materials::Emission> colourless;
    for (const auto& entry : materials.entries())
        if (entry.is_region) colourless[entry.region] = {0, 0, 0, 0.5f};
    for (const auto& [name, graphics] : cases) {
        SCOPED_TRACE(name);
        frame.renderer.configure(graphics);
        materials.set_emissions({});
        for (const uint32_t m : *stage.materials) ASSERT_TRUE(materials.plain(m)) << m;
        const Pixels plain = frame.draw(camera, {{&stage}, {}, {}});
        materials.set_emissions(colourless);
        for (const uint32_t m : *stage.materials) ASSERT_EQ(materials.plain(m), m == 0) << m;
        const Pixels full = frame.draw(camera, {{&stage}, {}, {}});
        EXPECT_EQ(plain.bytes, full.bytes);
        if (std::string_view(name) == "defaults") plain.write_png("lit_frame_plain_scenery");
    }
}

// A background whose materials all read replaced images (here upscaled
// texels, the materials' own) is drawn by the entry without the
// texture-memory path; with one more untextured face, which has no
// material and draws no pixel, the same faces take the general entry, and
// both give the same bytes.
TEST_F(GlLitFrame, AReplacedBackgroundComesOutAsTheFullPathDrawsIt) {
    std::vector<std::pair<const char*, settings::Graphics>> cases;
    cases.emplace_back("upscaled", settings::Graphics{});
    cases.emplace_back("upscaled, filtered", settings::Graphics{});
    cases.back().second.bilinear = true;
    cases.back().second.magnification = 2;
    cases.emplace_back("upscaled, lit", dynamic_lighting(false));
    cases.emplace_back("upscaled, high dynamic range", dynamic_lighting(false));
    cases.back().second.post.enabled = true;
    for (auto& [name, graphics] : cases) graphics.upscale = 2;
    std::vector<rm::Vertex> textured;
    const auto stage = morvek_test::synthetic_stage();
    for (size_t i = 0; i + 3 <= stage.size(); i += 3)
        if (stage[i].flags & rm::TEXTURED)
            textured.insert(textured.end(), stage.begin() + long(i), stage.begin() + long(i + 3));
    ASSERT_FALSE(textured.empty());
    std::vector<rm::Vertex> with_untextured = textured;
    const auto undrawn = morvek_test::VertexBuilder().triangle({0, 0, 0}, {0, 0, 0}, {0, 0, 0}).build();
    with_untextured.insert(with_untextured.end(), undrawn.begin(), undrawn.end());
    const auto as_sky = [](std::vector<rm::Vertex> vertices) {
        for (auto& v : vertices) v.flags = (v.flags & rm::TEXTURED) | rm::SKY | rm::UNLIT;
        morvek_pc::render_effects::Geometry g;
        g.batches = {{{0, uint32_t(vertices.size())}, 0}};
        g.vertices = std::move(vertices);
        return g;
    };
    const glm::mat4 camera = morvek_test::stage_camera(1.0f);
    LitFrame frame(adapter(), {kSize, kSize}, morvek_test::stage_vram());
    for (const auto& [name, graphics] : cases) {
        SCOPED_TRACE(name);
        frame.renderer.configure(graphics);
        EffectMesh replaced = frame.renderer.upload_effects(as_sky(textured));
        EffectMesh general = frame.renderer.upload_effects(as_sky(with_untextured));
        ASSERT_TRUE(replaced.mesh.materials && general.mesh.materials);
        for (const uint32_t m : *replaced.mesh.materials) ASSERT_TRUE(frame.renderer.materials.replaced(m)) << m;
        EXPECT_FALSE(frame.renderer.materials.replaced(0));
        const Pixels sky = frame.draw(camera, {{}, {}, {&replaced}});
        EXPECT_EQ(sky.bytes, frame.draw(camera, {{}, {}, {&general}}).bytes);
        EXPECT_NE(sky.bytes, frame.draw(camera, {}).bytes) << "the sky shows";
        if (std::string_view(name) == "upscaled") sky.write_png("lit_frame_replaced_background");
    }
}

// A floor whose materials all read replaced images (upscaled texels, as the
// second game's floor reads its own pictures) is drawn by the entry without
// the texture-memory path; with one more untextured face, which has no
// material and draws no pixel, the same faces take the full scenery entry,
// and with an undrawn stain they are no longer plain scenery and take the
// general one, which keeps every flag. Under each switch a floor takes, all
// three give the same bytes. The tiles are fogged (the stage's own linear
// fog) and baked-fogged, semi-transparent, double-sided and turned away,
// and one-sided and turned away (not drawn).
TEST_F(GlLitFrame, AReplacedFloorComesOutAsTheFullPathDrawsIt) {
    std::vector<rm::Vertex> floor;
    const auto stage = morvek_test::synthetic_stage();
    for (size_t i = 0; i + 3 <= stage.size(); i += 3)
        if (stage[i].flags & rm::TEXTURED)
            floor.insert(floor.end(), stage.begin() + long(i), stage.begin() + long(i + 3));
    ASSERT_GE(floor.size(), 24u);
    const std::pair<uint32_t, bool> added[] = {{rm::FOG, false},
                                               {rm::FOG | rm::BAKED_FOG, false},
                                               {rm::TRANSLUCENT | rm::DOUBLE_SIDED, false},
                                               {rm::DOUBLE_SIDED, true},
                                               {0, true}};
    for (size_t i = 0; i < floor.size(); i += 3) {
        const auto [flags, turned] = added[i / 6 % std::size(added)];
        for (size_t k = i; k < i + 3; ++k) floor[k].flags |= flags;
        if (turned) std::swap(floor[i + 1], floor[i + 2]);
    }
    const auto with = [&](uint32_t flags) {
        std::vector<rm::Vertex> vertices = floor;
        const auto undrawn =
            morvek_test::VertexBuilder().flags(flags).triangle({0, 0, 0}, {0, 0, 0}, {0, 0, 0}).build();
        vertices.insert(vertices.end(), undrawn.begin(), undrawn.end());
        return vertices;
    };
    const glm::mat4 camera = morvek_test::stage_camera(1.0f);
    LitFrame frame(adapter(), {kSize, kSize}, morvek_test::stage_vram());
    frame.renderer.fog_range = std::pair{2000.0f, 9000.0f};
    Mesh replaced = frame.renderer.upload(floor);
    Mesh scenery = frame.renderer.upload(with(rm::SCENERY));
    Mesh general = frame.renderer.upload(with(rm::SCENERY | rm::STAIN));
    ASSERT_TRUE(replaced.batched && scenery.batched && !general.batched);
    for (auto& [name, graphics] : switched_looks()) {
        SCOPED_TRACE(name);
        graphics.upscale = 2;
        frame.renderer.configure(graphics);
        ASSERT_TRUE(replaced.materials && scenery.materials);
        for (const uint32_t m : *replaced.materials) ASSERT_TRUE(frame.renderer.materials.replaced(m)) << m;
        EXPECT_FALSE(frame.renderer.materials.replaced(0));
        const Pixels drawn = frame.draw(camera, {{&replaced}, {}, {}});
        EXPECT_EQ(drawn.bytes, frame.draw(camera, {{&scenery}, {}, {}}).bytes);
        // The weather's own entry lights plain scenery as the general one
        // does not.
        if (!frame.renderer.pipelines.scenery_weather) {
            EXPECT_EQ(drawn.bytes, frame.draw(camera, {{&general}, {}, {}}).bytes);
        }
        EXPECT_NE(drawn.bytes, frame.draw(camera, {}).bytes) << "the floor shows";
        if (std::string_view(name) == "defaults") drawn.write_png("lit_frame_replaced_floor");
    }
}

// Two opaque sky layers and an alpha-blended one after them. The second
// opaque layer is drawn first and the first after it, unshaded where the
// second covers it: the first's colour would show there if any of its
// faces passed. The picture is the old order's byte for byte (the layers'
// faces as one layer, which draws its solid faces in order and then its
// blended ones, the same order here) under each look a background takes.
// The faces lie at several distances, so that the far plane's rounding
// differs between them; the second layer's faces overlap, the later over
// the earlier, and each opaque layer has a semi-transparent face.
TEST_F(GlLitFrame, TwoOpaqueSkyLayersComeOutAsTheirOrderDrawsThem) {
    const uint32_t sky = rm::SKY | rm::UNLIT | rm::DOUBLE_SIDED;
    using Geometry = morvek_pc::render_effects::Geometry;
    // Corners as shares of the distance: the same part of the picture at
    // any distance (the centre at 0, the edges within 4).
    const auto quad = [](morvek_test::VertexBuilder& b, float left, float top, float right, float bottom, float z) {
        b.quad({left * z, top * z, z}, {right * z, top * z, z}, {right * z, bottom * z, z}, {left * z, bottom * z, z});
    };
    morvek_test::VertexBuilder first;
    first.page(morvek_test::kCheckerPage, 0).uv({0, 0}, {63, 0}, {63, 63});
    first.flags(sky | rm::TEXTURED).color({0.9f, 0.3f, 0.2f});
    quad(first, -8, -8, 8, 8, 5000);
    first.flags(sky | rm::TRANSLUCENT).color({0.1f, 0.1f, 0.4f});
    quad(first, 0, 0, 8, 8, 6000);
    Geometry one{first.build(), {{{6, 12}, 2}}};
    morvek_test::VertexBuilder second;
    second.page(morvek_test::kCheckerPage, 0).uv({0, 0}, {63, 0}, {63, 63});
    second.flags(sky).color({0.2f, 0.3f, 0.9f});
    quad(second, -8, -8, 0, 8, 5000);
    second.flags(sky | rm::TEXTURED).color({0.2f, 0.8f, 0.3f});
    quad(second, -8, -8, 0, 0, 7000);
    second.flags(sky | rm::TRANSLUCENT).color({0.3f, 0.3f, 0.1f});
    quad(second, -8, 0.1f, 0.2f, 8, 3001);
    Geometry two{second.build(), {{{12, 18}, 2}}};
    morvek_test::VertexBuilder third;
    third.flags(sky | rm::ALPHA).opacity(0.5f).color({0.9f, 0.9f, 0.2f});
    quad(third, -0.2f, -0.6f, 0.2f, 0.6f, 4000);
    Geometry three{third.build(), {{{0, 6}, 5}}};
    Geometry all = one;
    all.append(two);
    all.append(three);

    const auto cases = switched_looks();
    const glm::mat4 camera = morvek_test::stage_camera(1.0f);
    LitFrame frame(adapter(), {kSize, kSize}, morvek_test::stage_vram());
    EffectMesh layer_one = frame.renderer.upload_effects(one);
    EffectMesh layer_two = frame.renderer.upload_effects(two);
    EffectMesh layer_three = frame.renderer.upload_effects(three);
    EffectMesh as_one = frame.renderer.upload_effects(all);
    for (const auto& [name, graphics] : cases) {
        SCOPED_TRACE(name);
        frame.renderer.configure(graphics);
        const Pixels layered = frame.draw(camera, {{}, {}, {&layer_one, &layer_two, &layer_three}});
        EXPECT_EQ(layered.bytes, frame.draw(camera, {{}, {}, {&as_one}}).bytes);
        // Where the second layer covers the first, the first adds nothing;
        // where it does not, the first shows.
        const Pixels without_one = frame.draw(camera, {{}, {}, {&layer_two, &layer_three}});
        for (const auto& [x, y] : {std::pair{8u, 8u}, std::pair{8u, 56u}, std::pair{24u, 40u}})
            EXPECT_EQ(layered.rgba(x, y), without_one.rgba(x, y)) << x << ", " << y;
        for (const auto& [x, y] : {std::pair{56u, 8u}, std::pair{56u, 56u}})
            EXPECT_NE(layered.rgba(x, y), without_one.rgba(x, y)) << x << ", " << y;
        if (std::string_view(name) == "defaults") layered.write_png("lit_frame_sky_layers");
    }
}

// A body (a mesh whose faces carry only the flags of the body's entry:
// textured, fogged, one-sided and double-sided, one face semi-transparent)
// is drawn by that entry; with one more face that has a weapon's metal and
// draws no pixel, the same faces take the general entry, and under each
// switch a body takes both give the same bytes.
TEST_F(GlLitFrame, ABodyComesOutAsTheFullPathDrawsIt) {
    const uint32_t fogged = rm::TEXTURED | rm::FOG | rm::BAKED_FOG;
    morvek_test::VertexBuilder b;
    b.page(morvek_test::kCheckerPage, 0).uv({0, 0}, {63, 0}, {63, 63}).color({0.9f, 0.6f, 0.4f});
    b.flags(fogged).quad({-20000, -20000, 5000}, {0, -20000, 5000}, {0, 0, 5000}, {-20000, 0, 5000});
    b.flags(fogged).quad({0, -20000, 5000}, {0, 0, 5000}, {20000, 0, 5000}, {20000, -20000, 5000});
    b.flags(rm::TEXTURED | rm::DOUBLE_SIDED)
        .quad({-20000, 0, 7000}, {-20000, 20000, 7000}, {0, 20000, 7000}, {0, 0, 7000});
    b.flags(rm::TEXTURED | rm::TRANSLUCENT | rm::DOUBLE_SIDED)
        .color({0.3f, 0.5f, 0.7f})
        .quad({0, 0, 6000}, {20000, 0, 6000}, {20000, 20000, 6000}, {0, 20000, 6000});
    const std::vector<rm::Vertex> body = b.build();
    std::vector<rm::Vertex> with_metal = body;
    const auto undrawn =
        morvek_test::VertexBuilder().flags(rm::TEXTURED | rm::WEAPON_METAL).triangle({0, 0, 0}, {0, 0, 0}, {0, 0, 0}).build();
    with_metal.insert(with_metal.end(), undrawn.begin(), undrawn.end());

    const auto cases = switched_looks();
    const glm::mat4 camera = morvek_test::stage_camera(1.0f);
    LitFrame frame(adapter(), {kSize, kSize}, morvek_test::stage_vram());
    Mesh plain = frame.renderer.upload(body);
    Mesh general = frame.renderer.upload(with_metal);
    ASSERT_FALSE(plain.batched || general.batched);
    ASSERT_EQ(plain.flags & ~morvek_pc::renderer::pipelines::kModelFlags, 0u);
    ASSERT_NE(general.flags & ~morvek_pc::renderer::pipelines::kModelFlags, 0u);
    for (const auto& [name, graphics] : cases) {
        SCOPED_TRACE(name);
        frame.renderer.configure(graphics);
        const Pixels drawn = frame.draw(camera, {{}, {&plain}, {}});
        EXPECT_EQ(drawn.bytes, frame.draw(camera, {{}, {&general}, {}}).bytes);
        EXPECT_NE(drawn.bytes, frame.draw(camera, {}).bytes) << "the body shows";
        if (std::string_view(name) == "defaults") drawn.write_png("lit_frame_body");
    }
}

// A fight's world effects (unlit quads in every blend over a lit body:
// stains opaque, in the four console modes (all texels blended but in one)
// and alpha-blended, and a soft fogged patch) are drawn by the effect set; with one more
// triangle in each draw that has a weapon's metal and draws no pixel, the
// same quads take the layered set, and under each switch both give the
// same bytes.
TEST_F(GlLitFrame, AFightsEffectsComeOutAsTheFullPathDrawsThem) {
    // Stains drawn from texture memory as it is carry no material.
    const uint32_t pool = rm::UNLIT | rm::TEXTURED | rm::DOUBLE_SIDED | rm::STAIN;
    struct Quad {
        uint32_t flags;
        uint8_t blend;
    };
    const Quad quads[] = {
        {pool, 0},
        {pool | rm::TRANSLUCENT | rm::BLEND_ALL, 1},
        {pool | rm::TRANSLUCENT, 2},
        {pool | rm::TRANSLUCENT | rm::BLEND_ALL, 3},
        {pool | rm::TRANSLUCENT | rm::BLEND_ALL, 4},
        {pool | rm::ALPHA, 5},
        {rm::UNLIT | rm::SOFT | rm::STAIN | rm::ALPHA | rm::FOG | rm::DOUBLE_SIDED, 5},
    };
    const auto effects = [&](bool metal) {
        morvek_pc::render_effects::Geometry g;
        for (size_t i = 0; i < std::size(quads); ++i) {
            const float x = -20000.0f + 10000.0f * float(i % 4), y = -20000.0f + 20000.0f * float(i / 4);
            morvek_test::VertexBuilder b;
            b.page(morvek_test::kCheckerPage, 0).uv({0, 0}, {63, 0}, {63, 63}).color({0.8f, 0.3f, 0.2f});
            b.opacity(0.7f).flags(quads[i].flags).quad({x, y, 4000}, {x + 12000, y, 4000},
                                                       {x + 12000, y + 20000, 4000}, {x, y + 20000, 4000});
            if (quads[i].flags & rm::SOFT) {
                b.uv({-1, -1}, {1, -1}, {1, 1}).color({0.2f, -0.1f, 0.6f});
                b.quad({x, y, 3500}, {x + 12000, y, 3500}, {x + 12000, y + 20000, 3500}, {x, y + 20000, 3500});
            }
            if (metal) b.flags(quads[i].flags | rm::WEAPON_METAL).triangle({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
            const auto start = uint32_t(g.vertices.size());
            const auto built = b.build();
            g.vertices.insert(g.vertices.end(), built.begin(), built.end());
            g.batches.push_back({{start, uint32_t(g.vertices.size())}, quads[i].blend});
        }
        return g;
    };
    morvek_test::VertexBuilder behind;
    behind.page(morvek_test::kCheckerPage, 0).uv({0, 0}, {63, 0}, {63, 63}).color({0.5f, 0.7f, 0.9f});
    behind.flags(rm::TEXTURED).quad({-20000, -20000, 6000}, {20000, -20000, 6000}, {20000, 20000, 6000},
                                    {-20000, 20000, 6000});

    const auto cases = switched_looks();
    const glm::mat4 camera = morvek_test::stage_camera(1.0f);
    LitFrame frame(adapter(), {kSize, kSize}, morvek_test::stage_vram());
    // Linear fog from before the effects to beyond the body.
    frame.renderer.fog_range = std::pair{2000.0f, 9000.0f};
    Mesh body = frame.renderer.upload(behind.build());
    EffectMesh plain = frame.renderer.upload_effects(effects(false));
    EffectMesh general = frame.renderer.upload_effects(effects(true));
    ASSERT_TRUE(plain.plain_solid);
    ASSERT_FALSE(general.plain_solid);
    ASSERT_EQ(plain.plain_spans, std::vector<bool>(std::size(quads), true));
    ASSERT_EQ(general.plain_spans, std::vector<bool>(std::size(quads), false));
    for (const auto& [name, graphics] : cases) {
        SCOPED_TRACE(name);
        frame.renderer.configure(graphics);
        const Pixels drawn = frame.draw(camera, {{}, {&body}, {}}, &plain);
        EXPECT_EQ(drawn.bytes, frame.draw(camera, {{}, {&body}, {}}, &general).bytes);
        EXPECT_NE(drawn.bytes, frame.draw(camera, {{}, {&body}, {}}).bytes) << "the effects show";
        if (std::string_view(name) == "defaults") drawn.write_png("lit_frame_fight_effects");
    }
}

}  // namespace
