// The camera pass's rules that need no device: the game projection, the fog
// range, when the visual environment is needed, and when the character mesh
// is posed on the GPU (on recorded devices).
#include "pc/morvek2/native/render/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "assets/morvek2/level.h"
#include "pc/debug/camera.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "tests/support/gpu_device.h"
#include "tests/support/renderer_frames.h"

namespace morvek_pc::morvek2::native::render {
namespace {

using morvek_core::math::Matrix;
using settings::blood::Style;

// Maps a point through the clip matrix and divides by w, giving normalized device coordinates to
// compare with the screen edges (-1 to 1) and the depth range (0 to 1). The point must not lie in
// the camera's own plane, where w is zero; the points used here are in front of the camera.
glm::vec3 ndc(const glm::mat4& clip, float x, float y, float z) {
    const glm::vec4 c = clip * glm::vec4(x, y, z, 1.0f);
    return glm::vec3(c) / c.w;
}

TEST(Morvek2SceneProjection, DepthRunsFromTheNearPlaneToTheFarPlane) {
    // The identity camera stands at the origin looking along +z, so world z is camera depth. With
    // the near plane at 50 and the far plane at 250000, a perspective depth is 250000 / 249950 ×
    // (1 - 50 / z): 0 at z 50, about 0.5001 at z 100 and 1 at z 250000.
    const glm::mat4 clip = game_projection(Matrix::identity(), 4.0f / 3.0f);
    EXPECT_NEAR(ndc(clip, 0, 0, 50).z, 0.0f, 1e-5f);
    EXPECT_NEAR(ndc(clip, 0, 0, 250000).z, 1.0f, 1e-4f);
    // Halfway in depth is far nearer the near plane than the far one.
    EXPECT_LT(ndc(clip, 0, 0, 100).z, 0.51f);
}

TEST(Morvek2SceneProjection, TheScreenEdgesLieWhereTheConsoleScaleSaysForEveryAspect) {
    for (const float aspect : {4.0f / 3.0f, 16.0f / 9.0f, 1.0f}) {
        SCOPED_TRACE(aspect);
        const glm::mat4 clip = game_projection(Matrix::identity(), aspect);
        const float z = 1000.0f;
        // Half the visible width grows with depth and with the aspect. At z 1000 it is about 533
        // for 4:3, 711 for 16:9 and 400 for a square view. The 4:3 case equals 160 units at the
        // projection distance 300.
        const float edge = z * aspect / 2.4999998f;
        EXPECT_NEAR(ndc(clip, edge, 0, z).x, 1.0f, 1e-5f);
        EXPECT_NEAR(ndc(clip, -edge, 0, z).x, -1.0f, 1e-5f);
    }
    // 120 units up (y down in the game) at the projection distance 300 is
    // the top of the 240-line screen.
    const glm::mat4 clip = game_projection(Matrix::identity(), 4.0f / 3.0f);
    // The sign flips here: the game's negative y is the top of the screen, which is +1 after the
    // divide. Both edges are checked so that an offset of the centre shows as well as a wrong
    // scale.
    EXPECT_NEAR(ndc(clip, 0, -120, 300).y, 1.0f, 1e-5f);
    EXPECT_NEAR(ndc(clip, 0, 120, 300).y, -1.0f, 1e-5f);
}

TEST(Morvek2SceneProjection, TheCameraMovesAndTurnsTheWorld) {
    // A camera turned a quarter about the vertical axis, standing at x 500:
    // camera point = R × world + t.
    Matrix camera;
    // Rotation entries are fixed point with 4096 as one, so camera x is -world z and camera z is
    // world x.
    camera.rotation = {{{0, 0, -4096}, {0, 4096, 0}, {4096, 0, 0}}};
    // The translation is applied after the rotation, so it is the negated position as the camera
    // sees it: x 500 turns into camera z 500, hence -500 here and not in the first component.
    camera.translation = {0, 0, -500};
    const glm::mat4 clip = game_projection(camera, 4.0f / 3.0f);
    // World x 1500 is camera z 1000, straight ahead.
    const glm::vec3 ahead = ndc(clip, 1500, 0, 0);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
    // Only the combined matrix is passed, so the eye has to be recovered from it, without the
    // camera's translation at hand.
    const auto eye = eye_point(clip);
    // The eye lies at the centre of the near plane, 50 units ahead of x 500.
    EXPECT_NEAR(eye[0], 550.0f, 0.05f);
    EXPECT_NEAR(eye[1], 0.0f, 0.05f);
    EXPECT_NEAR(eye[2], 0.0f, 0.05f);
}

TEST(Morvek2SceneProjection, AFreeCameraFromTheViewSeesWhatTheGameCameraSees) {
    Matrix camera;
    camera.rotation = {{{0, 0, -4096}, {0, 4096, 0}, {4096, 0, 0}}};
    camera.translation = {0, 0, -500};
    // The 300 is the projection distance. The position is the view undone: the transposed rotation
    // applied to (0, 0, -500) and negated gives (500, 0, 0). Unlike eye_point, this is the
    // camera's true position, not the centre of the near plane.
    const debug::camera::Camera free = debug::camera::Camera::from_view(camera, 300.0f);
    EXPECT_NEAR(free.fov, debug::camera::kGameFieldOfView, 1e-4f);
    EXPECT_NEAR(free.position[0], 500.0f, 1e-3f);
    EXPECT_NEAR(free.position[1], 0.0f, 1e-3f);
    EXPECT_NEAR(free.position[2], 0.0f, 1e-3f);
    const glm::mat4 game = game_projection(camera, 4.0f / 3.0f);
    const glm::mat4 debug = free.matrix(4.0f / 3.0f);
    // The first point is straight ahead and would hide a mirrored axis. The other two lie on
    // opposite sides both across and up: (2000, -300, 400) is camera (-400, -300, 1500), which
    // lands at about (-0.5, 0.5) on the screen, and (900, 100, -200) is camera (200, 100, 400), at
    // about (0.94, -0.63).
    for (const glm::vec3 point : {glm::vec3(1500, 0, 0), glm::vec3(2000, -300, 400), glm::vec3(900, 100, -200)}) {
        const glm::vec3 a = ndc(game, point.x, point.y, point.z);
        const glm::vec3 b = ndc(debug, point.x, point.y, point.z);
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }
    // A closer projection distance widens the view.
    EXPECT_NEAR(debug::camera::Camera::from_view(camera, 120.0f).fov, 90.0f, 1e-4f);
}

// Settings with post-processing on and the given tint and haze. The fog distance keeps its
// default, so a test that checks the range sets it itself.
settings::Graphics fogged(uint16_t tint, uint16_t haze) {
    settings::Graphics g;
    g.post.enabled = true;
    g.post.fog_tint = tint;
    g.post.haze = haze;
    return g;
}

TEST(Morvek2SceneFog, FarIsThePercentageOfTheStageDistanceOnASixteenUnitStep) {
    settings::Graphics g = fogged(1, 0);
    g.fog_distance = 100;
    // 100 percent of 20007 is 20007, and clearing the low four bits leaves 20000 as the far end.
    // The near end lies 4096 before it, at 15904.
    const auto range = fog_range(g, 20007);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->second, 20000.0f);
    EXPECT_EQ(range->first, 15904.0f);
    // Haze alone turns it on too; a shorter percentage shortens both.
    g = fogged(0, 30);
    g.fog_distance = 50;
    const auto half = fog_range(g, 20007);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->second, 10000.0f);  // 10003 with its low bits cleared
    // The band keeps its depth of 4096 at 50 percent too: only the far end scales, and the near
    // end follows it.
    EXPECT_EQ(half->first, 10000.0f - 4096.0f);
}

