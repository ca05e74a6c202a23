// A native second-game session drawn through the shared renderer on Mesa:
// the gameplay drawing's creation, its frames and what they leave behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/morvek2/input.h"
#include "pc/morvek2/native/render/drawing.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/scene.h"
#include "pc/morvek2/native/session.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/settings/presets.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/pack_folder.h"
#include "tests/support/test_paths.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
using morvek_pc::morvek2::native::Session;
using morvek_core::math::Matrix;
using morvek_pc::settings::Graphics;

class GlMorvek2Drawing : public morvek_test::GlTest {};

Session area_session() {
    auto session = Session::load(morvek_test::SessionDisc::shared().input(), morvek_test::kSessionSequences[0], 7);
    EXPECT_TRUE(session.ok()) << session.error();
    return std::move(session).value();
}

// Nothing that draws through the visual environment: no weather, water,
// contact effects, blood on the ground or shadows.
Graphics graphics_without_environment() {
    Graphics graphics;
    graphics.weather.mode = morvek_pc::settings::weather::WeatherMode::Original;
    graphics.weather.footprints = false;
    graphics.water.enabled = false;
    graphics.effects.sparks = graphics.effects.splashes = graphics.effects.scatter = graphics.effects.leaves = false;
    graphics.blood.amount = 0;
    graphics.lighting.shadows = false;
    return graphics;
}

TEST_F(GlMorvek2Drawing, CreatesTheEnvironmentOnlyWhenNeededOrAskedFor) {
    Session session = area_session();
    morvek_test::LitFrame frame(adapter(), {320, 240}, *session.assets.level.vram);
    const Graphics graphics = graphics_without_environment();
    ASSERT_FALSE(render::SceneDrawing::needs_environment(graphics));
    auto drawing = render::Drawing::create(session, frame.renderer, graphics);
    ASSERT_TRUE(drawing.ok()) << drawing.error();
    EXPECT_FALSE(drawing->scene.environment.has_value());
    // No first-game stage: no cast to draw it with.
    EXPECT_FALSE(drawing->cinematic_cast.has_value());
    // The creation ran one tick.
    EXPECT_EQ(drawing->motion.last_tick, session.world.tick);

    // The navigation tools need the surfaces whatever the settings.
    const auto surfaces = drawing->navigation_surfaces(session, frame.renderer);
    ASSERT_TRUE(surfaces.ok()) << surfaces.error();
    EXPECT_TRUE(drawing->scene.environment.has_value());
    EXPECT_EQ(*surfaces, &drawing->scene.environment->surfaces);

    // Settings that need one create it with the drawing.
    Graphics rainy = graphics;
    rainy.weather.mode = morvek_pc::settings::weather::WeatherMode::Rain;
    auto wet = render::Drawing::create(session, frame.renderer, rainy);
    ASSERT_TRUE(wet.ok()) << wet.error();
    EXPECT_TRUE(wet->scene.environment.has_value());
}

TEST_F(GlMorvek2Drawing, FrameWithoutInterpolationIsTheWorldsCamera) {
    Session session = area_session();
    ASSERT_TRUE(session.interpolate(true).ok());
    ASSERT_TRUE(session.step(0).ok());
    morvek_test::LitFrame frame(adapter(), {320, 240}, *session.assets.level.vram);
    Graphics graphics = graphics_without_environment();
    graphics.interpolation = false;
    frame.renderer.configure(graphics);
    auto drawing = render::Drawing::create(session, frame.renderer, graphics);
    ASSERT_TRUE(drawing.ok()) << drawing.error();
    drawing->blend = 0.25f;
    ASSERT_TRUE(session.step(0).ok());
    const auto updated = drawing->update(session, frame.renderer, nullptr);
    ASSERT_TRUE(updated.ok()) << updated.error();
    EXPECT_EQ(drawing->view, session.world.camera.view);
    EXPECT_FLOAT_EQ(frame.renderer.clock, float(double(session.world.tick) / 30.0));
    EXPECT_TRUE(drawing->draw(frame.view, frame.renderer).ok());
}

// The retail look without the artwork pack, through a 640 × 480 target.
Graphics retail_drawing_graphics() {
    Graphics graphics = morvek_pc::settings::presets::preset(0);
    graphics.asset_pack = false;
    return graphics;
}

struct SessionFrame {
    morvek_test::Pixels pixels;
    Matrix view;
};

