// The game view: its set-up rules as tables, and a view of the kit mission
// on SDL's off-screen driver (an EGL window on llvmpipe) set up, drawn,
// resized and captured.
#include "pc/window/view/view.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "core/game/game.h"
#include "pc/debug/debug.h"
#include "pc/settings/settings.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/mission_kit.h"
#include "tests/support/png_reader.h"
#include "tests/support/view_loop.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace view = morvek_pc::window::view;
namespace platform = morvek_pc::window::platform;
namespace campaign = morvek_pc::campaign;
using morvek_test::TempDir;

// --- The rules ---------------------------------------------------------------------------

TEST(ViewSetup, TheDefaultConfigurationHasSidesOfAtLeastOne) {
    const gpu::SurfaceCapabilities capabilities{{gpu::TextureFormat::Rgba8UnormSrgb, gpu::TextureFormat::Rgba8Unorm},
                                                {gpu::PresentMode::Fifo}};
    struct Case {
        std::array<uint32_t, 2> size;
        uint32_t width, height;
    };
    for (const Case c : {Case{{0, 0}, 1, 1}, Case{{0, 720}, 1, 720}, Case{{1280, 0}, 1280, 1}, Case{{640, 480}, 640, 480}}) {
        const auto config = view::default_configuration(c.size, capabilities);
        ASSERT_TRUE(config);
        EXPECT_EQ(config->width, c.width);
        EXPECT_EQ(config->height, c.height);
        EXPECT_EQ(config->format, gpu::TextureFormat::Rgba8UnormSrgb) << "the first offered";
        EXPECT_EQ(config->present_mode, gpu::PresentMode::Fifo);
    }
    EXPECT_FALSE(view::default_configuration({640, 480}, {}));
}

TEST(ViewSetup, TheFirstLinearFormatIsChosen) {
    using F = gpu::TextureFormat;
    struct Case {
        std::vector<F> formats;
        F fallback;
        F chosen;
    };
    const std::vector<Case> cases = {
        {{F::Rgba8UnormSrgb}, F::Rgba8UnormSrgb, F::Rgba8UnormSrgb},           // all sRGB: the default stays
        {{}, F::Rgba8UnormSrgb, F::Rgba8UnormSrgb},                            // none readable
        {{F::Rgba8Unorm, F::Rgba8UnormSrgb}, F::Rgba8Unorm, F::Rgba8Unorm},    // first
        {{F::Rgba8UnormSrgb, F::Rgba8Unorm}, F::Rgba8UnormSrgb, F::Rgba8Unorm},  // second
        {{F::Rgba8UnormSrgb, F::Rgba16Float, F::Rgba8Unorm}, F::Rgba8UnormSrgb, F::Rgba16Float},
    };
    for (const Case& c : cases) EXPECT_EQ(view::surface_format(c.formats, c.fallback), c.chosen);
}

TEST(ViewSetup, CharactersArePosedOnTheGpuOnlyWhereTheLimitsAllow) {
    gpu::Limits full;
    full.max_storage_buffer_binding_size = 1u << 20;
    full.max_compute_workgroups_per_dimension = 4096;
    const auto frame = view::posing_frame(full);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->capacity, 1u << 20);
    EXPECT_EQ(frame->max_jobs, 4096u);

    struct Case {
        uint32_t storage_buffers, invocations;
        bool posed;
    };
    for (const Case c : {Case{4, 128, true}, Case{3, 256, false}, Case{8, 127, false}, Case{0, 0, false}}) {
        gpu::Limits limits;
        limits.max_storage_buffers_per_shader_stage = c.storage_buffers;
        limits.max_compute_invocations_per_workgroup = c.invocations;
        EXPECT_EQ(view::posing_frame(limits).has_value(), c.posed) << c.storage_buffers << " " << c.invocations;
    }
    EXPECT_FALSE(view::posing_frame(morvek_test::downlevel_report().limits)) << "the downlevel profile";
}

