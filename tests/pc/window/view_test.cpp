// The game view: its set-up rules as tables, and a view of the kit mission
// on SDL's off-screen driver (an EGL window on llvmpipe) set up, drawn,
// resized and captured.
#include "pc/window/view/view.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "assets/format.h"
#include "core/game/game.h"
#include "pc/debug/debug.h"
#include "pc/renderer/pipelines.h"
#include "pc/settings/settings.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/kit_view_test.h"
#include "tests/support/mission_kit.h"
#include "tests/support/png_reader.h"
#include "tests/support/view_loop.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"
#include "tests/support/x11_script.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace view = morvek_pc::window::view;
namespace platform = morvek_pc::host::platform;
namespace campaign = morvek_pc::campaign;
using morvek_test::TempDir;

// --- The rules ---------------------------------------------------------------------------

TEST(ViewSetup, TheDefaultConfigurationHasSidesOfAtLeastOne) {
    // The sRGB format is offered first and the linear one second, so the format check below shows
    // that the default takes the first entry as it stands. Preferring a linear format is the
    // separate job of surface_format.
    const gpu::SurfaceCapabilities capabilities{{gpu::TextureFormat::Rgba8UnormSrgb, gpu::TextureFormat::Rgba8Unorm},
                                                {gpu::PresentMode::Fifo}};
    struct Case {
        std::array<uint32_t, 2> size;
        uint32_t width, height;
    };
    // Each side is raised to 1 on its own and the other is left alone: {0, 720} gives 1 x 720,
    // while 640 x 480 passes through unchanged.
    for (const Case c : {Case{{0, 0}, 1, 1}, Case{{0, 720}, 1, 720}, Case{{1280, 0}, 1280, 1}, Case{{640, 480}, 640, 480}}) {
        const auto config = view::default_configuration(c.size, capabilities);
        ASSERT_TRUE(config);
        EXPECT_EQ(config->width, c.width);
        EXPECT_EQ(config->height, c.height);
        EXPECT_EQ(config->format, gpu::TextureFormat::Rgba8UnormSrgb) << "the first offered";
        EXPECT_EQ(config->present_mode, gpu::PresentMode::Fifo);
    }
    // Empty capabilities offer no format to take, so the result is empty rather than a
    // configuration with a made-up format.
    EXPECT_FALSE(view::default_configuration({640, 480}, {}));
}

TEST(ViewSetup, TheFirstLinearFormatIsChosen) {
    using F = gpu::TextureFormat;
    struct Case {
        std::vector<F> formats;
        F fallback;
        F chosen;
    };
    // The formats are searched in the order offered and the first that is not sRGB wins. In the
    // last case that is Rgba16Float, although Rgba8Unorm follows it. The fallback comes back only
    // when the list holds no linear format, which includes the empty list.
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
    // The frame takes its capacity from the storage buffer binding size and its number of jobs
    // from the workgroups per dimension. The other limits keep the defaults of gpu::Limits, which
    // are enough for posing.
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
    // Both limits must be met, and 4 buffers with 128 invocations is the smallest pair that
    // passes. 3 with 256 fails on the buffers and 8 with 127 on the invocations, so plenty of one
    // does not make up for the other. The set-up test further down repeats these two thresholds
    // and has to change with them.
    for (const Case c : {Case{4, 128, true}, Case{3, 256, false}, Case{8, 127, false}, Case{0, 0, false}}) {
        gpu::Limits limits;
        limits.max_storage_buffers_per_shader_stage = c.storage_buffers;
        limits.max_compute_invocations_per_workgroup = c.invocations;
        EXPECT_EQ(view::posing_frame(limits).has_value(), c.posed) << c.storage_buffers << " " << c.invocations;
    }
    EXPECT_FALSE(view::posing_frame(morvek_test::downlevel_report().limits)) << "the downlevel profile";
}

TEST(ViewDraw, TheWindowIsToldOfAFrameButWithoutVsyncInFocus) {
    // Of the four combinations only Immediate in focus gives false; with Fifo the focus makes no
    // difference.
    EXPECT_TRUE(view::notify_before_present(gpu::PresentMode::Fifo, true));
    EXPECT_TRUE(view::notify_before_present(gpu::PresentMode::Fifo, false));
    EXPECT_TRUE(view::notify_before_present(gpu::PresentMode::Immediate, false));
    EXPECT_FALSE(view::notify_before_present(gpu::PresentMode::Immediate, true));
}

TEST(ViewDraw, OnlyTheLauncherAndTheShopAreGuiAlone) {
    EXPECT_TRUE(view::gui_covers_scene(campaign::screen::Launcher{}));
    EXPECT_TRUE(view::gui_covers_scene(campaign::screen::Inventory{}));
    // These screens keep the scene in the picture. Were the rule to become true for one of them,
    // the view would skip its scene and leave black, as the test with the red target below shows
    // for the launcher.
    for (const campaign::Screen& s :
         {campaign::Screen(campaign::screen::Playing{}), campaign::Screen(campaign::screen::DeathHold{}),
          campaign::Screen(campaign::screen::Frontend{}), campaign::Screen(campaign::screen::Results{}),
          campaign::Screen(campaign::screen::GameOver{})})
        EXPECT_FALSE(view::gui_covers_scene(s)) << campaign::report_name(s);
}

TEST(ViewDraw, DurationsGoingBackwardsCountAsZero) {
    using namespace std::chrono;
    // 2500 microseconds come out as 2.5, so the fraction of a millisecond survives the conversion.
    EXPECT_FLOAT_EQ(view::milliseconds(microseconds(2500)), 2.5f);
    // A clock that steps back would give a negative time. -3 ms becomes 0, and the draw tests
    // below rely on times that are never negative.
    EXPECT_EQ(view::milliseconds(-milliseconds(3)), 0.0f);
}

// --- A view of the kit mission -----------------------------------------------------------

class KitView : public morvek_test::KitViewTest {
protected:
    // The default debug state for the draws. Tests that need a tool, a free camera or photo mode
    // change a copy and leave this one alone.
    morvek_pc::debug::Debug debug_ = morvek_pc::debug::Debug::defaults();
    const campaign::Screen playing_ = campaign::screen::Playing{};
};

// The frame as rendered into a fresh target of the configuration.
morvek_test::Pixels rendered(view::View& v, const morvek_core::game::Game& game, const campaign::Screen& screen,
                             const morvek_pc::debug::Debug& debug, std::optional<gpu::Color> clear = std::nullopt) {
    // The target takes the view's current size and format, so it follows an earlier resize.
    // CopySrc is needed besides RenderAttachment because read_texture copies the pixels out
    // afterwards.
    gpu::TextureDescriptor d;
    d.label = "Test frame";
    d.size = {v.config.width, v.config.height, 1};
    d.format = v.config.format;
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    const gpu::Texture texture = v.renderer.device.create_texture(d);
    // With a colour given, an otherwise empty pass fills the target first. The caller can then
    // tell whether the view itself covered or cleared the picture.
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
    // Not an ASSERT, since that returns without a value and cannot be used in a function that
    // returns pixels. After a failure the target is still read back.
    EXPECT_TRUE(done) << done.error();
    return morvek_test::read_texture(v.renderer.device, texture);
}