// One frame of `session` drawn by a new drawing.
SessionFrame draw_session_once(const morvek_pc::gpu::Adapter& adapter, Session& session) {
    morvek_test::LitFrame frame(adapter, {640, 480}, *session.assets.level.vram);
    const Graphics graphics = retail_drawing_graphics();
    frame.renderer.configure(graphics);
    auto drawing = render::Drawing::create(session, frame.renderer, graphics);
    EXPECT_TRUE(drawing.ok()) << drawing.error();
    if (!drawing.ok()) return {};
    const auto updated = drawing->update(session, frame.renderer, nullptr);
    EXPECT_TRUE(updated.ok()) << updated.error();
    const auto drawn = drawing->draw(frame.view, frame.renderer);
    EXPECT_TRUE(drawn.ok()) << drawn.error();
    return {morvek_test::read_texture(frame.renderer.device, frame.capture), drawing->view};
}

std::array<uint8_t, 4> pixel_at(const SessionFrame& frame, std::array<float, 3> point) {
    const auto [x, y] = morvek_test::drawn_pixel(frame.view, point, frame.pixels.width, frame.pixels.height);
    return frame.pixels.rgba(uint32_t(x), uint32_t(y));
}

TEST_F(GlMorvek2Drawing, DrawsTheSessionsFloorAndCast) {
    Session session = morvek_test::drawn_session();
    const SessionFrame frame = draw_session_once(adapter(), session);
    ASSERT_EQ(frame.pixels.width, 640u);
    frame.pixels.write_png("morvek2_drawing_session");

    // The floor, away from the actors, in the stage ramp's green.
    const auto floor = pixel_at(frame, {-2500, 0, 4000});
    EXPECT_GT(floor[1], floor[0] + 40) << int(floor[0]) << " " << int(floor[1]) << " " << int(floor[2]);

    // The player and the guard stand where their projections say: the
    // same pixels without them are the floor's.
    Session hidden = morvek_test::drawn_session();
    for (const size_t slot : {morvek_test::kCastPlayer, morvek_test::kCastGuard})
        hidden.world.agents[slot].actor.flags |= 0x08;
    const SessionFrame empty = draw_session_once(adapter(), hidden);
    for (const auto& at_root : {morvek_test::kCastPlayerAt, morvek_test::kCastGuardAt}) {
        const std::array<float, 3> body{float(at_root[0]), float(at_root[1] - 300), float(at_root[2])};
        EXPECT_NE(pixel_at(frame, body), pixel_at(empty, body)) << at_root[0];
    }

    // The same session drawn again gives the same picture.
    Session again = morvek_test::drawn_session();
    EXPECT_EQ(draw_session_once(adapter(), again).pixels.bytes, frame.pixels.bytes);
}

// A drawing of `session` on `frame`'s renderer, configured with `graphics`.
morvek_assets::Result<render::Drawing> drawing_on(morvek_test::LitFrame& frame, Session& session,
                                                  const Graphics& graphics) {
    frame.renderer.configure(graphics);
    return render::Drawing::create(session, frame.renderer, graphics);
}

// With fog on there is no far terrain: the stage mesh is rebuilt from
// every frame's geometry. With it off the far terrain's mesh stays while
// the camera does, whatever the frame's geometry holds.
TEST_F(GlMorvek2Drawing, WithFogOnTheStageIsRebuiltEveryFrame) {
    for (const bool fog : {false, true}) {
        SCOPED_TRACE(fog);
        Session session = morvek_test::drawn_session();
        morvek_test::LitFrame frame(adapter(), {320, 240}, *session.assets.level.vram);
        Graphics graphics = graphics_without_environment();
        graphics.fog = fog;
        auto drawing = drawing_on(frame, session, graphics);
        ASSERT_TRUE(drawing.ok()) << drawing.error();
        ASSERT_TRUE(drawing->update(session, frame.renderer, nullptr).ok());
        const uint32_t floor = drawing->scene.stage_mesh.count;
        EXPECT_GT(floor, 0u);
        EXPECT_EQ(drawing->terrain.key.has_value(), !fog);
        // The floor taken out of the stage: only a rebuilt mesh loses it.
        session.assets.level.scenery = std::vector<morvek_assets::model::Part>{};
        ASSERT_TRUE(drawing->update(session, frame.renderer, nullptr).ok());
        EXPECT_EQ(drawing->scene.stage_mesh.count, fog ? 0u : floor);
        EXPECT_EQ(drawing->terrain.key.has_value(), !fog);
    }
}