TEST(ViewDraw, TheWindowIsToldOfAFrameButWithoutVsyncInFocus) {
    EXPECT_TRUE(view::notify_before_present(gpu::PresentMode::Fifo, true));
    EXPECT_TRUE(view::notify_before_present(gpu::PresentMode::Fifo, false));
    EXPECT_TRUE(view::notify_before_present(gpu::PresentMode::Immediate, false));
    EXPECT_FALSE(view::notify_before_present(gpu::PresentMode::Immediate, true));
}

TEST(ViewDraw, OnlyTheLauncherAndTheShopAreGuiAlone) {
    EXPECT_TRUE(view::gui_covers_scene(campaign::screen::Launcher{}));
    EXPECT_TRUE(view::gui_covers_scene(campaign::screen::Inventory{}));
    for (const campaign::Screen& s :
         {campaign::Screen(campaign::screen::Playing{}), campaign::Screen(campaign::screen::DeathHold{}),
          campaign::Screen(campaign::screen::Frontend{}), campaign::Screen(campaign::screen::Results{}),
          campaign::Screen(campaign::screen::GameOver{})})
        EXPECT_FALSE(view::gui_covers_scene(s)) << campaign::report_name(s);
}

TEST(ViewDraw, DurationsGoingBackwardsCountAsZero) {
    using namespace std::chrono;
    EXPECT_FLOAT_EQ(view::milliseconds(microseconds(2500)), 2.5f);
    EXPECT_EQ(view::milliseconds(-milliseconds(3)), 0.0f);
}

// --- A view of the kit mission -----------------------------------------------------------

class KitView : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kit_ = new morvek_test::MissionKit();
        auto assets = kit_->game_assets();
        ASSERT_TRUE(assets) << assets.error();
        assets_ = new morvek_assets::game::GameAssets(std::move(assets).value());
    }
    static void TearDownTestSuite() {
        delete assets_;
        delete kit_;
    }
    void SetUp() override { morvek_test::pin_software_driver(); }

    // A view of the shared kit game inside a loop.
    void with_view(const std::function<void(view::View&)>& body, const morvek_pc::settings::Settings& settings = {},
                   const morvek_core::game::Game* played = nullptr) {
        const auto ran = morvek_test::with_view(*assets_, played ? *played : game(), settings, body);
        ASSERT_TRUE(ran) << ran.error();
        if (!*ran) GTEST_SKIP() << "No SDL video";
    }
    static const morvek_core::game::Game& game() { return morvek_test::MissionKit::shared(); }

    morvek_test::ScopedEnv env_{{{"SDL_VIDEODRIVER", "offscreen"}}};
    static inline morvek_test::MissionKit* kit_ = nullptr;
    static inline morvek_assets::game::GameAssets* assets_ = nullptr;
    const morvek_pc::debug::Debug debug_ = morvek_pc::debug::Debug::defaults();
    const campaign::Screen playing_ = campaign::screen::Playing{};
};

// The frame as rendered into a fresh target of the configuration.
morvek_test::Pixels rendered(view::View& v, const morvek_core::game::Game& game, const campaign::Screen& screen,
                             const morvek_pc::debug::Debug& debug, std::optional<gpu::Color> clear = std::nullopt) {
    gpu::TextureDescriptor d;
    d.label = "Test frame";
    d.size = {v.config.width, v.config.height, 1};
    d.format = v.config.format;
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    const gpu::Texture texture = v.renderer.device.create_texture(d);
    if (clear) {
        auto encoder = v.renderer.device.create_command_encoder("Test clear");
        encoder.begin_render_pass({"Test clear", {{texture.create_view(), std::nullopt, gpu::LoadOp::Clear, *clear}},
                                   std::nullopt});
        v.renderer.queue.submit(encoder.finish());
    }
    // llvmpipe's generated code allocates what the leak check cannot name.
    morvek_test::DriverAllocations driver;
    const auto done = v.render(texture.create_view(), game, screen, debug);
    driver.end();
    EXPECT_TRUE(done) << done.error();
    return morvek_test::read_texture(v.renderer.device, texture);
}

