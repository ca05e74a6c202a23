// The "Integration diagnostics" row of the second game's settings, in the
// standalone native window and in the main window hosting the game, on the
// kit's disc: F1, Page Up (to the last page), Down and Enter open the window
// "Native JP integration" and close the menu, the picture shows the
// window's title bar, the report says it is open; a click on its close box
// closes it, and the report follows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/morvek2/native/campaign/inspect.h"
#include "pc/morvek2/native/window/application.h"
#include "pc/window/application.h"
#include "tests/support/application_builder.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/env.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/png_reader.h"
#include "tests/support/view_loop.h"

// Named: the unity build joins test files.
namespace morvek2_integration_window_test {

namespace platform = morvek_pc::host::platform;
namespace ev = platform::event;
namespace m2 = morvek_pc::morvek2::native;
using morvek_pc::controls::bindings::Key;

// The focused title bar of ImGui's dark style.
constexpr std::array<uint8_t, 3> kTitleBar{41, 74, 122};
// The title bar's rows: the font's 13 points and the frame padding.
constexpr uint32_t kTitleRows = 18;

// What a test does to one host: an event as the window system sends it, a
// frame, a screenshot of the frame as presented, the diagnostic report and
// the host's GUI context and menu.
struct Host {
    std::function<void(const platform::WindowEvent&)> send;
    std::function<void()> frame;
    std::function<std::optional<morvek_test::Picture>()> shot;
    std::function<nlohmann::json()> report;
    std::function<const ImGuiContext&()> gui;
    std::function<const m2::preferences::Menu&()> menu;
};

void press(Host& host, Key key, SDL_Scancode code) {
    const SDL_Event down = morvek_test::key_down(code), up = morvek_test::key_up(code);
    host.send({ev::KeyboardInput{key, true, false, false}, &down});
    host.frame();
    host.send({ev::KeyboardInput{key, false, false, false}, &up});
    host.frame();
}

void click(Host& host, int32_t x, int32_t y) {
    const SDL_Event moved = morvek_test::mouse_motion(x, y, 0, 0);
    host.send({ev::CursorMoved{double(x), double(y)}, &moved});
    host.frame();
    for (const bool pressed : {true, false}) {
        const SDL_Event button = morvek_test::mouse_button(SDL_BUTTON_LEFT, pressed);
        host.send({ev::MouseInput{platform::MouseButton::Left, pressed}, &button});
        host.frame();
    }
}

// The screen rectangle {left, top, right, bottom} of the integration window
// as the last frame built it; none when it built none.
std::optional<std::array<int32_t, 4>> window_box(const ImGuiContext& gui) {
    for (const ImGuiWindow* window : gui.Windows)
        if (window->Active && std::string_view(window->Name) == m2::campaign::inspect::kWindowTitle)
            return std::array<int32_t, 4>{int32_t(window->Pos.x), int32_t(window->Pos.y),
                                          int32_t(window->Pos.x + window->Size.x),
                                          int32_t(window->Pos.y + window->Size.y)};
    return std::nullopt;
}

// The title bar's pixels in the top rows of `box`.
size_t title_pixels(const morvek_test::Picture& picture, const std::array<int32_t, 4>& box) {
    size_t n = 0;
    for (int32_t y = std::max(box[1], 0); y < box[1] + int32_t(kTitleRows) && y < int32_t(picture.height); ++y)
        for (int32_t x = std::max(box[0], 0); x < box[2] && x < int32_t(picture.width); ++x) {
            const uint8_t* p = &picture.rgba[(size_t(y) * picture.width + size_t(x)) * 4];
            n += p[0] == kTitleBar[0] && p[1] == kTitleBar[1] && p[2] == kTitleBar[2];
        }
    return n;
}

void row_opens_and_close_box_closes(Host& host) {
    host.frame();
    ASSERT_FALSE(window_box(host.gui()));
    EXPECT_EQ(host.report()["runtime"]["integration_diagnostics_open"], false);
    // The row is the second of the last page.
    press(host, Key::F1, SDL_SCANCODE_F1);
    ASSERT_TRUE(host.menu().open());
    press(host, Key::PageUp, SDL_SCANCODE_PAGEUP);
    press(host, Key::ArrowDown, SDL_SCANCODE_DOWN);
    press(host, Key::Enter, SDL_SCANCODE_RETURN);
    EXPECT_FALSE(host.menu().open()) << host.menu().message();
    ASSERT_TRUE(host.menu().diagnostics) << host.menu().message();
    EXPECT_EQ(host.report()["runtime"]["integration_diagnostics_open"], true);
    host.frame();  // a new GUI window shows from its second frame
    const std::optional<std::array<int32_t, 4>> box = window_box(host.gui());
    ASSERT_TRUE(box);
    const std::optional<morvek_test::Picture> open = host.shot();
    ASSERT_TRUE(open);
    const size_t width = size_t((*box)[2] - (*box)[0]);
    EXPECT_GT(title_pixels(*open, *box), width * (kTitleRows - 4)) << "the title bar across the window's top";

    // The close box at the title bar's right end.
    click(host, (*box)[2] - 10, (*box)[1] + 10);
    EXPECT_FALSE(host.menu().diagnostics);
    EXPECT_FALSE(host.menu().open());
    EXPECT_EQ(host.report()["runtime"]["integration_diagnostics_open"], false);
    host.frame();
    EXPECT_FALSE(window_box(host.gui()));
    const std::optional<morvek_test::Picture> closed = host.shot();
    ASSERT_TRUE(closed);
    EXPECT_LT(title_pixels(*closed, *box), width) << "the window gone";
}

// The newest picture of a screenshot folder.
std::optional<morvek_test::Picture> newest(const std::filesystem::path& folder) {
    std::optional<std::filesystem::path> latest;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (!latest || entry.last_write_time() >= std::filesystem::last_write_time(*latest)) latest = entry.path();
    if (!latest) return std::nullopt;
    auto picture = morvek_test::read_png(*latest);
    std::filesystem::remove(*latest);
    return picture;
}

TEST(Morvek2IntegrationWindow, TheRowOpensItInTheNativeWindowAndItsCloseBoxClosesIt) {
    morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    const morvek_test::TempDir folder, shots;
    morvek_test::ScopedEnv screenshots{{{"MORVEK_SCREENSHOTS", shots.path().string()}}};
    auto playback = morvek_test::kit_campaign(1);
    ASSERT_TRUE(playback.ok()) << playback.error();
    m2::window::Application app(std::move(playback).value(), {}, folder.path() / "settings.json",
                                morvek_pc::controls::Controls{}, std::nullopt, m2::preferences::Menu{},
                                morvek_pc::settings::library::Manager::make(folder.path() / "presets.json"));
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    app.clock = [&now] { return now; };
    app.last_frame = now;
    app.paused = true;
    const morvek_assets::Status ran = morvek_test::with_loop([&](platform::ActiveEventLoop& loop) {
        morvek_test::DriverAllocations driver;
        app.resumed(loop);
        ASSERT_TRUE(app.view) << app.failure.value_or("");
        Host host{
            [&](const platform::WindowEvent& e) { app.window_event(loop, app.view->window->id(), e); },
            [&] {
                now += std::chrono::milliseconds(17);
                app.frame(loop);
            },
            [&] {
                const SDL_Event down = morvek_test::key_down(SDL_SCANCODE_F9), up = morvek_test::key_up(SDL_SCANCODE_F9);
                app.window_event(loop, app.view->window->id(), {ev::KeyboardInput{Key::F9, true, false, false}, &down});
                app.window_event(loop, app.view->window->id(), {ev::KeyboardInput{Key::F9, false, false, false}, &up});
                now += std::chrono::milliseconds(17);
                app.frame(loop);
                EXPECT_EQ(app.menu.message(), "Screenshot saved; path in terminal");
                return newest(shots.path());
            },
            [&] {
                const auto bytes = app.diagnostic_report(false);
                EXPECT_TRUE(bytes.ok()) << bytes.error();
                return bytes.ok() ? nlohmann::json::parse(bytes.value()) : nlohmann::json{};
            },
            [&]() -> const ImGuiContext& { return *app.view->overlay->context; },
            [&]() -> const m2::preferences::Menu& { return app.menu; },
        };
        testing::internal::CaptureStderr();
        row_opens_and_close_box_closes(host);
        (void)testing::internal::GetCapturedStderr();
        app.view.reset();
    });
    ASSERT_TRUE(ran.ok()) << ran.error();
}

TEST(Morvek2IntegrationWindow, TheRowOpensItInTheHostedGameAndItsCloseBoxClosesIt) {
    morvek_test::ApplicationBuilder b;
    const morvek_test::TempDir shots;
    b.env.set("MORVEK_SCREENSHOTS", shots.path().string());
    auto app = b.built();
    ASSERT_TRUE(app);
    const platform::WindowEvent redraw{ev::RedrawRequested{}, nullptr};
    const bool ran = morvek_test::with_app_view(*app, [&](platform::ActiveEventLoop&) {
        morvek_pc::window::morvek2::native::Native& n = morvek_test::host_kit(*app);
        app->paused = true;
        const auto frame = [&] {
            b.clock.advance(std::chrono::milliseconds(17));
            const morvek_assets::Status drawn = app->hosted.event(redraw);
            EXPECT_TRUE(drawn.ok()) << drawn.error();
        };
        Host host{
            [&](const platform::WindowEvent& e) {
                const morvek_assets::Status handled = app->hosted.event(e);
                EXPECT_TRUE(handled.ok()) << handled.error();
            },
            frame,
            [&] {
                n.screenshot = true;
                frame();
                EXPECT_EQ(n.menu.message(), "Screenshot saved; path in terminal");
                return newest(shots.path());
            },
            [&] {
                const auto bytes = app->play.diagnostic_report();
                EXPECT_TRUE(bytes.ok()) << bytes.error();
                return bytes.ok() ? nlohmann::json::parse(bytes.value()) : nlohmann::json{};
            },
            [&]() -> const ImGuiContext& { return *app->view->overlay->context; },
            [&]() -> const m2::preferences::Menu& { return n.menu; },
        };
        testing::internal::CaptureStderr();
        row_opens_and_close_box_closes(host);
        (void)testing::internal::GetCapturedStderr();
    });
    ASSERT_TRUE(ran) << "no game view";
}

}  // namespace morvek2_integration_window_test
