/*
 * Runs a test's code once inside a platform event loop's first resume and turns set-up and run
 * failures into results. Both entry points make a loop, give it a ViewOnce holding the body, and
 * return once the handler's exit() has ended the run. with_view also builds a View in that
 * callback, which returns nothing, so a set-up error travels out through a captured optional.
 */
#include "tests/support/view_loop.h"

#include <imgui.h>

#include <cstdio>
#include <optional>
#include <string>

#include "core/game/game.h"
#include "pc/settings/settings.h"
#include "pc/host/platform.h"
#include "pc/window/view/view.h"
#include "tests/support/driver_allocations.h"

namespace morvek_test {

namespace {

namespace platform = morvek_pc::host::platform;

// Runs its body once, on the loop's first resume, then leaves the loop.
struct ViewOnce : platform::Handler {
    std::function<void(platform::ActiveEventLoop&)> body;
    void resumed(platform::ActiveEventLoop& loop) override {
        body(loop);
        loop.exit();
    }
    void window_event(platform::ActiveEventLoop&, platform::WindowId, const platform::WindowEvent&) override {}
    void device_event(platform::ActiveEventLoop&, platform::DeviceId, const platform::DeviceEvent&) override {}
    // Also ends a loop that gets as far as waiting, so that a test cannot sit idle in it.
    void about_to_wait(platform::ActiveEventLoop& loop) override { loop.exit(); }
    void exiting(platform::ActiveEventLoop&) override {}
};

}  // namespace

morvek_assets::Status with_loop(const std::function<void(platform::ActiveEventLoop&)>& body) {
    // The lambda limits `driver` to the loop's creation; the body runs after its scope has closed.
    auto loop = [] {
        DriverAllocations driver;
        return platform::EventLoop::create();
    }();
    if (!loop) return morvek_assets::fail(loop.error());
    ViewOnce handler;
    handler.body = body;
    if (const auto ran = loop->run(handler); !ran) return morvek_assets::fail(ran.error());
    return {};
}

morvek_assets::Result<bool> with_view(const morvek_assets::game::GameAssets& disc, const morvek_core::game::Game& game,
                                      const morvek_pc::settings::Settings& settings,
                                      const std::function<void(morvek_pc::window::view::View&)>& body) {
    auto loop = [] {
        DriverAllocations driver;
        return platform::EventLoop::create();
    }();
    // Skipped by the caller; why is said, since under a virtual X server a display
    // that went away reads the same as none.
    if (!loop) {
        std::fprintf(stderr, "No SDL video: %s\n", loop.error().c_str());
        return false;
    }
    std::optional<std::string> failed;
    ViewOnce handler;
    handler.body = [&](platform::ActiveEventLoop& active) {
        DriverAllocations driver;
        auto made = morvek_pc::window::view::View::create(active, disc, game, settings);
        // Ended by hand before the body, which shares this scope: what the test itself allocates
        // stays outside the exemption.
        driver.end();
        if (!made) {
            failed = made.error();
            return;
        }
        // `made` is destroyed when this lambda returns, before run() does, so the body must not
        // keep the reference.
        body(*made);
    };
    if (const auto ran = loop->run(handler); !ran) return morvek_assets::fail(ran.error());
    if (failed) return morvek_assets::fail(*failed);
    // The view's GUI contexts are freed: none may be left current.
    if (ImGui::GetCurrentContext()) return morvek_assets::fail("A GUI context is left current after the view");
    return true;
}

}  // namespace morvek_test