TEST_F(KitView, SetsUpTheWindowSurfaceAndTheMission) {
    testing::internal::CaptureStdout();
    with_view([&](view::View& v) {
        EXPECT_STREQ(SDL_GetWindowTitle(v.window()->sdl()), "Morvek — gameplay preview");
        EXPECT_EQ(v.size, (std::array<uint32_t, 2>{1280, 720}));
        EXPECT_EQ(v.config.width, 1280u);
        EXPECT_EQ(v.config.height, 720u);
        EXPECT_EQ(v.config.format, gpu::TextureFormat::Rgba8Unorm) << "the linear format";
        EXPECT_EQ(v.config.present_mode, gpu::PresentMode::Fifo);
        EXPECT_EQ(v.adapter.backend, gpu::Backend::Gl);
        EXPECT_GT(v.stage_mesh.count, 0u) << "the kit's stage";
        // The kit's cast, posed on the CPU: no part fits a posing frame.
        EXPECT_FALSE(v.characters.vertices.empty());
        EXPECT_EQ(v.character_mesh.count, v.characters.indices.size());
        if (v.characters.pose) EXPECT_TRUE(v.characters.pose->parts.empty());
        EXPECT_TRUE(v.overlay);
        EXPECT_FALSE(v.shadow_stage_mesh);
        EXPECT_FALSE(v.frame);
        EXPECT_FALSE(v.history.current);
        EXPECT_FALSE(v.pack_error);
        EXPECT_EQ(v.vram_revision, game().assets.vram.revision);
        EXPECT_EQ(v.characters.pose.has_value(), v.renderer.device.limits().max_storage_buffers_per_shader_stage >= 4 &&
                                                     v.renderer.device.limits().max_compute_invocations_per_workgroup >= 128);
        EXPECT_TRUE(v.supports_samples(1));
    });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(out.starts_with("Renderer: ")) << out;
    EXPECT_TRUE(out.ends_with(" (Gl)\n")) << testing::PrintToString(out);
}

TEST_F(KitView, AModelFolderWithoutBodiesIsWarnedAndTheSetUpGoesOn) {
    morvek_pc::settings::Settings settings;
    settings.model_directory = "/nowhere";
    testing::internal::CaptureStderr();
    with_view([&](view::View& v) { EXPECT_TRUE(v.bodies && v.bodies->textures.empty()); }, settings);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("Player models: This folder contains no player_models; export assets to create a "
                                   "template; using disc bodies\n"));
}

TEST_F(KitView, DrawsFramesUntilMinimisedAndResizesItsTargets) {
    with_view([&](view::View& v) {
        morvek_test::DriverAllocations driver;  // the swaps and llvmpipe's generated code
        auto drawn = v.draw(game(), playing_, debug_);
        ASSERT_TRUE(drawn) << drawn.error();
        ASSERT_TRUE(*drawn) << "a presented frame has times";
        EXPECT_GE((*drawn)->first, 0.0f);
        EXPECT_GE((*drawn)->second, 0.0f);

        // Minimised: nothing is drawn and the targets stay.
        ASSERT_TRUE(v.resize(0, 360));
        EXPECT_EQ(v.size, (std::array<uint32_t, 2>{0, 360}));
        EXPECT_EQ(v.config.width, 1280u);
        EXPECT_EQ(v.renderer.size, (morvek_pc::renderer::Size{1280, 720}));
        drawn = v.draw(game(), playing_, debug_);
        ASSERT_TRUE(drawn);
        EXPECT_FALSE(*drawn);

        ASSERT_TRUE(v.resize(640, 360));
        EXPECT_EQ(v.config.width, 640u);
        EXPECT_EQ(v.config.height, 360u);
        EXPECT_EQ(v.renderer.size, (morvek_pc::renderer::Size{640, 360}));
        SDL_SetWindowSize(v.window()->sdl(), 640, 360);
        drawn = v.draw(game(), playing_, debug_);
        ASSERT_TRUE(drawn) << drawn.error();
        EXPECT_TRUE(*drawn);

        const auto measured = v.benchmark_draw(
            [&] {
                gpu::TextureDescriptor d;
                d.label = "Benchmark target";
                d.size = {640, 360, 1};
                d.format = v.config.format;
                d.usage = gpu::TextureUsage::RenderAttachment;
                return v.renderer.device.create_texture(d).create_view();
            }(),
            game(), playing_, debug_);
        ASSERT_TRUE(measured) << measured.error();
        EXPECT_GE(measured->first, 0.0f);
        EXPECT_GE(measured->second, 0.0f);
    });
}