TEST_F(KitView, SetsUpTheWindowSurfaceAndTheMission) {
    // The capture has to start before with_view, because the expected lines are printed while the
    // view is being set up, before the callback runs.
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
        // The mesh on the device is made from the indices posed on the CPU, so the two counts have
        // to agree; a mesh left from an earlier pose would show here.
        EXPECT_EQ(v.character_mesh.count, v.characters.indices.size());
        if (v.characters.pose) {
            EXPECT_TRUE(v.characters.pose->parts.empty());
        }
        // A new view has its overlay from the start, while the shadow casters, the sampled frame
        // and the history's current snapshot stay absent until something needs them.
        EXPECT_TRUE(v.overlay);
        EXPECT_FALSE(v.shadow_stage_mesh);
        EXPECT_FALSE(v.frame);
        EXPECT_FALSE(v.history.current);
        EXPECT_FALSE(v.pack_error);
        // The view remembers which revision of the texture memory it holds. Equal numbers after
        // the set-up mean that the first update has nothing to write again.
        EXPECT_EQ(v.vram_revision, game().assets.vram.revision);
        // The same rule as posing_frame, applied to the real device, so the test holds on drivers
        // with and without posing on the GPU.
        EXPECT_EQ(v.characters.pose.has_value(), v.renderer.device.limits().max_storage_buffers_per_shader_stage >= 4 &&
                                                     v.renderer.device.limits().max_compute_invocations_per_workgroup >= 128);
        EXPECT_TRUE(v.supports_samples(1));
    });
    // The line said while the programs compile, then the renderer's.
    const std::string out = testing::internal::GetCapturedStdout();
    // Only the two ends of the output are compared, because the text between them depends on the
    // device.
    EXPECT_TRUE(out.starts_with("Preparing shaders\u2026\nRenderer: ")) << out;
    EXPECT_TRUE(out.ends_with(" (Gl)\n")) << testing::PrintToString(out);
}

