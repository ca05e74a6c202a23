// The camera pass on Mesa: a synthetic second-game frame (the checkered
// stage with its far wall, an actor block, an indexed character panel, a
// sky-layer triangle and an effect quad) made into a scene drawing, updated
// and drawn through the game projection into a 320 × 240 target.
#include "pc/morvek2/native/render/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <glm/vec4.hpp>

#include "assets/morvek2/level.h"
#include "core/morvek2/world/assets.h"
#include "pc/debug/debug.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/morvek2/native/render/state.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/mesh/stage.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/math_tables.h"
#include "tests/support/model_files.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::render {
namespace {

namespace model = morvek_assets::model;
using morvek_core::math::Matrix;
using morvek_test::LitFrame;
using morvek_test::Pixels;
using render_mesh::Vertex;

class GlMorvek2SceneDrawing : public morvek_test::GlTest {};

constexpr renderer::Size kSize{320, 240};
constexpr float kAspect = 4.0f / 3.0f;
// The stage distance the fog is a percentage of: the far wall at 7,000
// lies well inside the fog that starts at 3,904.
constexpr int32_t kStageDistance = 8000;

// An untextured, unlit quad of one colour (console 255 full intensity)
// facing the camera at depth z, from (x0, y0) to (x1, y1), y down.
std::vector<Vertex> panel(float x0, float y0, float x1, float y1, float z, std::array<uint8_t, 3> colour,
                          uint32_t flags = 0) {
    model::Geometry g;
    g.vertices = {{int16_t(x0), int16_t(y0), int16_t(z)},
                  {int16_t(x1), int16_t(y0), int16_t(z)},
                  {int16_t(x0), int16_t(y1), int16_t(z)},
                  {int16_t(x1), int16_t(y1), int16_t(z)}};
    auto face = morvek_test::polygon_face(0b010, {0, 1, 2, 3});
    for (auto& corner : face.corners) corner.colour = colour;
    g.faces.push_back(face);
    std::vector<Vertex> out;
    render_mesh::append_geometry(out, std::vector<model::Geometry>{g}, Matrix::identity(), nullptr);
    for (auto& v : out) v.flags |= flags;
    return out;
}

render_effects::Geometry effect(std::vector<Vertex> vertices) {
    render_effects::Geometry g;
    g.batches = {{{0, uint32_t(vertices.size())}, 0}};
    g.vertices = std::move(vertices);
    return g;
}

// Where the parts of the frame stand (game units, y down, z ahead).
constexpr float kActorZ = 3500, kCharacterZ = 4000, kEffectZ = 2500, kSkyZ = 6000;

Geometry frame_geometry(size_t sky_layers = 1) {
    Geometry g;
    g.scenery = morvek_test::synthetic_stage();
    g.scenery_objects = panel(-1100, -200, -500, 600, kActorZ, {40, 200, 40});
    const std::vector<Vertex> character = panel(1000, -300, 1500, 400, kCharacterZ, {40, 60, 220});
    for (size_t t = 0; t + 3 <= character.size(); t += 3)
        g.mesh.extend_triangles({character[t], character[t + 1], character[t + 2]});
    // Flagged as the background builder flags a sky layer.
    for (size_t i = 0; i < sky_layers; ++i)
        g.background.push_back(effect(
            panel(-1900, -1300, -1300, -900, kSkyZ, {220, 40, 220}, render_mesh::SKY | render_mesh::UNLIT)));
    g.effects = effect(panel(-200, -700, 200, -400, kEffectZ, {240, 220, 30}));
    return g;
}

morvek_assets::morvek2::level::Level stage_level() {
    morvek_assets::morvek2::level::Level level;
    level.draw_distance = kStageDistance;
    return level;
}

// The pixel the game projection puts a world point on.
std::array<uint32_t, 2> pixel_of(float x, float y, float z) {
    const glm::vec4 c = game_projection(Matrix::identity(), kAspect) * glm::vec4(x, y, z, 1.0f);
    const float nx = c.x / c.w, ny = c.y / c.w;
    return {uint32_t((nx + 1.0f) * 0.5f * float(kSize.width)), uint32_t((1.0f - ny) * 0.5f * float(kSize.height))};
}

std::array<uint8_t, 4> at(const Pixels& pixels, float x, float y, float z) {
    const auto [px, py] = pixel_of(x, y, z);
    return pixels.rgba(px, py);
}

// The colour's largest channel is `channel`, clearly.
bool dominated_by(const std::array<uint8_t, 4>& c, std::initializer_list<int> channels) {
    int low = 255, high = 0;
    for (int i = 0; i < 3; ++i) {
        const bool wanted = std::find(channels.begin(), channels.end(), i) != channels.end();
        if (wanted)
            low = std::min(low, int(c[i]));
        else
            high = std::max(high, int(c[i]));
    }
    return low > high + 40;
}

int distance(const std::array<uint8_t, 4>& a, const std::array<float, 3>& b) {
    int d = 0;
    for (int i = 0; i < 3; ++i) d += std::abs(int(a[i]) - int(std::lround(b[i] * 255.0f)));
    return d;
}

struct Scene {
    LitFrame frame;
    morvek_assets::morvek2::level::Level level = stage_level();
    SceneDrawing scene;

