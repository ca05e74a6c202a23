// The gameplay drawing of a native second-game session: when its tick
// advances secondary motion, and the clip matrix its lights and wounds use.
#include <gtest/gtest.h>

#include <glm/vec4.hpp>

#include "assets/codec.h"

#include "pc/morvek2/native/render/drawing.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/scene.h"
#include "pc/morvek2/native/render/state.h"
#include "pc/morvek2/native/session.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
using morvek_core::math::Matrix;
using morvek_pc::morvek2::native::Session;
using morvek_pc::visuals::motion::Spring;

Session ticked_session() {
    auto session = Session::load(morvek_test::SessionDisc::shared().input(), morvek_test::kSessionSequences[0], 7);
    EXPECT_TRUE(session.ok()) << session.error();
    return std::move(session).value();
}

// A spring whose part no input drives: an update of the motion drops it,
// so its presence tells whether the motion advanced.
void plant_unused_spring(render::Drawing& drawing) {
    drawing.motion.springs[{render::part_key(1, 2, 3), 0}] = Spring{};
}
bool motion_advanced(const render::Drawing& drawing) { return drawing.motion.springs.empty(); }

TEST(Morvek2Drawing, TickAdvancesTheMotionOncePerWorldTick) {
    Session session = ticked_session();
    morvek_pc::settings::Graphics graphics;
    render::Drawing drawing;
    // No tick recorded yet: the first call advances.
    plant_unused_spring(drawing);
    ASSERT_TRUE(drawing.tick(session, graphics).ok());
    EXPECT_TRUE(motion_advanced(drawing));
    EXPECT_EQ(drawing.motion.last_tick, session.world.tick);
    EXPECT_EQ(drawing.motion.settings, graphics.motion);

    // The same world tick again (the display frame after the update).
    plant_unused_spring(drawing);
    ASSERT_TRUE(drawing.tick(session, graphics).ok());
    EXPECT_FALSE(motion_advanced(drawing));

    // Any of the six motion settings changed: again, at the same tick.
    const auto changes = std::to_array<void (*)(morvek_pc::settings::motion::Motion&)>({
        [](auto& m) { m.hair = !m.hair; },
        [](auto& m) { m.cloth = !m.cloth; },
        [](auto& m) { m.equipment = !m.equipment; },
        [](auto& m) { m.strength = uint16_t(m.strength + 1); },
        [](auto& m) { m.response = uint16_t(m.response + 1); },
        [](auto& m) { m.wind = uint16_t(m.wind + 1); },
    });
    for (size_t i = 0; i < changes.size(); ++i) {
        changes[i](graphics.motion);
        plant_unused_spring(drawing);
        ASSERT_TRUE(drawing.tick(session, graphics).ok());
        EXPECT_TRUE(motion_advanced(drawing)) << "setting " << i;
    }

    // No settings recorded (a restored or preserved motion): again.
    drawing.motion.settings.reset();
    plant_unused_spring(drawing);
    ASSERT_TRUE(drawing.tick(session, graphics).ok());
    EXPECT_TRUE(motion_advanced(drawing));

    // The next world tick.
    ASSERT_TRUE(session.step(0).ok());
    plant_unused_spring(drawing);
    ASSERT_TRUE(drawing.tick(session, graphics).ok());
    EXPECT_TRUE(motion_advanced(drawing));
    EXPECT_EQ(drawing.motion.last_tick, session.world.tick);
}

TEST(Morvek2Drawing, TickDoesNothingDuringAFirstGameCinematic) {
    Session session = ticked_session();
    session.director.emplace();
    session.director->director.cinematic = true;
    render::Drawing drawing;
    plant_unused_spring(drawing);
    ASSERT_TRUE(drawing.tick(session, morvek_pc::settings::Graphics{}).ok());
    EXPECT_FALSE(motion_advanced(drawing));
    EXPECT_FALSE(drawing.motion.last_tick.has_value());

    // The stage alone, without its cinematic, ticks as usual.
    session.director->director.cinematic = false;
    ASSERT_TRUE(drawing.tick(session, morvek_pc::settings::Graphics{}).ok());
    EXPECT_TRUE(motion_advanced(drawing));
}

// What a gameplay drawing saves, with something in every part but the
// environment.
render::state::State saved_gameplay_drawing() {
    render::state::State state;
    state.scene.clock = {.last_tick = 12, .start = 300, .minutes = 310.0, .previous = 306.0};
    state.motion.last_tick = 12;
    Spring spring;
    spring.current = {1, 2, 3};
    state.motion.springs[{render::part_key(4, 5, 6), 1}] = spring;
    render::wounds::Wounds wounds;
    wounds.last_tick = 12;
    wounds.health = {{5, 40}};
    wounds.dying = {5};
    state.wounds = wounds;
    return state;
}