TEST(Morvek2SceneFog, NoTintNoHazeOrNoPostProcessingGiveNoFog) {
    EXPECT_FALSE(fog_range(fogged(0, 0), 20007));
    // Tint and haze are both set, so the post-processing switch alone accounts for the missing
    // range.
    settings::Graphics off = fogged(1, 50);
    off.post.enabled = false;
    EXPECT_FALSE(fog_range(off, 20007));
}

TEST(Morvek2SceneFog, TheProductWrapsInThirtyTwoBits) {
    settings::Graphics g = fogged(1, 0);
    g.fog_distance = 1000;
    // 1000 × 3,000,000 wraps to -1,294,967,296 before the division.
    const auto range = fog_range(g, 3'000'000);
    ASSERT_TRUE(range);
    // The division gives -12,949,672, and clearing the low four bits of a negative number moves it
    // down, away from zero, to -12,949,680. A negative far end is still returned as a range. The
    // value is below 2^24 in size, so the float holds it exactly.
    EXPECT_EQ(range->second, float(-12'949'680));
}

// Every setting that needs the environment turned off.
settings::Graphics nothing_needed() {
    settings::Graphics g;
    g.weather.mode = settings::weather::WeatherMode::Original;
    // Footprints stay on because baked snow counts only together with them; a case can then switch
    // on the snow alone.
    g.weather.footprints = true;
    g.weather.baked_snow = false;
    g.water.enabled = false;
    g.effects = {};
    g.effects.sparks = g.effects.splashes = g.effects.scatter = g.effects.leaves = false;
    auto& b = g.blood;
    // Amounts and durations stay above zero while the styles are off. One changed style is then
    // enough to need the environment, and a case that sets an amount or duration to zero shows
    // that this cancels it.
    b.amount = 100;
    b.ground = b.death = b.drips = b.gush_style = b.severed_style = Style::Off;
    b.retain_original = b.player_death = b.model_stains = b.weapons = false;
    b.seconds = 3;
    b.gush_seconds = 6;
    b.death_gush = 50;
    b.severed = 50;
    b.severed_seconds = 3;
    g.lighting.enabled = false;
    g.lighting.shadows = false;
    g.sky.enabled = false;
    return g;
}