    Scene(const gpu::Adapter& adapter, const settings::Graphics& graphics, size_t sky_layers = 1)
        : frame(adapter, kSize, morvek_test::stage_vram()) {
        frame.renderer.configure(graphics);
        Geometry g = frame_geometry(sky_layers);
        scene = SceneDrawing::create(g, frame.renderer, level);
    }
    Pixels draw() {
        const auto drawn = scene.draw_camera(game_projection(Matrix::identity(), kAspect), frame.view, frame.renderer);
        EXPECT_TRUE(drawn.ok()) << drawn.error();
        return morvek_test::read_texture(frame.renderer.device, frame.capture);
    }
};

settings::Graphics plain() {
    settings::Graphics g;
    g.lighting.shadows = false;
    return g;
}

settings::Graphics fogged(uint16_t tint) {
    settings::Graphics g = plain();
    g.post.enabled = true;
    g.post.fog_tint = tint;
    g.post.haze = 0;
    return g;
}

TEST_F(GlMorvek2SceneDrawing, TheFrameShowsEachPartWhereTheProjectionPutsIt) {
    Scene s(adapter(), plain());
    EXPECT_EQ(s.scene.fog_base, kStageDistance);
    EXPECT_FALSE(s.scene.environment);
    EXPECT_FALSE(s.scene.clock.last_tick);
    EXPECT_EQ(s.scene.effect_meshes.size(), 1u);
    const Pixels pixels = s.draw();
    pixels.write_png("morvek2_scene_drawing");
    // The actor block green, the indexed character blue, the sky layer
    // magenta, the effect quad yellow.
    EXPECT_TRUE(dominated_by(at(pixels, -800, 200, kActorZ), {1}));
    EXPECT_TRUE(dominated_by(at(pixels, 1250, 50, kCharacterZ), {2}));
    EXPECT_TRUE(dominated_by(at(pixels, 0, -550, kEffectZ), {0, 1}));
    // The sky layer is the background, whatever its depth: its corner past
    // the wall's edge shows, the rest lies behind the wall drawn over it.
    EXPECT_TRUE(dominated_by(at(pixels, -1800, -1250, kSkyZ), {0, 2}));
    Scene skyless(adapter(), plain(), 0);
    EXPECT_EQ(at(pixels, -1500, -1000, kSkyZ), at(skyless.draw(), -1500, -1000, kSkyZ));
    // The stage's red block and its floor and wall are drawn, not cleared.
    EXPECT_TRUE(dominated_by(at(pixels, 600, 350, 3000), {0}));
    const auto wall = at(pixels, 0, -1000, 7000);
    EXPECT_GT(int(wall[0]) + wall[1] + wall[2], 60);
    // Far off the stage, left of the wall top, nothing is drawn.
    const auto [cx, cy] = pixel_of(0, -1000, 7000);
    EXPECT_NE(pixels.rgba(cx, cy), pixels.rgba(2, 2));
}

TEST_F(GlMorvek2SceneDrawing, FogPullsTheFarWallTowardTheFogColourAndIsSetForOneDrawOnly) {
    Scene clear(adapter(), fogged(0));
    Scene foggy(adapter(), fogged(3));
    const std::pair<float, float> before{1.0f, 2.0f};
    clear.frame.renderer.fog_range = before;
    foggy.frame.renderer.fog_range = before;
    const Pixels seen = clear.draw();
    const Pixels fogged_frame = foggy.draw();
    fogged_frame.write_png("morvek2_scene_drawing_fog");
    EXPECT_EQ(clear.frame.renderer.fog_range, before);
    EXPECT_EQ(foggy.frame.renderer.fog_range, before);
    const std::array<float, 3> fog_colour{0.02f, 0.025f, 0.03f};  // tint 3, grey mist
    for (const float x : {-1500.0f, 0.0f, 1500.0f}) {
        SCOPED_TRACE(x);
        const auto a = at(seen, x, -800, 7000);
        const auto b = at(fogged_frame, x, -800, 7000);
        EXPECT_LT(distance(b, fog_colour) + 30, distance(a, fog_colour));
    }
    // The near block at 3,000 is before the fog starts.
    EXPECT_LE(distance(at(seen, 600, 350, 3000), {0, 0, 0}) - distance(at(fogged_frame, 600, 350, 3000), {0, 0, 0}),
              12);
}

TEST_F(GlMorvek2SceneDrawing, UpdatesKeepTheNumberOfSkyMeshesOfTheFirstFrame) {
    Scene s(adapter(), plain(), 2);
    ASSERT_EQ(s.scene.effect_meshes.size(), 2u);
    // Three layers: the two meshes take the first two.
    Geometry more = frame_geometry(0);
    more.background = {effect(panel(0, 0, 100, 100, kSkyZ, {1, 2, 3})),
                       effect(panel(0, 0, 100, 100, kSkyZ, {1, 2, 3})),
                       effect(panel(0, 0, 100, 100, kSkyZ, {1, 2, 3}))};
    more.background[0].vertices.resize(3);
    more.background[0].batches = {{{0, 3}, 0}};
    s.scene.update(more, s.frame.renderer);
    ASSERT_EQ(s.scene.effect_meshes.size(), 2u);
    EXPECT_EQ(s.scene.effect_meshes[0].mesh.count, 3u);
    EXPECT_EQ(s.scene.effect_meshes[1].mesh.count, 6u);
    // One layer: the second mesh keeps what it had.
    Geometry fewer = frame_geometry(0);
    fewer.background = {effect({})};
    s.scene.update_dynamic(fewer, s.frame.renderer);
    EXPECT_EQ(s.scene.effect_meshes[0].mesh.count, 0u);
    EXPECT_EQ(s.scene.effect_meshes[1].mesh.count, 6u);
}

TEST_F(GlMorvek2SceneDrawing, UpdatesRefillEveryMeshAndHandTheEffectBufferBack) {
    Scene s(adapter(), plain());
    EXPECT_TRUE(s.scene.recycled_buffer.empty());
    Geometry next = frame_geometry();
    next.scenery.resize(6);
    next.scenery_objects.resize(3);
    next.effects.vertices.resize(3);
    next.effects.batches = {{{0, 3}, 0}};
    s.scene.update(next, s.frame.renderer);
    EXPECT_EQ(s.scene.stage_mesh.count, 6u);
    EXPECT_EQ(s.scene.actor_mesh.count, 3u);
    EXPECT_EQ(s.scene.character_mesh.count, 6u);
    EXPECT_EQ(s.scene.characters.vertices.size(), 6u);
    EXPECT_EQ(s.scene.effects_mesh.mesh.count, 3u);
    // The returned list, empty with its storage, waits for the builder.
    EXPECT_TRUE(s.scene.recycled_buffer.empty());
    EXPECT_GE(s.scene.recycled_buffer.capacity(), 3u);
    const Vertex* kept = s.scene.recycled_buffer.data();
    // A buffer not taken stays; the next one returned is let go.
    Geometry again = frame_geometry();
    s.scene.update_dynamic(again, s.frame.renderer);
    EXPECT_EQ(s.scene.recycled_buffer.data(), kept);
    EXPECT_EQ(s.scene.stage_mesh.count, 6u);  // the dynamic update leaves the stage
}

TEST_F(GlMorvek2SceneDrawing, OnOpenGlTheCharacterMeshIsNeverPosedOnTheGpu) {
    LitFrame frame(adapter(), kSize, morvek_test::stage_vram());
    ASSERT_EQ(frame.renderer.device.info().backend, gpu::Backend::Gl);
    Geometry g = frame_geometry();
    g.mesh.pose = visuals::posing::Frame::create(1 << 20, 64);
    const SceneDrawing scene = SceneDrawing::create(g, frame.renderer, stage_level());
    EXPECT_FALSE(scene.characters.pose);
    EXPECT_EQ(scene.characters.vertices.size(), 6u);
}

// Inputs of a frame without an environment: nothing of the stage is read.
environment::Inputs bare_inputs(uint64_t tick) {
    environment::Inputs inputs;
    inputs.tick = tick;
    inputs.view_projection = game_projection(Matrix::identity(), kAspect);
    return inputs;
}

TEST_F(GlMorvek2SceneDrawing, TheSkyClockFollowsTheFrameCounterAtMostFourMinutesAStep) {
    settings::Graphics g = plain();
    g.sky.enabled = true;
    g.sky.time = 600;
    g.sky.speed = 200;
    Scene s(adapter(), g);
    renderer::Renderer& r = s.frame.renderer;
    Geometry frame = frame_geometry();
    ASSERT_TRUE(s.scene.prepare_environment(frame, bare_inputs(10), r).ok());
    EXPECT_FALSE(s.scene.environment);
    EXPECT_EQ(s.scene.clock.minutes, 600.0);
    ASSERT_TRUE(r.daylight);
    EXPECT_EQ(*r.daylight, visuals::sky::Daylight::at(600.0, g.sky));
    ASSERT_TRUE(s.scene.prepare_environment(frame, bare_inputs(12), r).ok());
    EXPECT_EQ(s.scene.clock.minutes, 608.0);
    EXPECT_EQ(s.scene.clock.previous, 604.0);
    // The same counter again changes nothing.
    ASSERT_TRUE(s.scene.prepare_environment(frame, bare_inputs(12), r).ok());
    EXPECT_EQ(s.scene.clock.minutes, 608.0);
    // A clock near midnight wraps into the next day.
    s.scene.clock.minutes = 1439.5;
    ASSERT_TRUE(s.scene.prepare_environment(frame, bare_inputs(13), r).ok());
    EXPECT_DOUBLE_EQ(s.scene.clock.minutes, 3.5);
    EXPECT_EQ(*r.daylight, visuals::sky::Daylight::at(3.5, g.sky));
    // Going back restarts it at the setting's time.
    ASSERT_TRUE(s.scene.prepare_environment(frame, bare_inputs(5), r).ok());
    EXPECT_EQ(s.scene.clock.minutes, 600.0);
    // The sky turned off stops it and takes the daylight away.
    r.graphics.sky.enabled = false;
    ASSERT_TRUE(s.scene.prepare_environment(frame, bare_inputs(6), r).ok());
    EXPECT_FALSE(s.scene.clock.last_tick);
    EXPECT_EQ(s.scene.clock.minutes, 0.0);
    EXPECT_FALSE(r.daylight);
}

TEST_F(GlMorvek2SceneDrawing, WithoutAnEnvironmentEveryFrameClearsTheDecalsAndTheTransients) {
    Scene s(adapter(), plain());
    renderer::Renderer& r = s.frame.renderer;
    Geometry frame = frame_geometry();
    const size_t effects = frame.effects.vertices.size();
    for (uint64_t tick : {1, 2}) {
        r.decals.push_back({});
        s.scene.lighting.transients.push_back({"Flash", {}});
        ASSERT_TRUE(s.scene.prepare_environment(frame, bare_inputs(tick), r).ok());
        EXPECT_TRUE(r.decals.empty());
        EXPECT_TRUE(s.scene.lighting.transients.empty());
        EXPECT_FALSE(s.scene.environment);
        EXPECT_EQ(frame.effects.vertices.size(), effects);
    }
    EXPECT_TRUE(s.scene.casters().empty());
}

TEST_F(GlMorvek2SceneDrawing, TheEnvironmentComesWithTheFirstFrameThatNeedsItAndStays) {
    Scene s(adapter(), plain());
    renderer::Renderer& r = s.frame.renderer;
    const std::vector<render_effects::QuadTexture> textures(environment::kEffectTextures);
    const visuals::models::Meshes meshes;
    environment::Inputs inputs = bare_inputs(1);
    inputs.level = &s.level;
    inputs.meshes = &meshes;
    inputs.math = &morvek_test::synthetic_math();
    inputs.effect_textures = textures;
    Geometry frame = frame_geometry();
    ASSERT_TRUE(s.scene.prepare_environment(frame, inputs, r).ok());
    EXPECT_FALSE(s.scene.environment);
    settings::Graphics sparks = plain();
    sparks.effects.sparks = true;
    r.configure(sparks);
    ASSERT_TRUE(s.scene.prepare_environment(frame, inputs, r).ok());
    ASSERT_TRUE(s.scene.environment);
    EXPECT_EQ(s.scene.casters(), (std::vector<renderer::Mesh*>{&s.scene.environment->stage_mesh, &s.scene.actor_mesh,
                                                               &s.scene.character_mesh}));
    // The settings no longer need it: it stays.
    r.configure(plain());
    inputs.tick = 2;
    ASSERT_TRUE(s.scene.prepare_environment(frame, inputs, r).ok());
    EXPECT_TRUE(s.scene.environment);
}

TEST_F(GlMorvek2SceneDrawing, ARestoredStateBringsItsClockAndItsEnvironmentOrNone) {
    settings::Graphics g = plain();
    g.sky.enabled = true;
    g.sky.time = 600;
    g.sky.speed = 60;
    Scene s(adapter(), g);
    renderer::Renderer& r = s.frame.renderer;
    const std::vector<render_effects::QuadTexture> textures(environment::kEffectTextures);
    const Models models;
    const morvek_core::morvek2::world::assets::Assets assets;
    Geometry frame = frame_geometry();
    ASSERT_TRUE(s.scene.prepare_environment(frame, bare_inputs(100), r).ok());
    ASSERT_TRUE(s.scene.prepare_environment(frame, bare_inputs(130), r).ok());
    EXPECT_EQ(s.scene.clock.minutes, 660.0);
    const state::SceneState saved = s.scene.capture_state();
    EXPECT_FALSE(saved.environment);
    EXPECT_EQ(saved.clock, s.scene.clock);
    // Later frames, an environment, lights of the moment: the restore puts
    // the saved clock back, drops the environment and starts the lighting
    // afresh.
    ASSERT_TRUE(s.scene.prepare_environment(frame, bare_inputs(400), r).ok());
    ASSERT_TRUE(s.scene.ensure_environment(s.level, models, assets, r, textures).ok());
    s.scene.lighting.transients.push_back({"Flash", {}});
    s.scene.lighting.focus = std::array<float, 3>{1, 2, 3};
    s.scene.lighting.movable = std::array<float, 3>{1, 2, 3};
    ASSERT_TRUE(s.scene.restore_state(saved, s.level, models, assets, r, textures).ok());
    EXPECT_FALSE(s.scene.environment);
    EXPECT_EQ(s.scene.clock, saved.clock);
    EXPECT_TRUE(s.scene.lighting.transients.empty());
    EXPECT_FALSE(s.scene.lighting.focus);
    EXPECT_FALSE(s.scene.lighting.movable);
    // The clock continues from the saved minutes: two minutes a second.
    ASSERT_TRUE(s.scene.prepare_environment(frame, bare_inputs(145), r).ok());
    EXPECT_EQ(s.scene.clock.minutes, 690.0);
    // A state with an environment makes one.
    state::SceneState with = saved;
    with.environment = environment::state::State{};
    ASSERT_TRUE(s.scene.restore_state(with, s.level, models, assets, r, textures).ok());
    EXPECT_TRUE(s.scene.environment);
    EXPECT_EQ(s.scene.capture_state(), with);
}

TEST_F(GlMorvek2SceneDrawing, TheLampsComeFromTheGeometryAndTheMovableLightFromTheTools) {
    Scene s(adapter(), plain());
    renderer::Renderer& r = s.frame.renderer;
    Geometry frame = frame_geometry();
    frame.lights = {{"Lamp", {}}, {"Lamp", {}}};
    s.scene.lighting.movable = std::array<float, 3>{1, 2, 3};
    const glm::mat4 clip = game_projection(Matrix::identity(), kAspect);
    EXPECT_TRUE(s.scene.inspect_lights(nullptr, clip, r, frame).empty());
    EXPECT_EQ(s.scene.lighting.lamps.size(), 2u);
    EXPECT_FALSE(s.scene.lighting.movable);
    debug::Debug tools;
    s.scene.inspect_lights(&tools, clip, r, frame);
    EXPECT_FALSE(s.scene.lighting.movable);
    tools.light = std::array<float, 3>{100, -200, 300};
    s.scene.inspect_lights(&tools, clip, r, frame);
    EXPECT_EQ(s.scene.lighting.movable, tools.light);
    // Attached to the camera it stands at the eye, 50 units ahead.
    tools.light_follow = true;
    s.scene.inspect_lights(&tools, clip, r, frame);
    ASSERT_TRUE(s.scene.lighting.movable);
    EXPECT_NEAR((*s.scene.lighting.movable)[2], 50.0f, 0.05f);
}

TEST_F(GlMorvek2SceneDrawing, TheDrawnCastStandsWhereTheGameCameraPutsIt) {
    const morvek_test::DrawnCast cast = morvek_test::drawn_cast();
    morvek_test::CastMeshes meshes = morvek_test::cast_meshes(cast.assets);
    Models models;
    models.actors = meshes.actors;
    models.weapons = meshes.weapons;
    models.items = meshes.items;
    models.weapon_names = cast.weapon_names;
    LitFrame frame(adapter(), kSize, morvek_test::stage_vram());
    frame.renderer.configure(plain());
    auto built = models.geometry(cast.world, cast.assets, cast.frame, frame.renderer.graphics, {});
    ASSERT_TRUE(built.ok()) << built.error();
    SceneDrawing scene = SceneDrawing::create(built.value(), frame.renderer, cast.assets.level);
    ASSERT_TRUE(scene.draw(cast.world.camera.view, frame.view, frame.renderer).ok());
    const Pixels pixels = morvek_test::read_texture(frame.renderer.device, frame.capture);
    pixels.write_png("morvek2_scene_drawing_cast");
    const glm::mat4 clip = game_projection(cast.world.camera.view, kAspect);
    const auto pixel = [&](std::array<int32_t, 3> p, float rise) {
        const glm::vec4 c = clip * glm::vec4(float(p[0]), float(p[1]) - rise, float(p[2]), 1.0f);
        return pixels.rgba(uint32_t((c.x / c.w + 1.0f) * 0.5f * float(kSize.width)),
                           uint32_t((1.0f - c.y / c.w) * 0.5f * float(kSize.height)));
    };
    // Both standing actors are drawn over the cleared background, the
    // guard's red brighter than the player's.
    const auto background = pixels.rgba(2, 2);
    const auto player = pixel(morvek_test::kCastPlayerAt, 2 * morvek_test::kCastPartRise);
    const auto guard = pixel(morvek_test::kCastGuardAt, 2 * morvek_test::kCastPartRise);
    EXPECT_NE(player, background);
    EXPECT_NE(guard, background);
    EXPECT_GT(int(guard[0]), int(player[0]));
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::render