// The mean x of the guard's grey pixels along row `y`.
float grey_centre(const morvek_test::Pixels& pixels, uint32_t y) {
    float sum = 0;
    int count = 0;
    for (uint32_t x = 0; x < pixels.width; ++x) {
        const auto c = pixels.rgba(x, y);
        if (c[0] > 120 && std::abs(int(c[0]) - int(c[1])) < 30 && std::abs(int(c[1]) - int(c[2])) < 30) {
            sum += float(x);
            ++count;
        }
    }
    return count == 0 ? -1.0f : sum / float(count);
}

// Between two updates in which the guard stepped to the right, a frame at
// blend 0.5 draws it halfway: its silhouette's centre midway between its
// projections at either update.
TEST_F(GlMorvek2Drawing, AFrameHalfwayBetweenUpdatesDrawsTheGuardHalfway) {
    constexpr int32_t kStep = 800;
    Session session = morvek_test::drawn_session();
    auto& world = session.world;
    world.agents[morvek_test::kCastCorpse].actor.flags |= 0x08;  // the guard is the one grey body
    ASSERT_TRUE(session.interpolate(true).ok());
    // The next update: the guard's root a step along x.
    const size_t root = world.instances[morvek_test::kCastGuard].rig.root;
    Matrix moved = world.scene.models[root].local;
    moved.translation[0] += kStep;
    world.scene.models[root].set_local(moved);
    world.agents[morvek_test::kCastGuard].actor.position.x += kStep;
    ++world.tick;
    world.scene.finish_tick();
    auto snapshot = session.snapshot();
    ASSERT_TRUE(snapshot.ok()) << snapshot.error();
    session.interpolation->record(std::move(snapshot).value());

    morvek_test::LitFrame frame(adapter(), {640, 480}, *session.assets.level.vram);
    Graphics graphics = retail_drawing_graphics();
    graphics.interpolation = true;
    auto drawing = drawing_on(frame, session, graphics);
    ASSERT_TRUE(drawing.ok()) << drawing.error();
    const auto draw = [&](float blend) {
        drawing->blend = blend;
        const auto updated = drawing->update(session, frame.renderer, nullptr);
        EXPECT_TRUE(updated.ok()) << updated.error();
        EXPECT_TRUE(drawing->draw(frame.view, frame.renderer).ok());
        return morvek_test::read_texture(frame.renderer.device, frame.capture);
    };
    const morvek_test::Pixels halfway = draw(0.5f);
    halfway.write_png("morvek2_drawing_halfway");
    const auto& guard = morvek_test::kCastGuardAt;
    const auto before = morvek_test::drawn_pixel(world.camera.view, {float(guard[0]), -450, float(guard[2])}, 640, 480);
    const auto after =
        morvek_test::drawn_pixel(world.camera.view, {float(guard[0] + kStep), -450, float(guard[2])}, 640, 480);
    const uint32_t row = uint32_t(before[1]);
    EXPECT_NEAR(grey_centre(halfway, row), (before[0] + after[0]) / 2.0f, 4.0f);
    // The ends of the blend stand at the two updates.
    EXPECT_NEAR(grey_centre(draw(0.0f), row), before[0], 4.0f);
    EXPECT_NEAR(grey_centre(draw(1.0f), row), after[0], 4.0f);
}

// The drawn session in motion stepped 30 updates with a scripted pad (up
// for the first 20), then drawn by a new drawing from the drawn view (its
// world has no camera tables to follow the player by); each actor's root
// is checked against the same frame without the actors.
struct RunFrame {
    morvek_test::Pixels pixels;
    Matrix view;
    std::vector<std::array<float, 3>> roots;  // of the actors drawn
};

RunFrame run_and_draw(const morvek_pc::gpu::Adapter& adapter, bool hide_actors) {
    Session session = morvek_test::moving_drawn_session();
    const Matrix drawn_view = session.world.camera.view;
    for (uint16_t update = 0; update < 30; ++update) {
        const auto stepped = session.step(update < 20 ? morvek_core::morvek2::input::kUp : 0);
        EXPECT_TRUE(stepped.ok()) << update << ": " << stepped.error();
        if (!stepped.ok()) return {};
    }
    EXPECT_EQ(session.world.tick, 30u + morvek_test::moving_drawn_session().world.tick);
    session.world.camera.view = drawn_view;
    RunFrame out;
    for (auto& agent : session.world.agents) {
        if (agent.actor.flags & 0x08) continue;
        const auto& p = agent.actor.position;
        out.roots.push_back({float(p.x), float(p.y - 300), float(p.z)});
        if (hide_actors) agent.actor.flags |= 0x08;
    }
    morvek_test::LitFrame frame(adapter, {640, 480}, *session.assets.level.vram);
    const Graphics graphics = retail_drawing_graphics();
    auto drawing = drawing_on(frame, session, graphics);
    EXPECT_TRUE(drawing.ok()) << drawing.error();
    if (!drawing.ok()) return {};
    EXPECT_TRUE(drawing->update(session, frame.renderer, nullptr).ok());
    EXPECT_TRUE(drawing->draw(frame.view, frame.renderer).ok());
    out.pixels = morvek_test::read_texture(frame.renderer.device, frame.capture);
    out.view = drawing->view;
    return out;
}