TEST_F(KitView, AModelFolderWithoutBodiesIsWarnedAndTheSetUpGoesOn) {
    const TempDir dir;
    // A pack.json with only a version is readable but has no player_models. That is worth a
    // warning and not an error: the view is set up with a bodies member that holds no textures.
    ASSERT_TRUE(morvek_test::write_text(dir.path() / "pack.json", R"({"version": 1})"));
    morvek_pc::settings::Settings settings;
    settings.model_directory = dir.path().string();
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
        // The result has two layers. The outer one carries an error; the inner one is empty when
        // no frame was presented and otherwise holds two times. Both must be checked before the
        // times are read.
        ASSERT_TRUE(drawn) << drawn.error();
        ASSERT_TRUE(*drawn) << "a presented frame has times";
        EXPECT_GE((*drawn)->first, 0.0f);
        EXPECT_GE((*drawn)->second, 0.0f);

        // Minimised: nothing is drawn and the targets stay.
        ASSERT_TRUE(v.resize(0, 360));
        // A zero side is recorded in size, while the configuration and the renderer's targets stay
        // at 1280 x 720. The next draw then succeeds with an empty inner result.
        EXPECT_EQ(v.size, (std::array<uint32_t, 2>{0, 360}));
        EXPECT_EQ(v.config.width, 1280u);
        EXPECT_EQ(v.renderer.size, (morvek_pc::renderer::Size{1280, 720}));
        drawn = v.draw(game(), playing_, debug_);
        ASSERT_TRUE(drawn);
        EXPECT_FALSE(*drawn);

        // A size with two usable sides moves the configuration and the targets together, so no
        // step is needed to leave the minimised state.
        ASSERT_TRUE(v.resize(640, 360));
        EXPECT_EQ(v.config.width, 640u);
        EXPECT_EQ(v.config.height, 360u);
        EXPECT_EQ(v.renderer.size, (morvek_pc::renderer::Size{640, 360}));
        // The window itself is given the same size, so that its drawable agrees with the 640 x 360
        // configuration when the next frame is presented.
        SDL_SetWindowSize(v.window()->sdl(), 640, 360);
        drawn = v.draw(game(), playing_, debug_);
        ASSERT_TRUE(drawn) << drawn.error();
        EXPECT_TRUE(*drawn);

        // This draw goes to a target supplied by the caller and not to the window. There is no
        // case of a frame left out, so the times are the direct result and not an optional inside
        // it.
        const auto measured = v.benchmark_draw(
            [&] {
                // The texture is local to this lambda and only its view leaves, so the view has to
                // keep the texture alive. CopySrc is left out because these pixels are not read
                // back.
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

// A window larger than any texture the device can make: the view refuses
// the size with its text (the device's own refusal would end the program).
TEST_F(KitView, AWindowBeyondTheTextureLimitsIsRefusedWithItsText) {
    with_view([&](view::View& v) {
        morvek_test::DriverAllocations driver;
        // One texel over the limit is the smallest width that must be refused. The height of 16
        // stays within it, so the width alone is the reason.
        const int too_wide = int(v.renderer.device.limits().max_texture_dimension_2d) + 1;
        SDL_SetWindowSize(v.window()->sdl(), too_wide, 16);
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(v.window()->sdl(), &width, &height);
        // A driver may hold the window at a smaller size. The drawable is then not too wide, there
        // is no refusal to observe, and the test is skipped with the width that was found.
        if (width != too_wide) {
            GTEST_SKIP() << "the driver keeps the window at " << width;
        }
        // The frame's resize to the window's size is refused with the text
        // and the targets stay as they were.
        const morvek_assets::Status resized = v.resize(uint32_t(width), uint32_t(height));
        ASSERT_FALSE(resized.ok());
        EXPECT_EQ(resized.error(),
                  morvek_assets::format("Surface of {} x 16 exceeds the device's texture limits", too_wide));
        // The refusal comes before anything is changed: the targets and the configuration both
        // still have the set-up size, so the view remains usable.
        EXPECT_EQ(v.renderer.size, (morvek_pc::renderer::Size{1280, 720}));
        EXPECT_EQ(v.config.width, 1280u);

        // Back within the limits the next frame is drawn at that size.
        SDL_SetWindowSize(v.window()->sdl(), 640, 360);
        // An accepted size is all that is needed after a refusal; nothing has to be reset or built
        // again by the caller.
        ASSERT_TRUE(v.resize(640, 360).ok());
        const auto again = v.draw(game(), playing_, debug_);
        ASSERT_TRUE(again) << again.error();
        EXPECT_TRUE(*again);
        EXPECT_EQ(v.renderer.size, (morvek_pc::renderer::Size{640, 360}));
    });
}

TEST_F(KitView, PresentsAHostedDrawingAndReloadsTheMission) {
    with_view([&](view::View& v) {
        morvek_test::DriverAllocations driver;
        // Counts the runs of the callback, which must be called once for one presented frame.
        int calls = 0;
        auto presented = v.present([&](const gpu::TextureView& target, morvek_pc::renderer::Renderer& r) {
            ++calls;
            auto encoder = r.device.create_command_encoder("Hosted");
            // The hosted drawing gets the window's target and the renderer, and it records and
            // submits its own commands before it returns, so they are queued by the time the frame
            // is presented.
            encoder.begin_render_pass({"Hosted", {{target, std::nullopt, gpu::LoadOp::Clear, {0, 1, 0, 1}}}, std::nullopt});
            r.queue.submit(encoder.finish());
            return morvek_assets::Status{};
        });
        ASSERT_TRUE(presented) << presented.error();
        EXPECT_TRUE(*presented);
        EXPECT_EQ(calls, 1);
        // An error from the callback comes back through present with its text unchanged, so a host
        // can compare or show it as it was given.
        const auto refused = v.present([](const gpu::TextureView&, morvek_pc::renderer::Renderer&) {
            return morvek_assets::Status(morvek_assets::fail("content lost"));
        });
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "content lost");

        // A new game's mission steps again: its stage, no shadow meshes.
        const uint32_t stage = v.stage_mesh.count;
        // Both members are filled so that their removal by reload can be seen. Kept, they would
        // carry the old mission's casters and camera into the new one. The game is the same, so
        // the stage must come out with the same count.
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
        // The list holds pointers to the view's own meshes, so it is compared by address. Such a
        // pointer must not be kept past a reset of the mesh it names.
        EXPECT_THAT(v.casters(), testing::ElementsAre(&v.stage_mesh, &v.character_mesh));
        v.shadow_stage_mesh = v.renderer.upload({});
        v.shadow_model_mesh = v.renderer.upload({});
        // With shadow models present, the stage's shadow mesh takes the place of the drawn stage,
        // the shadow model mesh is added, and the character mesh still ends the list.
        v.shadow_models_present = true;
        EXPECT_THAT(v.casters(), testing::ElementsAre(&*v.shadow_stage_mesh, &*v.shadow_model_mesh, &v.character_mesh));
    });
}

TEST_F(KitView, AGuiScreenSkipsTheSceneAndADebugCameraWinsOverTheSampledFrame) {
    with_view([&](view::View& v) {
        // The target starts red so that the outcomes differ at the centre pixel: black means the
        // view cleared it, red that the old picture was kept, and another colour that the scene
        // was drawn.
        constexpr gpu::Color kRed{1, 0, 0, 1};
        // A screen without a scene starts from a cleared picture, not the
        // last one: the GUI is drawn over opaque black.
        const auto red = rendered(v, game(), campaign::screen::Launcher{}, debug_, kRed);
        EXPECT_TRUE(red.near(640, 360, {0, 0, 0, 255})) << "the scene was drawn or the picture kept";
        // Only the absence of red is asked for here, since the scene's own colour at the centre
        // depends on the kit.
        const auto scene = rendered(v, game(), playing_, debug_, kRed);
        EXPECT_FALSE(scene.near(640, 360, {255, 0, 0, 255})) << "the scene cleared the target";

        // A sampled frame's camera moves the picture; a free camera wins
        // over any frame.
        morvek_core::math::Matrix moved = game().view;
        // The camera is moved far enough to change the picture. The sampled frame's other members
        // stay empty, so the moved matrix is what it contributes.
        moved.translation[0] += 3000;
        v.frame = morvek_pc::visuals::interpolation::Frame{{}, {}, moved, {}};
        const auto sampled = rendered(v, game(), playing_, debug_);
        EXPECT_NE(sampled.bytes, scene.bytes);

        morvek_pc::debug::Debug flying = debug_;
        flying.free_camera = morvek_pc::debug::camera::Camera{{0, -2000, -4000}, 0.0f, -0.3f};
        // The same free camera is drawn with and without a sampled frame, and equal bytes show
        // that the frame's camera is ignored. The last comparison rules out that the free camera
        // had no effect at all.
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
        // What the capture writes to stderr is swallowed; the test judges the returned result and
        // the file.
        testing::internal::CaptureStderr();
        const auto captured = v.capture(game(), playing_, debug_, dir / "shot.png");
        testing::internal::GetCapturedStderr();
        driver.end();
        ASSERT_TRUE(captured) << captured.error();
        const auto png = morvek_test::read_png(dir / "shot.png");
        ASSERT_TRUE(png);
        EXPECT_EQ(png->width, v.config.width);
        EXPECT_EQ(png->height, v.config.height);
        // The file and a direct render must agree in each byte. This also needs drawing to be
        // repeatable: no animation or cosmetic state may advance just because a frame was drawn.
        const auto direct = rendered(v, game(), playing_, debug_);
        EXPECT_EQ(png->rgba, direct.bytes);

        // Below a file no picture can be saved: the save names it.
        std::ofstream(dir / "file") << "x";
        // The parent of this path is a regular file, so opening it fails whatever rights the user
        // has. A folder without write permission would not do, because root could still write
        // there.
        const auto below = dir / "file" / "shot.png";
        const auto refused = v.capture(game(), playing_, debug_, below);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "Save " + below.string() + ": Not a directory");
    });
}

TEST_F(KitView, TheFirstFrameAtQuarterSizeMatchesItsGolden) {
    with_view([&](view::View& v) {
        // The resize has to come first, since rendered() takes its target's size from the
        // configuration and the golden picture belongs to this one size.
        ASSERT_TRUE(v.resize(320, 240));
        const auto frame = rendered(v, game(), playing_, debug_);
        EXPECT_TRUE(morvek_test::matches_golden(frame, "view_kit_first_frame"));
    });
}

// The MISSION FAILED title stands in the middle of the window, wide or
// 4:3: its gold columns (the game font's; the program font's texts are
// not part of the frame) are balanced about the window's centre within a
// game pixel.
TEST_F(KitView, TheMissionFailedTitleIsCentredInWideAndFourByThreeWindows) {
    const campaign::Screen failed = campaign::screen::GameOver{};
    with_view([&](view::View& v) {
        // 1280 x 720 and 1920 x 1080 are both 16:9, so they test the scale; 960 x 720 is 4:3 and
        // tests the placement in a narrower window of the same height as the first.
        for (const auto& [width, height] : {std::pair<uint32_t, uint32_t>{1280, 720}, {1920, 1080}, {960, 720}}) {
            const std::string name = morvek_assets::format("failed_{}x{}.png", width, height);
            SCOPED_TRACE(name);
            ASSERT_TRUE(v.resize(width, height));
            const auto shot = capture(v, game(), failed, {}, debug_, name);
            ASSERT_TRUE(shot);
            // The loop below steps through the rows by this width, so a picture of another width
            // would be read askew.
            ASSERT_EQ(shot->width, width);
            // The title's colour (1, 0.8, 0.4): no other line is gold.
            uint32_t left = width, right = 0;
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x) {
                    const uint8_t* p = &shot->rgba[(size_t(y) * width + x) * 4];
                    // The title's colour is about (255, 204, 102) in bytes. The bounds are loose
                    // enough for blended glyph edges, and the last term asks for red well above
                    // blue, which keeps out greys.
                    if (p[0] > 150 && p[1] > 90 && p[2] < 120 && p[0] > p[2] + 60) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            // left starts at the width and right at 0, so they stay crossed when no gold pixel was
            // found. The test then stops here instead of measuring an empty range.
            ASSERT_LT(left, right);
            // The picture counts as 240 game lines high, so a game pixel is 3 window pixels at 720
            // rows and 4.5 at 1080.
            const double game_pixel = double(height) / 240.0;
            // left and right are column numbers, and the last column ends at right + 1. Columns
            // 600 to 679 therefore have their centre at (600 + 679 + 1) / 2 = 640.
            EXPECT_NEAR((double(left) + double(right) + 1.0) / 2.0, double(width) / 2.0, game_pixel);
        }
    });
}

}  // namespace