TEST_F(KitView, PresentsAHostedDrawingAndReloadsTheMission) {
    with_view([&](view::View& v) {
        morvek_test::DriverAllocations driver;
        int calls = 0;
        auto presented = v.present([&](const gpu::TextureView& target, morvek_pc::renderer::Renderer& r) {
            ++calls;
            auto encoder = r.device.create_command_encoder("Hosted");
            encoder.begin_render_pass({"Hosted", {{target, std::nullopt, gpu::LoadOp::Clear, {0, 1, 0, 1}}}, std::nullopt});
            r.queue.submit(encoder.finish());
            return morvek_assets::Status{};
        });
        ASSERT_TRUE(presented) << presented.error();
        EXPECT_TRUE(*presented);
        EXPECT_EQ(calls, 1);
        const auto refused = v.present([](const gpu::TextureView&, morvek_pc::renderer::Renderer&) {
            return morvek_assets::Status(morvek_assets::fail("content lost"));
        });
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "content lost");

        // A new game's mission steps again: its stage, no shadow meshes.
        const uint32_t stage = v.stage_mesh.count;
        v.shadow_stage_mesh = v.renderer.upload({});
        v.frame = morvek_pc::visuals::interpolation::Frame{};
        ASSERT_TRUE(v.reload(game(), {}));
        EXPECT_EQ(v.stage_mesh.count, stage);
        EXPECT_FALSE(v.shadow_stage_mesh);
        EXPECT_FALSE(v.frame);
        driver.end();
    });
}

TEST_F(KitView, TheCastersListTheCharactersAgainOnlyWithShadowModels) {
    with_view([&](view::View& v) {
        EXPECT_THAT(v.casters(), testing::ElementsAre(&v.stage_mesh, &v.character_mesh));
        v.shadow_stage_mesh = v.renderer.upload({});
        v.shadow_model_mesh = v.renderer.upload({});
        v.shadow_models_present = true;
        EXPECT_THAT(v.casters(), testing::ElementsAre(&*v.shadow_stage_mesh, &*v.shadow_model_mesh, &v.character_mesh));
    });
}

TEST_F(KitView, AGuiScreenSkipsTheSceneAndADebugCameraWinsOverTheSampledFrame) {
    with_view([&](view::View& v) {
        constexpr gpu::Color kRed{1, 0, 0, 1};
        const auto red = rendered(v, game(), campaign::screen::Launcher{}, debug_, kRed);
        EXPECT_TRUE(red.near(640, 360, {255, 0, 0, 255})) << "the scene was not drawn";
        const auto scene = rendered(v, game(), playing_, debug_, kRed);
        EXPECT_FALSE(scene.near(640, 360, {255, 0, 0, 255})) << "the scene cleared the target";

        // A sampled frame's camera moves the picture; a free camera wins
        // over any frame.
        morvek_core::math::Matrix moved = game().view;
        moved.translation[0] += 3000;
        v.frame = morvek_pc::visuals::interpolation::Frame{{}, {}, moved};
        const auto sampled = rendered(v, game(), playing_, debug_);
        EXPECT_NE(sampled.bytes, scene.bytes);

        morvek_pc::debug::Debug flying = debug_;
        flying.free_camera = morvek_pc::debug::camera::Camera{{0, -2000, -4000}, 0.0f, -0.3f};
        const auto free_with_frame = rendered(v, game(), playing_, flying);
        v.frame.reset();
        const auto free_alone = rendered(v, game(), playing_, flying);
        EXPECT_EQ(free_with_frame.bytes, free_alone.bytes);
        EXPECT_NE(free_alone.bytes, scene.bytes);
    });
}