TEST_F(GlMorvek2Drawing, ASessionRunThirtyUpdatesIsDrawnWhereItsActorsStand) {
    const RunFrame frame = run_and_draw(adapter(), false);
    ASSERT_EQ(frame.pixels.width, 640u);
    frame.pixels.write_png("morvek2_drawing_run");
    const RunFrame empty = run_and_draw(adapter(), true);
    ASSERT_EQ(empty.pixels.width, 640u);
    EXPECT_EQ(empty.view, frame.view);
    ASSERT_EQ(frame.roots.size(), 3u);  // the player, the guard and the corpse
    for (const auto& root : frame.roots) {
        const auto [x, y] = morvek_test::drawn_pixel(frame.view, root, 640, 480);
        ASSERT_TRUE(x >= 0 && x < 640 && y >= 0 && y < 480) << root[0] << " " << root[2];
        EXPECT_NE(frame.pixels.rgba(uint32_t(x), uint32_t(y)), empty.pixels.rgba(uint32_t(x), uint32_t(y)))
            << root[0] << " " << root[2];
    }
    // The same run gives the same picture.
    EXPECT_EQ(run_and_draw(adapter(), false).pixels.bytes, frame.pixels.bytes);
}

// A body of the model folder drawn in the player's place, its parts the
// folder's boxes.
TEST_F(GlMorvek2Drawing, ACustomBodyOfTheModelFolderIsThePlayers) {
    Session session = morvek_test::drawn_session();
    const morvek_test::TempDir dir;
    session.player_model.custom = morvek_pc::morvek2::native::models::Custom{
        .name = "body", .pack = morvek_pc::visuals::pack::Pack::bodies(morvek_test::chain_body(dir.path() / "bodies")).value()};
    morvek_test::LitFrame frame(adapter(), {320, 240}, *session.assets.level.vram);
    const auto drawing = render::Drawing::create(session, frame.renderer, retail_drawing_graphics());
    ASSERT_TRUE(drawing.ok()) << drawing.error();
    ASSERT_TRUE(drawing->models.player);
    const auto& body = drawing->models.player->appearance;
    ASSERT_EQ(body.parts.size(), 15u);
    EXPECT_EQ(body.meshes.replaced, 15u);
    EXPECT_EQ(body.parents[3], std::optional<size_t>(2));
}

// A custom player body is fitted to the rig the player's definition names;
// a rig the assets lack is said so, not assumed.
TEST_F(GlMorvek2Drawing, PlayerBodyNeedsThePlayersRig) {
    Session session = morvek_test::drawn_session();
    session.player_model.custom = morvek_pc::morvek2::native::models::Custom{.name = "body", .pack = nullptr};
    session.assets.rigs.erase("cast_player");
    morvek_test::LitFrame frame(adapter(), {320, 240}, *session.assets.level.vram);
    const auto drawing = render::Drawing::create(session, frame.renderer, retail_drawing_graphics());
    ASSERT_FALSE(drawing.ok());
    EXPECT_EQ(drawing.error(), "Missing native player rig");
}