namespace {
TEST_F(KitView, AfterThirtyUpdatesDrawsWhatTheCaptureDraws) {
    // A game of the test's own, so that it can be stepped without touching the fixture's. It is
    // also passed to with_view, so that the view is set up from the game it will draw.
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
    // Only the sky is switched on. Its clock can run without the stage's surfaces, so they must
    // stay unbuilt until the snow below asks for them.
    quiet.graphics.sky.enabled = true;
    quiet.graphics.sky.time = 1439;
    quiet.graphics.sky.speed = 120;
    with_view([&](view::View& v) {
        v.cosmetic_tick(*played, quiet, debug_);
        EXPECT_FALSE(v.surfaces) << "nothing needs the stage's surfaces";
        ASSERT_TRUE(v.sky_clock);
        EXPECT_EQ(v.sky_clock->last_tick, played->tick);
        // The first tick only starts the clock at the configured time; nothing is added until the
        // game has moved on by an update.
        EXPECT_DOUBLE_EQ(v.sky_clock->minutes, 1439);
        ASSERT_TRUE(played->step(0));
        v.cosmetic_tick(*played, quiet, debug_);
        // A speed of 120 at 30 updates a second is 4 minutes an update. 1439 + 4 = 1443 passes the
        // end of the day at 1440 and wraps to 3.
        EXPECT_DOUBLE_EQ(v.sky_clock->minutes, 3);
        // The previous time is moved back by the same 1440, from 1439 to -1. Blending from -1 to 3
        // runs forward over 4 minutes; from 1439 to 3 it would run back through almost the whole
        // day.
        EXPECT_DOUBLE_EQ(v.sky_clock->previous, -1);
        EXPECT_FALSE(v.surfaces);

        morvek_pc::settings::Settings snowing = quiet;
        snowing.graphics.sky.enabled = false;
        snowing.graphics.weather.mode = morvek_pc::settings::weather::WeatherMode::Snow;
        // The game has not stepped since the last call, yet the surfaces are built and the clock
        // is stopped: both follow the settings and do not wait for a new tick. The clock is put
        // back to its default value and not removed.
        v.cosmetic_tick(*played, snowing, debug_);
        EXPECT_TRUE(v.surfaces) << "built on first need";
        EXPECT_EQ(*v.sky_clock, morvek_pc::visuals::sky::Clock{}) << "stopped with the sky off";
    }, {}, &*played);
}

TEST_F(KitView, ResettingTheInterpolationLeavesOneSnapshotOrNone) {
    with_view([&](view::View& v) {
        namespace interpolation = morvek_pc::visuals::interpolation;
        // With interpolation on, the reset leaves a current snapshot and no previous one, so the
        // next sample cannot blend across the jump. With it off, as in the second half, both
        // snapshots go.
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

// --- The per-frame update ----------------------------------------------------------------

bool has_label(const view::View& v, std::string_view text, uint32_t anchor, std::array<float, 2> at) {
    // A label counts only when text, anchor, position and colour all match in the same entry. The
    // colour is fixed here, so a label with the right text in another colour is not found.
    return std::any_of(v.labels.begin(), v.labels.end(), [&](const morvek_pc::debug::overlay::Label& l) {
        return l.text == text && l.anchor == anchor && l.position == at &&
               l.colour == std::array<float, 3>{1.0f, 0.85f, 0.35f};
    });
}

TEST_F(KitView, TheFrameUpdateLeavesWhatTheDrawNeeds) {
    auto played = kit_->game(1);
    ASSERT_TRUE(played) << played.error();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(played->step(0));
    namespace interpolation = morvek_pc::visuals::interpolation;
    // Taken one update before the game's final state, so that the history can hold two
    // neighbouring ticks to sample between.
    const interpolation::Snapshot before = interpolation::Snapshot::create(*played);
    ASSERT_TRUE(played->step(0));
    morvek_pc::settings::Settings settings;
    const std::optional<std::string> no_results;
    const campaign::Screen death = campaign::screen::DeathHold{};
    with_view([&](view::View& v) {
        morvek_test::DriverAllocations driver;  // llvmpipe's uploads
        const uint64_t tick = played->tick;

        // Presented frame and time: with interpolation and a history the
        // sampled frame; interpolation off with the retail look gives none.
        v.interpolation = true;
        v.history.record(before);
        // The order matters: recording the newer snapshot second makes the older one the previous
        // of the pair.
        v.history.record(interpolation::Snapshot::create(*played));
        v.update(on_screen(*played, playing_), settings, debug_, no_results, false, false, 60, 0.0f, false);
        EXPECT_TRUE(v.frame);
        // The blend of 0 samples the older snapshot, so the clock stands at tick - 1 and not at
        // the game's own tick. It is counted at 30 updates a second, which makes tick 4 give 3 /
        // 30 = 0.1.
        EXPECT_FLOAT_EQ(v.renderer.clock, float(double(tick - 1) / 30.0));
        v.interpolation = false;
        morvek_pc::settings::Settings retro = settings;
        retro.retro = true;
        // The last argument asks for the fixed step used by captures, so the delta is exactly 1/60
        // and does not depend on how fast the test runs.
        v.update(on_screen(*played, playing_), retro, debug_, no_results, false, false, 60, 0.0f, true);
        EXPECT_FALSE(v.frame);
        EXPECT_EQ(v.renderer.frame_delta, 1.0f / 60.0f) << "the fixed step";
        v.update(on_screen(*played, playing_), settings, debug_, no_results, false, false, 60, 0.5f, false);
        // Without the fixed step the delta depends on real time, so only its presence and a wide
        // range can be checked.
        ASSERT_TRUE(v.renderer.frame_delta);
        EXPECT_GE(*v.renderer.frame_delta, 0.0f);
        EXPECT_LT(*v.renderer.frame_delta, 60.0f);

        // The texture memory is written when its counter moved and then
        // remembered.
        v.vram_revision = played->assets.vram.revision + 1;
        // The remembered revision is one ahead of the game's, so this shows that a difference in
        // either direction causes the write. A test for a greater number alone would miss a game
        // whose counter is lower.
        v.update(on_screen(*played, playing_), settings, debug_, no_results, false, false, 60, 1.0f, false);
        EXPECT_EQ(v.vram_revision, played->assets.vram.revision);

        // Sky: the daylight only with the cycle on.
        morvek_pc::settings::Settings sky = settings;
        sky.graphics.sky.enabled = true;
        v.update(on_screen(*played, playing_), sky, debug_, no_results, false, false, 60, 1.0f, false);
        EXPECT_TRUE(v.renderer.daylight);
        v.update(on_screen(*played, playing_), settings, debug_, no_results, false, false, 60, 1.0f, false);
        // The daylight is decided anew in each update, so switching the cycle off removes what the
        // update before had set.
        EXPECT_FALSE(v.renderer.daylight);

        // The characters are posed and the title names the player.
        EXPECT_EQ(v.character_mesh.count, v.characters.indices.size());
        EXPECT_THAT(SDL_GetWindowTitle(v.window()->sdl()),
                    testing::StartsWith(morvek_assets::format("Morvek — gameplay preview | tick {} | HP ", tick)));
        // With a preview time set, the title drops the game's figures and the renderer's clock is
        // exactly that time, not one worked out from the tick. It is reset below so that the later
        // checks see the game's labels again.
        v.preview_time = 1.5f;
        v.update(on_screen(*played, playing_), settings, debug_, no_results, false, false, 60, 1.0f, false);
        EXPECT_STREQ(SDL_GetWindowTitle(v.window()->sdl()), "Morvek — Level Studio");
        EXPECT_EQ(v.renderer.clock, 1.5f);
        v.preview_time.reset();

        // Labels: paused with no tool shows the game's own pause screen, a
        // tool keeps the game drawing with the pause banner.
        morvek_pc::settings::Settings fps = settings;
        fps.show_fps = true;
        v.update(on_screen(*played, playing_), fps, debug_, no_results, true, false, 59.6f, 1.0f, false);
        // The rate of 59.6 is rounded to 60 in the text. Although the game is paused, this is the
        // only label, because the banner appears only beside an open tool.
        EXPECT_EQ(v.labels.size(), 1u);
        EXPECT_TRUE(has_label(v, morvek_assets::format("60 FPS  ·  tick {}", tick), 1, {10, 10}));
        EXPECT_TRUE(v.renderer.decals.empty());
        morvek_pc::debug::Debug tool = debug_;
        // Showing the hitboxes is enough to count as a tool. The next update also passes true as
        // its last argument, which turns the text into capture FPS.
        tool.hitboxes = true;
        v.update(on_screen(*played, playing_), fps, tool, no_results, true, false, 59.6f, 1.0f, true);
        EXPECT_TRUE(has_label(v, "PAUSED  F3: resume  F4: step", 1, {10, 132}));
        EXPECT_TRUE(has_label(v, morvek_assets::format("60 capture FPS  ·  tick {}", tick), 1, {10, 10}));

        // After the player's death the continue prompt names the button.
        morvek_pc::settings::Settings circle = settings;
        circle.circle_confirm = true;
        v.update(on_screen(*played, death), circle, debug_, no_results, false, false, 60, 1.0f, false);
        ASSERT_EQ(v.labels.size(), 1u);
        // circle_confirm changes only the button named in the middle, from South to East; Enter
        // and Start are the same in both texts.
        EXPECT_TRUE(has_label(v, "Enter / East / Start: continue", 2, {12, 20}));
        v.update(on_screen(*played, death), settings, debug_, no_results, false, false, 60, 1.0f, false);
        EXPECT_TRUE(has_label(v, "Enter / South / Start: continue", 2, {12, 20}));

        // The clean view: no label and no text, whatever asks for them.
        morvek_pc::debug::Debug clean = tool;
        // This state is copied from the tool's and the settings from those with the FPS text, so
        // hitboxes, pause, rate, sharp text and the death screen all ask for text at once.
        // photo_mode has to win over them together.
        clean.photo_mode = true;
        morvek_pc::settings::Settings sharp = fps;
        sharp.sharp_text = true;
        v.update(on_screen(*played, death), sharp, clean, no_results, true, false, 60, 1.0f, false);
        EXPECT_TRUE(v.labels.empty());
        EXPECT_TRUE(v.texts.empty());

        // Shadows: the stage's casters built once and kept; the moving ones
        // dropped when no longer needed.
        morvek_pc::settings::Settings weather = settings;
        weather.graphics.weather.mode = morvek_pc::settings::weather::WeatherMode::Clear;
        v.update(on_screen(*played, playing_), weather, debug_, no_results, false, false, 60, 1.0f, false);
        // The Clear weather mode is enough to need shadows. A single update builds both the
        // stage's and the models' casters.
        ASSERT_TRUE(v.shadow_stage_mesh);
        ASSERT_TRUE(v.shadow_model_mesh);
        const auto* stage_buffer = &*v.shadow_stage_mesh;
        const uint32_t stage_count = v.shadow_stage_mesh->count;
        EXPECT_GT(stage_count, 0u);
        v.update(on_screen(*played, playing_), weather, debug_, no_results, false, false, 60, 1.0f, false);
        EXPECT_EQ(&*v.shadow_stage_mesh, stage_buffer);
        EXPECT_EQ(v.shadow_stage_mesh->count, stage_count);
        v.update(on_screen(*played, playing_), settings, debug_, no_results, false, false, 60, 1.0f, false);
        // The mesh and its flag have to go together, because casters() hands out the mesh's
        // address and must not be told of models that are gone.
        EXPECT_FALSE(v.shadow_model_mesh);
        EXPECT_FALSE(v.shadow_models_present);
        EXPECT_TRUE(v.shadow_stage_mesh) << "kept for the stage";

        // The frame still draws.
        const morvek_test::Pixels frame = rendered(v, *played, playing_, debug_);
        EXPECT_EQ(frame.width, v.config.width);
    }, {}, &*played);
}

TEST_F(KitView, WeatherLampsAndStudioPreviewOperations) {
    auto played = kit_->game(1);
    ASSERT_TRUE(played) << played.error();
    morvek_pc::settings::Settings quiet;
    // With the sky alone active, the clock can start while the surfaces stay absent, which
    // separates the two effects of a prewarm.
    quiet.graphics.sky.enabled = true;
    quiet.graphics.sky.speed = 120;
    with_view([&](view::View& v) {
        // Zero seconds change nothing; otherwise one full cosmetic tick
        // runs first, and with nothing active no surfaces are built.
        v.prewarm_weather(*played, quiet, debug_, 0);
        EXPECT_FALSE(v.sky_clock);
        // The prewarm starts the clock at the game's own tick. Its two seconds do not push that
        // tick ahead, so the game's next update carries on from there.
        v.prewarm_weather(*played, quiet, debug_, 2);
        ASSERT_TRUE(v.sky_clock);
        EXPECT_EQ(v.sky_clock->last_tick, played->tick);
        EXPECT_FALSE(v.surfaces);
        EXPECT_EQ(v.ambience(quiet.graphics.weather), morvek_pc::visuals::weather::WeatherAmbience{}) << "no surfaces: silence";

        morvek_pc::settings::Settings snow = quiet;
        snow.graphics.weather.mode = morvek_pc::settings::weather::WeatherMode::Snow;
        v.prewarm_weather(*played, snow, debug_, 2);
        EXPECT_TRUE(v.surfaces);
        EXPECT_EQ(v.weather.last_tick, played->tick) << "marked as advanced at the game's update";

        // With leaves on, the contact layer runs its own updates: a canopy
        // over the player draws from the layer's generator.
        morvek_pc::settings::Settings leaves = snow;
        leaves.graphics.effects.leaves = true;
        // The box reaches from 900 to 300 units above the player, up being negative y, and 100
        // units to each side. The player is therefore under the canopy's middle.
        const auto at = morvek_pc::visuals::contact::point(played->player_actor().position);
        v.contact.canopies = {
            {{at[0] - 100, at[1] - 900, at[2] - 100}, {at[0] + 100, at[1] - 300, at[2] + 100}, {1, 1, 1}, true}};
        // The seed starts at a known 0 so that one draw from the generator shows as a change. That
        // is the sign that the layer ran its updates.
        v.contact.seed = 0;
        v.prewarm_weather(*played, leaves, debug_, 1);
        EXPECT_NE(v.contact.seed, 0u);

        // The studio preview advances the clock by the given update.
        v.studio_preview_tick(played->tick + 30, *played, quiet, debug_);
        EXPECT_EQ(v.sky_clock->last_tick, played->tick + 30);
        // The clock started at 720 minutes. 30 updates at 4 minutes each add 120, which gives 840;
        // the prewarms in between added nothing, because the game's tick stood still.
        EXPECT_DOUBLE_EQ(v.sky_clock->minutes, 720 + 30 * 4.0);

        v.surfaces.reset();
        // The surfaces were dropped just before, so the call has to build them itself. It leaves
        // the weather at the given tick 500 and not at the game's, so later ticks are counted from
        // 500.
        v.seek_weather(60, 500, *played, snow, debug_);
        EXPECT_TRUE(v.surfaces) << "built when absent";
        EXPECT_EQ(v.weather.last_tick, 500u);
        v.surfaces.reset();
        // The addresses are equal, so the caller gets the view's own surfaces and not a copy. The
        // reference is good only until the surfaces are reset.
        EXPECT_EQ(&v.navigation_surfaces(*played), &*v.surfaces);

        // Lamps: none without candidates; the nearest, the earlier of ties.
        v.emitters.stage_sources.clear();
        EXPECT_FALSE(v.nearest_lamp(*played, {0, 0, 0}));
        auto lamp = [](const char* name, std::array<float, 3> at) {
            morvek_pc::lighting::Source s;
            s.label = name;
            s.light.position = at;
            return s;
        };
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // From the origin the distances are 100, NaN, 10, 10 and 11. The NaN stands before the
        // winner, so a comparison that let it in could keep it, and a and b tie, so the strictly
        // nearer test must leave the earlier one in place.
        v.emitters.stage_sources = {lamp("far", {100, 0, 0}), lamp("broken", {nan, 0, 0}), lamp("a", {0, 10, 0}),
                                    lamp("b", {0, -10, 0}), lamp("c", {0, 0, 11})};
        const auto nearest = v.nearest_lamp(*played, {0, 0, 0});
        ASSERT_TRUE(nearest);
        EXPECT_EQ(nearest->label, "a");
        // From x = 200 the far lamp is 100 away and the one called a slightly over 200, so the
        // answer follows the position and not the order of the list.
        EXPECT_EQ(v.nearest_lamp(*played, {200, 0, 0})->label, "far");

        // The studio's terrain refresh: any difference but the terrain
        // leaves the view as it was and asks for a full rebuild.
        auto edited = kit_->game(1);
        ASSERT_TRUE(edited) << edited.error();
        morvek_pc::settings::Settings smooth;
        // Negating the view's present option makes the settings differ whatever the default is.
        // The mission is the same, so the refusal can only come from the option.
        smooth.graphics.smooth_models = !v.model_options.smooth_models;
        // Copies the names out, so that the list before the refused refresh can be compared with
        // the list after it.
        auto labels = [&] {
            std::vector<std::string> out;
            for (const auto& source : v.emitters.stage_sources) out.push_back(source.label);
            return out;
        };
        const auto emitters = labels();
        const auto refused = v.refresh_studio_terrain(*played, *edited, smooth);
        // A refusal is a successful result that holds false and tells the caller to rebuild the
        // view. An error would mean that the refresh itself failed.
        ASSERT_TRUE(refused) << refused.error();
        EXPECT_FALSE(*refused);
        EXPECT_EQ(labels(), emitters) << "unchanged";
        auto repainted = kit_->game(1);
        ASSERT_TRUE(repainted) << repainted.error();
        // Flips the lowest bit of the first entry of the texture memory. One changed entry is
        // enough for the refresh to be turned down.
        repainted->assets.vram.pixels.set(0, uint16_t(repainted->assets.vram.pixels[0] ^ 1));
        EXPECT_FALSE(*v.refresh_studio_terrain(*played, *repainted, {}));
        // The same mission again: refreshed in place, sharing the tables.
        const auto refreshed = v.refresh_studio_terrain(*played, *edited, {});
        ASSERT_TRUE(refreshed) << refreshed.error();
        EXPECT_TRUE(*refreshed);
        EXPECT_EQ(edited->assets.voice_sets, played->assets.voice_sets);
        EXPECT_EQ(edited->assets.item_models, played->assets.item_models);
    }, {}, &*played);
}

}  // namespace

namespace {

// The picture's pixels whose channels differ from the other's by more
// than 2 of 255, outside the given top-left square.
size_t differing(const morvek_test::Picture& a, const morvek_test::Picture& b, uint32_t skip = 0) {
    // Both pictures are walked by the first one's size, so the caller has to check beforehand that
    // the second is as large; b is read without a bounds check.
    size_t count = 0;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x) {
            // Leaves out only pixels with both coordinates below skip, a square and not whole rows
            // or columns. With the default of 0 nothing is left out.
            if (x < skip && y < skip) continue;
            const size_t at = (size_t(y) * a.width + x) * 4;
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(a.rgba[at + c]) - int(b.rgba[at + c])) > 2) {
                    ++count;
                    // Stops at the first channel that is off, so a pixel counts once however many
                    // of its channels differ.
                    break;
                }
        }
    return count;
}

std::array<uint8_t, 4> texel(const morvek_test::Picture& p, uint32_t x, uint32_t y) {
    // Four bytes a pixel, row after row: in a picture 1280 wide, the pixel (2, 2) starts at (2 *
    // 1280 + 2) * 4 = 10248. The position is not checked against the size.
    const size_t at = (size_t(y) * p.width + x) * 4;
    return {p.rgba[at], p.rgba[at + 1], p.rgba[at + 2], p.rgba[at + 3]};
}

constexpr uint32_t kMark = 64;  // the test overlay's square, in pixels
// Compared exactly with the window, so it has to stay equal to the colour that the child test
// gives its overlay square.
constexpr std::array<uint8_t, 4> kMagenta{255, 0, 255, 255};

// What the X server shows in the window, as another client reads it
// (ffmpeg's screen grabber).
void grab_window(SDL_Window* window, const std::filesystem::path& png) {
    SDL_PumpEvents();  // the swap's requests reach the server
    // The grabber reads a rectangle of the display and not a window, so the window's place on the
    // screen has to be asked for.
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    // The rectangle is fixed at 1280 x 720, the size of the window. DISPLAY must be set, as it is
    // inside the virtual server. The pointer is kept out of the picture, and one frame is taken.
    const auto grabbed = morvek_test::run(
        {"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0", "-grab_x",
         std::to_string(x), "-grab_y", std::to_string(y), "-video_size", "1280x720", "-i", std::getenv("DISPLAY"),
         "-frames:v", "1", "-update", "1", png.string()});
    EXPECT_EQ(grabbed.status, 0) << grabbed.err;
}

// Runs one of the disabled child tests inside a virtual X server with its output
// folder.
void run_inside_xvfb(const std::string& test, const TempDir& dir) {
    morvek_test::RunOptions o;
    // The GL driver that GLX loads is unloaded before the leak check runs;
    // the in-process view tests keep the check.
    // The child runs its one test whatever shard this program is.
    o.env = {{"ASAN_OPTIONS", "detect_leaks=0"},
             {"MORVEK_XVFB_OUT", dir.path().string()},
             {"GTEST_TOTAL_SHARDS", std::nullopt},
             {"GTEST_SHARD_INDEX", std::nullopt},
             {"WAYLAND_DISPLAY", std::nullopt}};
    o.timeout_seconds = 300;
    // The program starts itself again with a filter for one test. The link is resolved here
    // because /proc/self/exe, opened by the wrapper, would name the wrapper's own program.
    const morvek_test::RunResult r = morvek_test::run(
        morvek_test::under_xvfb({std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_also_run_disabled_tests", "--gtest_filter=" + test}),
        o);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // An exit status of 0 is not enough, since a filter that matches nothing can also end with 0,
    // for example after a test was renamed. This line proves that one test ran and passed.
    ASSERT_NE(r.out.find("[  PASSED  ] 1 test."), std::string::npos) << r.out;
}

// Runs only as the child of the test below, inside a virtual X server: a real X11
// window, its capture, then a frame with a test overlay presented and read
// back from the X server's copy of the window (ffmpeg's screen grabber).
TEST_F(KitView, DISABLED_InsideXvfb) {
    // Set by run_inside_xvfb. When the test is started by hand without it, the next check stops
    // the test before a window is opened.
    const char* folder = std::getenv("MORVEK_XVFB_OUT");
    ASSERT_NE(folder, nullptr);
    const std::filesystem::path out(folder);
    morvek_test::ScopedEnv x11{{{"SDL_VIDEODRIVER", "x11"}}};
    with_view([&](view::View& v) {
        SDL_Window* window = v.window()->sdl();
        EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
        // The grab and the parent's comparisons count on this exact size, so a window that the
        // server made smaller is caught here.
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window, &width, &height);
        ASSERT_EQ(width, 1280);
        ASSERT_EQ(height, 720);
        testing::internal::CaptureStderr();
        // Taken before the mark is put on the overlay, so the parent has the plain scene to
        // compare with both the window and the other driver.
        const auto captured = v.capture(game(), playing_, debug_, out / "capture.png");
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(captured) << captured.error();

        ASSERT_TRUE(v.overlay);
        // Draws a plain magenta square from the window's corner. Border and rounding are set to 0
        // because either would change pixels near the edge, and the parent looks at one only 3
        // pixels inside the far corner.
        v.overlay->custom(window, v.renderer, [](ImGuiContext&) {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({float(kMark), float(kMark)});
            ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(255, 0, 255, 255));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
            ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
            ImGui::Begin("Mark", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs);
            ImGui::End();
            // The pops must match the two style values and the one colour pushed above, or the
            // style would leak into what ImGui draws next.
            ImGui::PopStyleVar(2);
            ImGui::PopStyleColor();
        });
        const auto drawn = v.draw(game(), playing_, debug_);
        ASSERT_TRUE(drawn) << drawn.error();
        ASSERT_TRUE(*drawn) << "presented";
        // The grab comes after a presented draw, since the server shows only what has been swapped
        // to the window.
        grab_window(window, out / "window.png");
    });
}

TEST_F(KitView, UnderXvfbTheWindowShowsWhatTheOffscreenDriverCaptures) {
    for (const char* tool : {"Xvfb", "ffmpeg"})
        if (!morvek_test::have_tool(tool)) GTEST_SKIP() << tool << " is needed";
    const TempDir dir;
    run_inside_xvfb("KitView.DISABLED_InsideXvfb", dir);
    // A failed ASSERT in the helper returns only from the helper. Without this check the test
    // would go on to read pictures that the child may not have written.
    if (HasFatalFailure()) return;
    const auto x11 = morvek_test::read_png(dir / "capture.png");
    const auto window = morvek_test::read_png(dir / "window.png");
    ASSERT_TRUE(x11 && window);

    with_view([&](view::View& v) {
        morvek_test::DriverAllocations driver;
        testing::internal::CaptureStderr();
        const auto captured = v.capture(game(), playing_, debug_, dir / "offscreen.png");
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(captured) << captured.error();
    });
    const auto offscreen = morvek_test::read_png(dir / "offscreen.png");
    ASSERT_TRUE(offscreen);
    ASSERT_EQ(x11->width, 1280u);
    ASSERT_EQ(x11->height, 720u);
    ASSERT_EQ(offscreen->width, x11->width);
    ASSERT_EQ(offscreen->height, x11->height);
    // One thousandth of the 921600 pixels, 921, may be off by more than 2 in a channel. That
    // leaves room for small differences between the drivers but not for a moved or missing object.
    EXPECT_LE(differing(*x11, *offscreen), size_t(1280 * 720 / 1000)) << "the same picture on both drivers";

    // The window: the mark at its top left, the captured scene elsewhere.
    ASSERT_EQ(window->width, x11->width);
    ASSERT_EQ(window->height, x11->height);
    // Two points near opposite corners of the mark show that it fills its square. The two checks
    // after them look where it would land if the picture were flipped.
    EXPECT_EQ(texel(*window, 2, 2), kMagenta);
    EXPECT_EQ(texel(*window, kMark - 3, kMark - 3), kMagenta);
    EXPECT_NE(texel(*window, 2, 720 - 3), kMagenta) << "upside down";
    EXPECT_NE(texel(*window, 1280 - 3, 2), kMagenta) << "mirrored";
    // The skipped square is 2 pixels larger than the mark, so its edge cannot count as a
    // difference.
    EXPECT_LE(differing(*window, *x11, kMark + 2), size_t(1280 * 720 / 1000));
    std::filesystem::copy_file(dir / "window.png", morvek_test::output_dir() / "xvfb_window.png",
                               std::filesystem::copy_options::overwrite_existing);
}

// Runs only as the child of the test below: the frame the set-up shows
// while the programs compile, and the first frame of a mission while the
// scene's set is still being made, as the X server holds them in the window.
TEST_F(KitView, DISABLED_PreparingInsideXvfb) {
    const char* folder = std::getenv("MORVEK_XVFB_OUT");
    ASSERT_NE(folder, nullptr);
    morvek_test::ScopedEnv x11{{{"SDL_VIDEODRIVER", "x11"}}};
    with_view([&](view::View& v) {
        EXPECT_TRUE(v.overlay->primitives.empty()) << "the line goes once the programs are ready";
        // Called directly because the line shown during the set-up is already gone when this
        // callback runs.
        const auto shown = v.show_preparing();
        ASSERT_TRUE(shown) << shown.error();
        ASSERT_TRUE(*shown) << "presented";
        grab_window(v.window()->sdl(), std::filesystem::path(folder) / "preparing.png");
        // The scene's set is still unmade here. The single draw below presents the waiting line
        // and then finishes the set, so ready() is true afterwards while the window still shows
        // the line. That is why the grab can follow the draw.
        ASSERT_TRUE(v.waits(playing_));
        const auto waited = v.draw(game(), playing_, debug_);
        ASSERT_TRUE(waited) << waited.error();
        ASSERT_TRUE(*waited) << "presented";
        EXPECT_TRUE(v.ready());
        grab_window(v.window()->sdl(), std::filesystem::path(folder) / "waiting.png");
    });
}

TEST_F(KitView, UnderXvfbTheWindowSaysItIsPreparingTheShaders) {
    for (const char* tool : {"Xvfb", "ffmpeg"})
        if (!morvek_test::have_tool(tool)) GTEST_SKIP() << tool << " is needed";
    const TempDir dir;
    run_inside_xvfb("KitView.DISABLED_PreparingInsideXvfb", dir);
    if (HasFatalFailure()) return;
    for (const char* picture : {"preparing.png", "waiting.png"}) {
    SCOPED_TRACE(picture);
    const auto window = morvek_test::read_png(dir / picture);
    ASSERT_TRUE(window);
    ASSERT_EQ(window->width, 1280u);
    ASSERT_EQ(window->height, 720u);
    // Text-coloured pixels in a band at the centre, the cleared colour
    // everywhere else.
    constexpr uint32_t kHalfWidth = 200, kHalfHeight = 20;
    size_t text = 0, stray = 0;
    for (uint32_t y = 0; y < window->height; ++y)
        for (uint32_t x = 0; x < window->width; ++x) {
            const auto p = texel(*window, x, y);
            // The bounds are written as sums because the coordinates are unsigned. The band covers
            // columns 440 to 839 and rows 340 to 379.
            const bool centre = x + kHalfWidth >= 640 && x < 640 + kHalfWidth && y + kHalfHeight >= 360 &&
                                y < 360 + kHalfHeight;
            if (centre && p[0] > 128 && p[1] > 128 && p[2] > 128) ++text;
            // Joining the channels with OR gives 0 only for pure black, so one lit channel outside
            // the band is enough to count as stray. Alpha is left out.
            if (!centre && (p[0] | p[1] | p[2]) != 0) ++stray;
        }
    EXPECT_GT(text, 100u) << "the line's glyphs";
    // The band holds 400 x 40 = 16000 pixels, and fewer than 8000 of them may be light.
    EXPECT_LT(text, size_t(4 * kHalfWidth * kHalfHeight / 2)) << "text, not a filled box";
    EXPECT_EQ(stray, 0u);
    std::filesystem::copy_file(dir / picture, morvek_test::output_dir() / ("xvfb_" + std::string(picture)),
                               std::filesystem::copy_options::overwrite_existing);
    }
}

// Runs only as the child of the test below, where the window's context
// has a second one beside it: settings changed while the scene's set is
// still being made are prepared beside once it is, the old look drawing
// meanwhile, and the new look then gives the picture of the same change
// made at once.
TEST_F(KitView, DISABLED_AChangeWhileTheSetIsMadeInsideXvfb) {
    const char* folder = std::getenv("MORVEK_XVFB_OUT");
    ASSERT_NE(folder, nullptr);
    const std::filesystem::path out(folder);
    morvek_test::ScopedEnv x11{{{"SDL_VIDEODRIVER", "x11"}}};
    morvek_pc::settings::Settings s;
    // These settings are not applied during the set-up. The view holds them in later_graphics
    // until the scene's set is made, which is the state this test starts from.
    s.graphics.lighting.enabled = true;
    s.graphics.post.enabled = true;
    const auto capture = [&](view::View& v, const std::string& name) {
        testing::internal::CaptureStderr();
        const auto captured = v.capture(game(), playing_, debug_, out / name);
        testing::internal::GetCapturedStderr();
        // Only noted, as the lambda has to return a picture; a missing one is caught by the
        // assertion on both pictures at the end.
        EXPECT_TRUE(captured) << captured.error();
        return morvek_test::read_png(out / name);
    };
    std::optional<morvek_test::Picture> beside, at_once;
    with_view([&](view::View& v) {
        ASSERT_TRUE(v.renderer.device.can_build_beside());
        ASSERT_TRUE(v.later_graphics);
        // A copy of the look in use, to compare with while the change is under way.
        const auto before = v.renderer.graphics;
        v.front_end_shown = true;
        // Each call makes one piece of the set. The count is bounded a little above the number of
        // steps, so a set that never finishes fails the next check instead of hanging the test.
        for (size_t pieces = 0; !v.ready() && pieces <= morvek_pc::renderer::pipelines::Progress::kSteps + 1;
             ++pieces)
            v.prepare_later();
        ASSERT_TRUE(v.ready());
        EXPECT_TRUE(v.renderer.configuring()) << "the change is prepared beside";
        EXPECT_EQ(v.renderer.graphics, before);
        // graphics() already answers with the requested settings while renderer.graphics still has
        // the old ones. Code that needs to know what is being drawn must ask the renderer.
        EXPECT_EQ(v.graphics(), s.graphics);
        v.front_end_shown = false;
        EXPECT_FALSE(v.waits(playing_)) << "the scene draws with the old look meanwhile";
        // Drawing frames is what carries the change forward. The limit of 2000 turns a change that
        // never completes into a failure below.
        for (int frames = 0; v.renderer.configuring() && frames < 2000; ++frames) {
            const auto drawn = v.draw(game(), playing_, debug_);
            ASSERT_TRUE(drawn) << drawn.error();
            // Asked again after the draw, because that draw may have completed the change. The old
            // look is expected only while the work is still going on.
            if (v.renderer.configuring()) {
                EXPECT_EQ(v.renderer.graphics, before);
            }
        }
        EXPECT_FALSE(v.renderer.configuring());
        EXPECT_EQ(v.renderer.graphics, s.graphics);
        beside = capture(v, "beside.png");
    }, s);
    with_view([&](view::View& v) {
        ASSERT_TRUE(v.later_graphics);
        while (!v.renderer.ready()) v.renderer.prepare();
        v.renderer.configure(*v.later_graphics);
        // The change has just been applied by hand, so the waiting copy is dropped; left in place,
        // it would still count as a change to make.
        v.later_graphics.reset();
        at_once = capture(v, "at_once.png");
    }, s);
    ASSERT_TRUE(beside && at_once);
    ASSERT_EQ(beside->width, at_once->width);
    // No pixel may count as different, though differing() itself still lets each channel be off by
    // 2.
    EXPECT_EQ(differing(*beside, *at_once), 0u);
}

TEST_F(KitView, UnderXvfbAChangeWhileTheSetIsMadeIsPreparedBesideAndDrawsAsAtOnce) {
    for (const char* tool : {"Xvfb", "ffmpeg"})
        if (!morvek_test::have_tool(tool)) GTEST_SKIP() << tool << " is needed";
    const TempDir dir;
    // The pictures are compared inside the child, so its result is all the parent needs and no
    // file is read here.
    run_inside_xvfb("KitView.DISABLED_AChangeWhileTheSetIsMadeInsideXvfb", dir);
}

// The set-up leaves the scene's set for later: the front end, which covers
// the window, draws without it, one member is made between frames, and a
// mission's first frame makes the rest before the scene is drawn.
TEST_F(KitView, TheFrontEndDrawsBeforeTheSceneSetAndTheMissionWaitsForIt) {
    with_view([&](view::View& v) {
        morvek_test::DriverAllocations driver;
        EXPECT_FALSE(v.ready());
        const campaign::Screen front = campaign::screen::Frontend{};
        // While this is set, even the playing screen does not wait, because the page hides the
        // scene. Clearing it further down is what makes the same screen wait.
        v.front_end_shown = true;
        EXPECT_FALSE(v.waits(front));
        EXPECT_FALSE(v.waits(playing_)) << "the front end's page still covers it";
        EXPECT_FALSE(v.waits(campaign::screen::Inventory{}));
        auto drawn = v.draw(game(), front, debug_);
        ASSERT_TRUE(drawn) << drawn.error();
        EXPECT_TRUE(*drawn);
        // pending holds the progress of the set and goes away when the set is complete. It is
        // still here with next at 0, so drawing the front end made no part of the set.
        ASSERT_TRUE(v.renderer.pending) << "the covered scene was not drawn";
        EXPECT_EQ(v.renderer.pending->next, 0u);
        v.prepare_later();
        ASSERT_TRUE(v.renderer.pending);
        EXPECT_EQ(v.renderer.pending->next, 1u) << "one member between frames";

        v.front_end_shown = false;
        EXPECT_TRUE(v.waits(playing_));
        // A screen that is GUI alone draws no scene, so it does not wait even with the set
        // unfinished and the front end gone.
        EXPECT_FALSE(v.waits(campaign::screen::Launcher{}));
        drawn = v.draw(game(), playing_, debug_);
        ASSERT_TRUE(drawn) << drawn.error();
        EXPECT_TRUE(*drawn) << "the waiting frame is presented";
        EXPECT_TRUE(v.ready());
        EXPECT_TRUE(v.overlay->primitives.empty()) << "the line goes with the wait";
        EXPECT_FALSE(v.waits(playing_));
        // With the set complete there is nothing left to make, and a further call leaves the view
        // ready, so a loop may go on calling it between frames.
        v.prepare_later();
        EXPECT_TRUE(v.ready());
        driver.end();
    });
}

}  // namespace