TEST_F(KitView, CaptureWritesTheFrameItRenders) {
    const TempDir dir;
    with_view([&](view::View& v) {
        morvek_test::DriverAllocations driver;
        testing::internal::CaptureStderr();
        const auto captured = v.capture(game(), playing_, debug_, dir / "shot.png");
        testing::internal::GetCapturedStderr();
        driver.end();
        ASSERT_TRUE(captured) << captured.error();
        const auto png = morvek_test::read_png(dir / "shot.png");
        ASSERT_TRUE(png);
        EXPECT_EQ(png->width, v.config.width);
        EXPECT_EQ(png->height, v.config.height);
        const auto direct = rendered(v, game(), playing_, debug_);
        EXPECT_EQ(png->rgba, direct.bytes);

        const auto missing = v.capture(game(), playing_, debug_, dir / "missing" / "shot.png");
        ASSERT_FALSE(missing);
        EXPECT_FALSE(missing.error().empty());
        EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    });
}

TEST_F(KitView, TheFirstFrameAtQuarterSizeMatchesItsGolden) {
    with_view([&](view::View& v) {
        ASSERT_TRUE(v.resize(320, 240));
        const auto frame = rendered(v, game(), playing_, debug_);
        EXPECT_TRUE(morvek_test::matches_golden(frame, "view_kit_first_frame"));
    });
}

}  // namespace

namespace {
TEST_F(KitView, AfterThirtyUpdatesDrawsWhatTheCaptureDraws) {
    auto played = kit_->game(1);
    ASSERT_TRUE(played) << played.error();
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(played->step(0));
    with_view([&](view::View& v) {
        // The same frame as the headless capture of the same game.
        const auto frame = rendered(v, *played, playing_, debug_);
        EXPECT_TRUE(morvek_test::matches_golden(frame, "kit_mission_frame"));
    }, {}, &*played);
}

TEST_F(KitView, TheCosmeticTickRunsTheSkyClockAndOnlyTheActiveSystems) {
    auto played = kit_->game(1);
    ASSERT_TRUE(played) << played.error();
    morvek_pc::settings::Settings quiet;  // no cosmetic blood, weather or contact by default
    quiet.graphics.sky.enabled = true;
    quiet.graphics.sky.time = 1439;
    quiet.graphics.sky.speed = 120;
    with_view([&](view::View& v) {
        v.cosmetic_tick(*played, quiet, debug_);
        EXPECT_FALSE(v.surfaces) << "nothing needs the stage's surfaces";
        ASSERT_TRUE(v.sky_clock);
        EXPECT_EQ(v.sky_clock->last_tick, played->tick);
        EXPECT_DOUBLE_EQ(v.sky_clock->minutes, 1439);
        ASSERT_TRUE(played->step(0));
        v.cosmetic_tick(*played, quiet, debug_);
        EXPECT_DOUBLE_EQ(v.sky_clock->minutes, 3);
        EXPECT_DOUBLE_EQ(v.sky_clock->previous, -1);
        EXPECT_FALSE(v.surfaces);

        morvek_pc::settings::Settings snowing = quiet;
        snowing.graphics.sky.enabled = false;
        snowing.graphics.weather.mode = morvek_pc::settings::weather::WeatherMode::Snow;
        v.cosmetic_tick(*played, snowing, debug_);
        EXPECT_TRUE(v.surfaces) << "built on first need";
        EXPECT_EQ(*v.sky_clock, morvek_pc::visuals::sky::Clock{}) << "stopped with the sky off";
    }, {}, &*played);
}

TEST_F(KitView, ResettingTheInterpolationLeavesOneSnapshotOrNone) {
    with_view([&](view::View& v) {
        namespace interpolation = morvek_pc::visuals::interpolation;
        v.interpolation = true;
        v.history.previous = interpolation::Snapshot::create(game());
        v.history.current = interpolation::Snapshot::create(game());
        v.frame = interpolation::Frame{};
        v.reset_interpolation(game());
        EXPECT_FALSE(v.frame);
        EXPECT_TRUE(v.history.current);
        EXPECT_FALSE(v.history.previous);

        v.interpolation = false;
        v.reset_interpolation(game());
        EXPECT_FALSE(v.history.current);
        EXPECT_FALSE(v.history.previous);
    });
}
}  // namespace
