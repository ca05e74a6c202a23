// A native second-game session drawn through the shared renderer on Mesa:
// the gameplay drawing's creation, its frames and what they leave behind.
#include <gtest/gtest.h>

#include "pc/morvek2/native/render/drawing.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/scene.h"
#include "pc/morvek2/native/session.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/settings/presets.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/morvek2_world.h"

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