// The kit's stage hosted by a session, through a cinematic and out of it.
TEST_F(GlMorvek2Drawing, HostedStageSwapsToTheFirstGameForItsCinematicAndBack) {
    Session session = morvek_test::hosted_stage_session();
    ASSERT_TRUE(session.director.has_value());
    morvek_test::LitFrame frame(adapter(), {320, 240}, *session.assets.level.vram);
    const Graphics graphics = retail_drawing_graphics();
    frame.renderer.configure(graphics);
    auto drawing = render::Drawing::create(session, frame.renderer, graphics);
    ASSERT_TRUE(drawing.ok()) << drawing.error();
    ASSERT_TRUE(drawing->cinematic_cast.has_value());
    EXPECT_FALSE(drawing->cinematic_cast->vram_version.has_value());
    // The hosted stage outside a cinematic: the normal frame.
    auto updated = drawing->update(session, frame.renderer, nullptr);
    ASSERT_TRUE(updated.ok()) << updated.error();
    EXPECT_FALSE(drawing->cinematic_active);

    // The cinematic: the first game's stage and image.
    const auto first_game_stage = drawing->cinematic_cast->stage.count;
    session.director->director.cinematic = true;
    updated = drawing->update(session, frame.renderer, nullptr);
    ASSERT_TRUE(updated.ok()) << updated.error();
    EXPECT_TRUE(drawing->cinematic_active);
    EXPECT_EQ(drawing->scene.stage_mesh.count, first_game_stage);
    EXPECT_EQ(drawing->cinematic_cast->vram_version, session.director->director.game.assets.vram.revision);
    EXPECT_EQ(drawing->view, session.director->director.game.view);
    // Nothing ticks while it plays.
    const auto motion = drawing->motion;
    ASSERT_TRUE(drawing->tick(session, graphics).ok());
    EXPECT_EQ(drawing->motion, motion);

    // The first frame after it: the second game's stage back, and the
    // motion advances on the next tick though the counter did not move.
    session.director->director.cinematic = false;
    drawing->motion.springs[{render::part_key(1, 2, 3), 0}] = {};
    updated = drawing->update(session, frame.renderer, nullptr);
    ASSERT_TRUE(updated.ok()) << updated.error();
    EXPECT_FALSE(drawing->cinematic_active);
    EXPECT_EQ(drawing->cinematic_cast->stage.count, first_game_stage);
    EXPECT_TRUE(drawing->motion.springs.empty());
}

// A world point `depth` units straight ahead of a camera.
morvek_core::math::Vector3<int32_t> ahead_of(const Matrix& view, int32_t depth) {
    std::array<int64_t, 3> camera{-int64_t(view.translation[0]), -int64_t(view.translation[1]),
                                  int64_t(depth) - view.translation[2]};
    std::array<int32_t, 3> world{};
    for (size_t c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (size_t r = 0; r < 3; ++r) sum += int64_t(view.rotation[r][c]) * camera[r];
        world[c] = int32_t(sum / 4096);
    }
    return {world[0], world[1], world[2]};
}

// One of the first game's rain drops in view of the hosted stage: the
// "Original" weather keeps it among the frame's effects; any other mode
// draws its own weather instead and drops it.
TEST_F(GlMorvek2Drawing, OnlyTheOriginalWeatherKeepsTheFirstGamesRain) {
    using morvek_pc::settings::weather::WeatherMode;
    const auto effect_vertices = [&](WeatherMode mode, bool rain) -> uint32_t {
        Session session = morvek_test::hosted_stage_session();
        auto& game = session.director->director.game;
        // The drop's picture: plain sprite 55 of the mission's images.
        morvek_assets::texture::Image drop{.page = 0x10, .clut = 0x40, .uv = {0, 0}, .width = 8, .height = 8};
        while (game.assets.images.size() <= 55) game.assets.images.edit().push_back(drop);
        if (rain)
            game.effects.billboards.push_back({.link = std::nullopt,
                                               .graphic = morvek_core::effects::Plain{55, 2},
                                               .position = ahead_of(session.world.camera.view, 1000),
                                               .scale = {4096, 4096},
                                               .colour = {128, 128, 128},
                                               .rotation = 0});
        morvek_test::LitFrame frame(adapter(), {320, 240}, *session.assets.level.vram);
        Graphics graphics = retail_drawing_graphics();
        graphics.weather.mode = mode;
        auto drawing = drawing_on(frame, session, graphics);
        EXPECT_TRUE(drawing.ok()) << drawing.error();
        if (!drawing.ok()) return 0;
        const auto updated = drawing->update(session, frame.renderer, nullptr);
        EXPECT_TRUE(updated.ok()) << updated.error();
        return drawing->scene.effects_mesh.mesh.count;
    };
    EXPECT_GT(effect_vertices(WeatherMode::Original, true), effect_vertices(WeatherMode::Original, false));
    EXPECT_EQ(effect_vertices(WeatherMode::Clear, true), effect_vertices(WeatherMode::Clear, false));
}

// A first-game cinematic without the cast to draw it, and a hosted stage
// without the sprites: refused.
TEST(Morvek2DrawingPaths, TheFirstGamesPathsNeedTheCast) {
    Session session = area_session();
    session.director.emplace();
    morvek_pc::renderer::Renderer renderer;  // never reached
    renderer.graphics = graphics_without_environment();
    render::Drawing drawing;
    session.director->director.cinematic = true;
    EXPECT_EQ(drawing.update(session, renderer, nullptr).error(), "Missing original cinematic models");
    session.director->director.cinematic = false;
    EXPECT_EQ(drawing.update(session, renderer, nullptr).error(), "Missing original stage sprites");
}

}  // namespace
