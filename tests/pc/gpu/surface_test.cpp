// The window surface on SDL's off-screen video driver, which gives windows
// an EGL context without a display server.
#include "pc/gpu/surface.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/driver_allocations.h"
#include "tests/support/env.h"
#include "tests/support/gpu_device.h"

namespace {

namespace gpu = morvek_pc::gpu;

using morvek_test::DriverAllocations;

// Gives each test a hidden 96 by 48 window, the size the first configuration below uses, or skips
// the test where SDL cannot provide one.
class WindowSurface : public ::testing::Test {
protected:
    void SetUp() override {
        morvek_test::pin_software_driver();
        DriverAllocations ignored;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "No EGL display for SDL: " << SDL_GetError();
        // SDL applies its GL attributes when it creates a window, so the preparation has to come
        // first.
        gpu::Instance::prepare_window();
        window_ = SDL_CreateWindow("Morvek", 0, 0, 96, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) GTEST_SKIP() << "No EGL display for SDL: " << SDL_GetError();
    }
    // The video subsystem stays up: shutting it down unloads the driver
    // with the allocations it keeps for the process.
    void TearDown() override {
        // Runs after a skip in `SetUp` too, when there may be no window.
        if (window_) SDL_DestroyWindow(window_);
    }

    // Constructed with the fixture, so the variable is in place before `SetUp` starts the video
    // subsystem, which is when SDL reads it.
    morvek_test::ScopedEnv env_{{{"SDL_VIDEODRIVER", "offscreen"}}};
    SDL_Window* window_ = nullptr;
};

TEST_F(WindowSurface, AcquiresTheConfiguredSizeAndPresents) {
    {
        // The enclosing block makes the device, surface and instance go, in that order, before
        // `TearDown` destroys the window they were made for.
        DriverAllocations ignored;
        auto instance = gpu::Instance::window(window_);
        // Ended by hand because `instance` has to outlive this stretch, so the two cannot share a
        // smaller block.
        ignored.end();
        ASSERT_TRUE(instance) << instance.error();
        auto surface = gpu::Surface::create(*instance);
        ASSERT_TRUE(surface) << surface.error();
        const auto capabilities = surface->capabilities();
        EXPECT_THAT(capabilities.formats,
                    ::testing::ElementsAre(gpu::TextureFormat::Rgba8Unorm, gpu::TextureFormat::Rgba8UnormSrgb));
        EXPECT_THAT(capabilities.present_modes,
                    ::testing::ElementsAre(gpu::PresentMode::Fifo, gpu::PresentMode::Immediate));

        const auto& adapter = instance->adapter();
        auto device = adapter.request_device({"Morvek renderer", 0, gpu::Limits{}});
        ASSERT_TRUE(device) << device.error();
        morvek_test::fail_on_gpu_errors(*device);
        EXPECT_FALSE(surface->acquire()) << "not configured yet";
        surface->configure(*device, {96, 48, gpu::TextureFormat::Rgba8Unorm, gpu::PresentMode::Immediate});

        auto first = surface->acquire();
        ASSERT_TRUE(first) << first.error();
        EXPECT_EQ(first->size().width, 96u);
        EXPECT_EQ(first->size().height, 48u);
        EXPECT_EQ(first->format(), gpu::TextureFormat::Rgba8Unorm);
        auto encoder = device->create_command_encoder("Overlay");
        // The returned pass is not kept, so it ends with this statement, before `finish`. Clearing
        // to red is all it does.
        encoder.begin_render_pass(
            {"Overlay", {{first->create_view(), std::nullopt, gpu::LoadOp::Clear, {1, 0, 0, 1}}}, std::nullopt});
        device->queue().submit(encoder.finish());
        {
            DriverAllocations swap;
            surface->present();
        }
        auto again = surface->acquire();
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *first) << "the same size keeps the texture";

        // The size SDL reports is the one it asked for, granted or not: the
        // texture follows the configuration, which the window keeps to its
        // real size.
        SDL_SetWindowSize(window_, 40, 30);
        auto asked = surface->acquire();
        ASSERT_TRUE(asked);
        EXPECT_EQ(*asked, *first) << "SDL's size alone changes nothing";
        // This call is what changes the size: the next `acquire` returns a different texture, not
        // the old one resized.
        surface->configure(*device, {40, 30, gpu::TextureFormat::Rgba8Unorm, gpu::PresentMode::Immediate});
        auto resized = surface->acquire();
        ASSERT_TRUE(resized);
        EXPECT_EQ(resized->size().width, 40u);
        EXPECT_EQ(resized->size().height, 30u);
        EXPECT_NE(*resized, *first);
        // Below 1 a side is 1.
        surface->configure(*device, {0, 0, gpu::TextureFormat::Rgba8Unorm, gpu::PresentMode::Immediate});
        auto smallest = surface->acquire();
        ASSERT_TRUE(smallest);
        EXPECT_EQ(smallest->size().width, 1u);
        EXPECT_EQ(smallest->size().height, 1u);
        {
            DriverAllocations swap;
            surface->present();
        }
        // Lets submitted work finish while the device and surface still exist.
        device->poll(gpu::PollMode::Wait);
    }
}

TEST_F(WindowSurface, HeadlessInstancesHaveNoSurface) {
    std::string why_not;
    // Probes for a usable GL device only to skip with a reason where there is none; the headless
    // instance below is made separately.
    if (!morvek_test::gl_device(gpu::Profile::Full, &why_not)) GTEST_SKIP() << why_not;
    auto headless = gpu::Instance::headless();
    ASSERT_TRUE(headless) << headless.error();
    // A headless instance has no window to present to, so the result holds no surface.
    EXPECT_FALSE(gpu::Surface::create(*headless));
}

}  // namespace