TEST(Morvek2SceneEnvironment, EachConditionAloneDecidesWhetherTheEnvironmentIsNeeded) {
    using Change = void (*)(settings::Graphics&);
    struct Case {
        std::string name;
        Change change;
        bool needed;
    };
    // Conditions that work in pairs appear both complete and with one half missing, such as
    // shadows with lights, shadows alone and lights alone. The cases expecting false matter as
    // much as the others: they catch a rule that looks at one setting and forgets its partner.
    const std::vector<Case> cases{
        {"nothing", [](settings::Graphics&) {}, false},
        {"weather clear", [](settings::Graphics& g) { g.weather.mode = settings::weather::WeatherMode::Clear; }, true},
        {"weather blizzard",
         [](settings::Graphics& g) { g.weather.mode = settings::weather::WeatherMode::Blizzard; }, true},
        {"baked snow with footprints", [](settings::Graphics& g) { g.weather.baked_snow = true; }, true},
        {"baked snow without footprints",
         [](settings::Graphics& g) { g.weather.baked_snow = true, g.weather.footprints = false; }, false},
        {"water", [](settings::Graphics& g) { g.water.enabled = true; }, true},
        {"sparks", [](settings::Graphics& g) { g.effects.sparks = true; }, true},
        {"splashes", [](settings::Graphics& g) { g.effects.splashes = true; }, true},
        {"scatter", [](settings::Graphics& g) { g.effects.scatter = true; }, true},
        {"leaves", [](settings::Graphics& g) { g.effects.leaves = true; }, true},
        {"modern ground", [](settings::Graphics& g) { g.blood.ground = Style::Modern; }, true},
        {"modern ground without blood",
         [](settings::Graphics& g) { g.blood.ground = Style::Modern, g.blood.amount = 0; }, false},
        {"original ground", [](settings::Graphics& g) { g.blood.ground = Style::Original; }, false},
        {"original ground retained",
         [](settings::Graphics& g) { g.blood.ground = Style::Original, g.blood.retain_original = true; }, true},
        {"original HD ground retained",
         [](settings::Graphics& g) { g.blood.ground = Style::OriginalHd, g.blood.retain_original = true; }, true},
        {"original death", [](settings::Graphics& g) { g.blood.death = Style::Original; }, false},
        {"original death retained",
         [](settings::Graphics& g) { g.blood.death = Style::Original, g.blood.retain_original = true; }, true},
        {"original death of the player",
         [](settings::Graphics& g) { g.blood.death = Style::Original, g.blood.player_death = true; }, true},
        {"modern death", [](settings::Graphics& g) { g.blood.death = Style::Modern; }, true},
        {"model stains", [](settings::Graphics& g) { g.blood.model_stains = true; }, true},
        {"drips", [](settings::Graphics& g) { g.blood.drips = Style::Original; }, true},
        {"drips of no seconds", [](settings::Graphics& g) { g.blood.drips = Style::Original, g.blood.seconds = 0; },
         false},
        {"death gush",
         [](settings::Graphics& g) { g.blood.gush_style = Style::Modern, g.blood.death = Style::Original; }, true},
        {"gush without a death style", [](settings::Graphics& g) { g.blood.gush_style = Style::Modern; }, false},
        {"gush of no seconds",
         [](settings::Graphics& g) {
             // Original death without retained blood needs nothing by itself, as an earlier case
             // shows, so the zero duration is what decides here.
             g.blood.gush_style = Style::Modern, g.blood.death = Style::Original, g.blood.gush_seconds = 0;
         },
         false},
        {"severed parts", [](settings::Graphics& g) { g.blood.severed_style = Style::Modern; }, true},
        {"severed parts of no seconds",
         [](settings::Graphics& g) { g.blood.severed_style = Style::Modern, g.blood.severed_seconds = 0; }, false},
        {"severed parts of no amount",
         [](settings::Graphics& g) { g.blood.severed_style = Style::Modern, g.blood.severed = 0; }, false},
        {"weapon blood", [](settings::Graphics& g) { g.blood.weapons = true; }, true},
        {"weapon blood without blood", [](settings::Graphics& g) { g.blood.weapons = true, g.blood.amount = 0; },
         false},
        {"shadows of the lights",
         [](settings::Graphics& g) { g.lighting.shadows = true, g.lighting.enabled = true; }, true},
        {"shadows of the sky", [](settings::Graphics& g) { g.lighting.shadows = true, g.sky.enabled = true; }, true},
        {"shadows alone", [](settings::Graphics& g) { g.lighting.shadows = true; }, false},
        {"lights without shadows", [](settings::Graphics& g) { g.lighting.enabled = true; }, false},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh settings, so no change carries over into the next.
        settings::Graphics g = nothing_needed();
        c.change(g);
        EXPECT_EQ(SceneDrawing::needs_environment(g), c.needed) << c.name;
    }
}