TEST(Morvek2Drawing, RestoresASavedPresentation) {
    const Session session = ticked_session();
    morvek_pc::renderer::Renderer renderer;  // nothing of the state needs the device_point
    render::Drawing drawing;
    drawing.scene.environment.emplace();
    const render::state::State saved = saved_gameplay_drawing();
    ASSERT_TRUE(drawing.restore_state(saved, session, renderer).ok());
    // A state without an environment takes the drawing's away; the clock,
    // the springs and the wounds continue from the state.
    EXPECT_FALSE(drawing.scene.environment.has_value());
    EXPECT_EQ(drawing.scene.clock, saved.scene.clock);
    EXPECT_EQ(drawing.motion.springs, saved.motion.springs);
    EXPECT_EQ(drawing.wounds, *saved.wounds);
    // Captured again, it is what was saved.
    EXPECT_EQ(morvek_assets::codec::encode(drawing.capture_state()), morvek_assets::codec::encode(saved));
}

TEST(Morvek2Drawing, RefusesACutscenesPresentationAfterTakingItsMotion) {
    const Session session = ticked_session();
    morvek_pc::renderer::Renderer renderer;
    render::Drawing drawing;
    drawing.scene.environment.emplace();
    render::state::State cutscene = saved_gameplay_drawing();
    cutscene.wounds.reset();
    const auto status = drawing.restore_state(cutscene, session, renderer);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Missing native M2 wound state");
    EXPECT_EQ(drawing.motion.last_tick, cutscene.motion.last_tick);
    EXPECT_TRUE(drawing.scene.environment.has_value());  // the scene as it was
    EXPECT_NE(drawing.scene.clock, cutscene.scene.clock);
}

// A camera turned 30 degrees about the vertical and pitched 10 degrees down,
// standing away from the origin.
Matrix turned_game_camera() {
    Matrix view;
    view.rotation = {{{3547, 0, -2048}, {-356, 4034, -616}, {2017, 711, 3493}}};
    view.translation = {-1200, 300, 5000};
    return view;
}

glm::vec3 device_point(const glm::mat4& clip, const glm::vec3& point) {
    const glm::vec4 c = clip * glm::vec4(point, 1.0f);
    return glm::vec3(c) / c.w;
}

TEST(Morvek2Drawing, CameraMatrixOfTheGameViewMatchesTheGameProjection) {
    // Without a debug camera the free camera at the game view with
    // distance 300 sees what the game's own projection sees.
    const Matrix view = turned_game_camera();
    const morvek_pc::renderer::Size size{640, 480};
    const glm::mat4 clip = render::camera_matrix(view, nullptr, size);
    const glm::mat4 game = render::game_projection(view, 640.0f / 480.0f);
    for (const glm::vec3 point : {glm::vec3(0, 0, 0), glm::vec3(1500, -400, 2500), glm::vec3(-800, 200, 9000)}) {
        const glm::vec3 a = device_point(clip, point), b = device_point(game, point);
        EXPECT_NEAR(a.x, b.x, 2e-3f);
        EXPECT_NEAR(a.y, b.y, 2e-3f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }

    // A debug camera replaces it, at the surface's aspect.
    morvek_pc::debug::camera::Camera free;
    free.position = {10, -20, 30};
    free.yaw = 0.5f;
    free.fov = 60.0f;
    const glm::mat4 expected = free.matrix(1280.0f / 720.0f);
    const glm::mat4 actual = render::camera_matrix(view, &free, {1280, 720});
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_FLOAT_EQ(actual[c][r], expected[c][r]);
}

TEST(Morvek2Drawing, AmbientSurfacesAreTheFirstGamesOwnWeather) {
    morvek_pc::render_effects::Surface rain;
    rain.vertices.resize(3);
    rain.vertices[0].flags = 0x8000 | morvek_pc::render_mesh::TEXTURED;
    morvek_pc::render_effects::Surface spark = rain;
    spark.vertices[0].flags = morvek_pc::render_mesh::TEXTURED;
    spark.vertices[1].flags = 0x8000;  // only the first vertex counts
    EXPECT_TRUE(render::Drawing::ambient(rain));
    EXPECT_FALSE(render::Drawing::ambient(spark));
    EXPECT_FALSE(render::Drawing::ambient(morvek_pc::render_effects::Surface{}));
}

}  // namespace