TEST(Morvek2SceneDrawing, ADeviceOffOpenGlPosesTheCharactersWithItsLimitsOnlyWhenTheyAreLargeEnough) {
    struct Case {
        std::string name;
        gpu::Backend backend;
        uint32_t storage_buffers;
        uint32_t invocations;
        bool posed;
    };
    // The limits are inclusive: 4 storage buffers and 128 invocations are enough, while 3 or 64
    // fail even when the other limit is ample. OpenGL is refused although its limits equal those
    // of the first case.
    const std::vector<Case> cases{
        {"Vulkan", gpu::Backend::Vulkan, 8, 256, true},
        {"the least", gpu::Backend::Vulkan, 4, 128, true},
        {"3 storage buffers", gpu::Backend::Vulkan, 3, 256, false},
        {"64 invocations", gpu::Backend::Vulkan, 8, 64, false},
        {"OpenGL", gpu::Backend::Gl, 8, 256, false},
    };
    for (const Case& c : cases) {
        gpu::AdapterReport report = morvek_test::default_report();
        report.info.backend = c.backend;
        report.limits.max_storage_buffers_per_shader_stage = c.storage_buffers;
        report.limits.max_compute_invocations_per_workgroup = c.invocations;
        // These two limits are the same in every case and come back below as the pose's capacity,
        // 134,217,728, and its job limit.
        report.limits.max_storage_buffer_binding_size = 1 << 27;  // what the renderer asks for
        report.limits.max_compute_workgroups_per_dimension = 65535;  // what the renderer asks for
        EXPECT_EQ(gpu_posing(c.backend == gpu::Backend::Gl, report.limits), c.posed) << c.name;
        // The renderer itself needs eight storage buffers a stage and 256
        // invocations a workgroup: smaller devices are judged by the rule
        // alone.
        if (c.storage_buffers < 8 || c.invocations < 256) continue;
        morvek_test::RecordedRenderer recorded({64, 64}, report);
        ASSERT_TRUE(recorded.renderer.device) << c.name;
        // The geometry and the level are left empty: whether a pose is made depends on the device,
        // not on there being characters to draw.
        Geometry geometry;
        morvek_assets::morvek2::level::Level level;
        const SceneDrawing scene = SceneDrawing::create(geometry, recorded.renderer, level);
        // Stops the test on a mismatch, because the checks below read the pose and it must exist
        // by then.
        ASSERT_EQ(scene.characters.pose.has_value(), c.posed) << c.name;
        if (!c.posed) continue;
        EXPECT_TRUE(scene.characters.pose->parts.empty()) << c.name;
        EXPECT_EQ(scene.characters.pose->capacity, 1u << 27) << c.name;
        EXPECT_EQ(scene.characters.pose->max_jobs, 65535u) << c.name;
    }
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::render
