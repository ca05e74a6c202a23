#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>

#include "pc/morvek2/native/window/application.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/env.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/native_sessions.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::morvek2::native::window::window_test {
namespace {

namespace platform = ::morvek_pc::window::platform;
namespace ev = platform::event;
namespace content = campaign::content;
using ::morvek_pc::controls::bindings::Key;
using Clock = std::chrono::steady_clock;
using morvek_test::CampaignDisc;

// A real event loop on SDL's off-screen driver, for the length of `body`.
class Once final : public platform::Handler {
public:
    explicit Once(std::function<void(platform::ActiveEventLoop&)> body) : body_(std::move(body)) {}
    void resumed(platform::ActiveEventLoop& loop) override {
        body_(loop);
        loop.exit();
    }
    void window_event(platform::ActiveEventLoop&, platform::WindowId, const platform::WindowEvent&) override {}
    void device_event(platform::ActiveEventLoop&, platform::DeviceId, const platform::DeviceEvent&) override {}
    void about_to_wait(platform::ActiveEventLoop& loop) override { loop.exit(); }
    void exiting(platform::ActiveEventLoop&) override {}

private:
    std::function<void(platform::ActiveEventLoop&)> body_;
};

void with_loop(const std::function<void(platform::ActiveEventLoop&)>& body) {
    morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    auto loop = [] {
        morvek_test::DriverAllocations driver;
        return platform::EventLoop::create();
    }();
    ASSERT_TRUE(loop.ok()) << loop.error();
    Once handler(body);
    const auto ran = loop.value().run(handler);
    ASSERT_TRUE(ran.ok()) << ran.error();
}

// The campaign at hero 0's training area, its content set by the caller.
campaign::Playback playback_at(size_t sequence) {
    auto made = campaign::Playback::create(CampaignDisc::shared().input(), true, sequence, 2,
                                           morvek_test::kNativeSessionSeed, campaign::Loadout{}, std::nullopt);
    EXPECT_TRUE(made.ok()) << made.error();
    return std::move(made).value();
}

campaign::Playback gameplay() {
    campaign::Playback p = playback_at(morvek_test::kSessionSequences[0]);
    const Status loaded = p.load_current();
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(p.content.tag(), 5);
    return p;
}

// The application with a clock the test moves.
struct Window {
    morvek_test::TempDir folder;
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
    Application app;

    explicit Window(campaign::Playback playback, settings::Settings settings = {})
        : app(std::move(playback), std::move(settings), folder.path() / "settings.json",
              ::morvek_pc::controls::Controls{}, std::nullopt, preferences::Menu{},
              settings::library::Manager::make(folder.path() / "presets.json")) {
        app.clock = [this] { return now; };
        app.last_frame = now;
    }

    void press(platform::ActiveEventLoop& loop, Key key, bool consumed = false, bool repeat = false) {
        app.key_event(loop, ev::KeyboardInput{key, true, repeat, false}, consumed);
    }
    void release(platform::ActiveEventLoop& loop, Key key) {
        app.key_event(loop, ev::KeyboardInput{key, false, false, false}, false);
    }
    // `frames` redraws at `rate` per second.
    void run(platform::ActiveEventLoop& loop, int frames, int rate) {
        for (int i = 0; i < frames; ++i) {
            now += std::chrono::nanoseconds((1'000'000'000 + rate - 1) / rate);
            app.frame(loop);
        }
    }
};

content::Title title(bool notice) {
    content::Title c{title::Title::load(CampaignDisc::shared().input()).value()};
    c.screen.state.notice = notice;
    return c;
}
content::MissionSelection selection() {
    return content::MissionSelection{selection::Selection::load(CampaignDisc::shared().input(),
                                                                morvek_core::morvek2::progress::Progress{}, false)
                                         .value()};
}
content::Movie movie() { return content::Movie{film::Movie::open(CampaignDisc::shared().input(), std::nullopt).value()}; }
content::Results results() {
    return content::Results{
        results::Results::load(CampaignDisc::shared().input(), morvek_core::morvek2::progress::Results{}).value()};
}

// The index of the queued campaign action, none when nothing is queued.
std::optional<size_t> queued(const campaign::Playback& p) {
    if (!p.action) return std::nullopt;
    return p.action->index();
}

constexpr size_t kContinue = 0, kRetry = 1, kLeave = 2, kToSelection = 5;

struct KeyCase {
    const char* name;
    std::function<void(Window&)> setup;
    Key key;
    std::optional<size_t> action;
    bool paused;
    bool ended;
    std::string notice;
};

KeyCase row(const char* name, std::function<void(Window&)> setup, Key key, std::optional<size_t> action,
            bool paused = false, bool ended = false, std::string notice = {}) {
    return KeyCase{name, std::move(setup), key, action, paused, ended, std::move(notice)};
}

TEST(Morvek2NativeWindowKeys, TableOfContentsStatesAndKeys) {
    auto on = [](auto make) { return [make](Window& w) { w.app.playback.content.value = make(); }; };
    const std::vector<KeyCase> cases = {
        row("Enter on the title", on([] { return title(false); }), Key::Enter, kContinue),
        row("Enter on the selection", on(selection), Key::Enter, kContinue),
        row("Enter on results", on(results), Key::Enter, kContinue),
        row("Enter on mission failed", on([] { return content::MissionFailed{}; }), Key::Enter, kRetry),
        row("Enter on campaign complete", on([] { return content::CampaignComplete{}; }), Key::NumpadEnter, kRetry),
        row("Enter on a movie", on(movie), Key::Enter, std::nullopt),
        row("Enter in gameplay", [](Window&) {}, Key::Enter, std::nullopt),
        row("Enter with the menu open",
         [on](Window& w) {
             on([] { return title(false); })(w);
             w.app.menu.settings.open = true;
         },
         Key::Enter, std::nullopt),
        row("Enter while the death hold shows",
         [](Window& w) {
             w.app.playback.hold.pending = campaign::death::Pending{w.app.playback.run, {}};
         },
         Key::Enter, kContinue),
        row("Escape in gameplay", [](Window&) {}, Key::Escape, std::nullopt, false, true),
        row("Escape on the selection", on(selection), Key::Escape, kLeave),
        row("Escape on the title's notice", on([] { return title(true); }), Key::Escape, kContinue),
        row("Escape on the title", on([] { return title(false); }), Key::Escape, std::nullopt, false, true),
        row("Escape with the menu open goes back",
         [](Window& w) { w.app.menu.settings.open = true; }, Key::Escape, std::nullopt),
        row("F3 pauses", [](Window&) {}, Key::F3, std::nullopt, true),
        row("F4 unpaused does nothing", [](Window&) {}, Key::F4, std::nullopt),
        row("F4 with a failure does nothing",
         [](Window& w) {
             w.app.paused = true;
             w.app.failure = "broken";
         },
         Key::F4, std::nullopt, true),
        row("F2 with the menu open does nothing", [](Window& w) { w.app.menu.settings.open = true; }, Key::F2,
         std::nullopt),
        row("F10 with the menu open does nothing", [](Window& w) { w.app.menu.settings.open = true; }, Key::F10,
         std::nullopt),
        row("F2 answers", [](Window&) {}, Key::F2, std::nullopt, false, false,
         "The free camera is not available in this build"),
        row("F10 answers", [](Window&) {}, Key::F10, std::nullopt, false, false,
         "The clean photo view is not available in this build"),
        row("F6 quits", [](Window&) {}, Key::F6, std::nullopt, false, true),
        row("F11 before the window", [](Window&) {}, Key::F11, std::nullopt, false, false,
         "Wait for the game window before using savestates"),
    };
    with_loop([&](platform::ActiveEventLoop& loop) {
        for (const KeyCase& c : cases) {
            SCOPED_TRACE(c.name);
            Window w(gameplay());
            c.setup(w);
            const uint64_t tick = w.app.playback.content.tick();
            w.press(loop, c.key);
            EXPECT_EQ(queued(w.app.playback), c.action);
            EXPECT_EQ(w.app.paused, c.paused);
            EXPECT_EQ(w.app.exit_requested, c.ended);
            EXPECT_EQ(w.app.menu.message, c.notice);
            EXPECT_EQ(w.app.playback.content.tick(), tick);
        }
    });
}

TEST(Morvek2NativeWindowKeys, EscapeWithTheMenuOpenClosesItAndTheGameKeepsRunning) {
    with_loop([](platform::ActiveEventLoop& loop) {
        Window w(gameplay());
        w.press(loop, Key::F1);
        EXPECT_TRUE(w.app.menu.open());
        w.press(loop, Key::Escape);
        EXPECT_FALSE(w.app.menu.open());
        EXPECT_FALSE(w.app.exit_requested);
    });
}

TEST(Morvek2NativeWindowKeys, AKeyHeldWhileTheBindingEditorWaitsReachesTheEditorOnceAndNeverTheGame) {
    with_loop([](platform::ActiveEventLoop& loop) {
        Window w(gameplay());
        w.app.menu.settings.open = true;  // the editor lives in the menu
        w.app.controls.editor.open = true;
        w.app.controls.editor.capture = ::morvek_pc::controls::editor::Capture{0, ::morvek_pc::controls::bindings::Target::Up,
                                                                             ::morvek_pc::controls::editor::Device::Keyboard};
        w.press(loop, Key::KeyJ);
        for (int i = 0; i < 3; ++i) w.press(loop, Key::KeyJ, false, true);
        EXPECT_FALSE(w.app.controls.editor.capture.has_value());
        EXPECT_EQ(w.app.controls.bindings[::morvek_pc::controls::bindings::Target::Up].keys[0], Key::KeyJ);
        EXPECT_FALSE(w.app.controls.held(Key::KeyJ));
        w.release(loop, Key::KeyJ);
        EXPECT_FALSE(w.app.controls.held(Key::KeyJ));
    });
}

TEST(Morvek2NativeWindowKeys, PressesReachTheControlsOnlyForTheGameAndReleasesAlways) {
    with_loop([](platform::ActiveEventLoop& loop) {
        Window w(gameplay());
        w.press(loop, Key::KeyW);
        EXPECT_TRUE(w.app.controls.held(Key::KeyW));
        w.app.menu.settings.open = true;
        w.release(loop, Key::KeyW);
        EXPECT_FALSE(w.app.controls.held(Key::KeyW));
        w.press(loop, Key::KeyW);
        EXPECT_FALSE(w.app.controls.held(Key::KeyW));
        w.app.menu.settings.open = false;
        w.press(loop, Key::KeyA, true);  // taken by the GUI
        EXPECT_FALSE(w.app.controls.held(Key::KeyA));
        // Backspace is the films' fast-forward key only.
        w.press(loop, Key::Backspace);
        EXPECT_FALSE(w.app.controls.held(Key::Backspace));
        w.app.playback.content.value = movie();
        w.press(loop, Key::Backspace);
        EXPECT_TRUE(w.app.controls.held(Key::Backspace));
    });
}

TEST(Morvek2NativeWindowKeys, F8FlipsTheRetroLookAndWritesTheSettings) {
    with_loop([](platform::ActiveEventLoop& loop) {
        Window w(gameplay());
        ASSERT_FALSE(w.app.settings.retro);
        w.press(loop, Key::F8);
        EXPECT_TRUE(w.app.settings.retro);
        std::ifstream in(w.app.settings_path);
        ASSERT_TRUE(in.good());
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("\"retro\": true"), std::string::npos) << text.str();
        EXPECT_FALSE(w.app.failure.has_value());
    });
}

TEST(Morvek2NativeWindowKeys, F9AsksTheNextFrameForAScreenshotWithTheMenuClosed) {
    with_loop([](platform::ActiveEventLoop& loop) {
        Window w(gameplay());
        w.app.menu.settings.open = true;
        w.press(loop, Key::F9);
        EXPECT_TRUE(w.app.menu.screenshot);
        EXPECT_FALSE(w.app.menu.open());
    });
}

// --- Frames -----------------------------------------------------------------------------

TEST(Morvek2NativeWindowFrame, OneSecondAtSixtyFramesTakesThirtyTicks) {
    with_loop([](platform::ActiveEventLoop& loop) {
        Window w(gameplay());
        const uint64_t start = w.app.playback.content.tick();
        w.run(loop, 60, 60);
        EXPECT_FALSE(w.app.failure.has_value()) << w.app.failure.value_or("");
        EXPECT_EQ(w.app.playback.content.tick() - start, 30u);
        EXPECT_EQ(w.app.transport.updates, 30u);
        EXPECT_NEAR(w.app.fps, 60.0f, 0.5f);
        EXPECT_EQ(fps_label(59.7f), "60 FPS");
    });
}

TEST(Morvek2NativeWindowFrame, PausedTakesNoTicksAndDropsTheAccumulatedTime) {
    with_loop([](platform::ActiveEventLoop& loop) {
        Window w(gameplay());
        w.run(loop, 1, 45);  // two thirds of a tick accumulated
        ASSERT_NE(w.app.transport.accumulator, 0u);
        const uint64_t start = w.app.playback.content.tick();
        w.press(loop, Key::F3);
        w.run(loop, 30, 60);
        EXPECT_EQ(w.app.playback.content.tick(), start);
        EXPECT_EQ(w.app.transport.accumulator, 0u);
        // F4 steps exactly one tick while paused.
        w.press(loop, Key::F4);
        EXPECT_EQ(w.app.playback.content.tick(), start + 1);
        EXPECT_TRUE(w.app.paused);
    });
}

TEST(Morvek2NativeWindowFrame, LosingFocusWithPauseOnDefocusStopsTicks) {
    with_loop([](platform::ActiveEventLoop& loop) {
        settings::Settings s;
        s.pause_on_defocus = true;
        Window w(gameplay(), s);
        w.app.focused = false;
        const uint64_t start = w.app.playback.content.tick();
        w.run(loop, 30, 60);
        EXPECT_EQ(w.app.playback.content.tick(), start);
        w.app.focused = true;
        w.run(loop, 30, 60);
        EXPECT_EQ(w.app.playback.content.tick(), start + 15);
    });
}

TEST(Morvek2NativeWindowFrame, AFrameDeltaBelowZeroCountsAsNothing) {
    with_loop([](platform::ActiveEventLoop& loop) {
        Window w(gameplay());
        const uint64_t start = w.app.playback.content.tick();
        w.now -= std::chrono::seconds(5);
        w.app.frame(loop);
        EXPECT_EQ(w.app.playback.content.tick(), start);
        EXPECT_EQ(w.app.last_frame, w.now);
        EXPECT_FALSE(w.app.failure.has_value());
    });
}

TEST(Morvek2NativeWindowFrame, AFailurePausesIsPrintedOnceAndStaysTheRunsErrorAfterF3) {
    with_loop([](platform::ActiveEventLoop& loop) {
        Window w(gameplay());
        w.run(loop, 10, 60);
        const uint64_t tick = w.app.playback.content.tick();
        testing::internal::CaptureStderr();
        w.app.fail("the world broke");
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, "Native JP sequence " + std::to_string(w.app.playback.run.sequence) + ", tick " +
                               std::to_string(tick) + ": the world broke\n");
        EXPECT_TRUE(w.app.paused);
        w.run(loop, 10, 60);
        EXPECT_EQ(w.app.playback.content.tick(), tick);  // a failure halts the ticks
        w.press(loop, Key::F3);
        EXPECT_FALSE(w.app.paused);
        EXPECT_EQ(w.app.failure, "the world broke");
    });
}

TEST(Morvek2NativeWindowFrame, TheMenusMissionSelectionQueuesItsActionAndResumes) {
    with_loop([](platform::ActiveEventLoop&) {
        Window w(gameplay());
        w.app.paused = true;
        w.app.menu.settings.open = true;
        w.app.menu_views = {true, false, false, false};
        w.app.controls.key(Key::KeyW, true);
        preferences::Action action;
        action.mission_selection = true;
        w.app.carry_out(action);
        EXPECT_EQ(queued(w.app.playback), kToSelection);
        EXPECT_FALSE(w.app.menu.open());
        EXPECT_FALSE(w.app.paused);
        EXPECT_FALSE(w.app.controls.held(Key::KeyW));  // the held input released
    });
}

TEST(Morvek2NativeWindowFrame, HeldControlsLastFromFrameToFrameWhileTheMenuStaysClosed) {
    with_loop([](platform::ActiveEventLoop& loop) {
        Window w(gameplay());
        w.press(loop, Key::KeyW);
        w.run(loop, 3, 60);
        EXPECT_TRUE(w.app.controls.held(Key::KeyW));
        // Closing the menu releases them once.
        w.app.menu.settings.open = true;
        w.run(loop, 1, 60);
        w.app.controls.key(Key::KeyW, true);
        w.app.menu.settings.open = false;
        w.run(loop, 1, 60);
        EXPECT_FALSE(w.app.controls.held(Key::KeyW));
        w.app.controls.key(Key::KeyW, true);
        w.run(loop, 2, 60);
        EXPECT_TRUE(w.app.controls.held(Key::KeyW));
    });
}

// --- The menu's answers the window relies on ----------------------------------------------

TEST(Morvek2NativeWindowMenu, BackClosesTheInnermostThingFirst) {
    morvek_test::TempDir folder;
    ::morvek_pc::controls::Controls controls;
    settings::library::Manager presets = settings::library::Manager::make(folder.path() / "presets.json");
    preferences::Menu menu;
    menu.settings.open = true;
    menu.settings.subwindow_open = true;
    menu.randomizer.emplace();
    menu.randomizer->open = true;
    presets.open = true;
    controls.key(Key::KeyW, true);
    menu.back(controls, presets);
    EXPECT_FALSE(menu.settings.subwindow_open);
    EXPECT_TRUE(menu.randomizer_open());
    EXPECT_FALSE(controls.held(Key::KeyW));  // the key that went back never reaches the game
    menu.back(controls, presets);
    EXPECT_FALSE(menu.randomizer_open());
    EXPECT_TRUE(presets.open);
    menu.back(controls, presets);
    EXPECT_FALSE(presets.open);
    EXPECT_TRUE(menu.open());
    menu.diagnostics = true;
    menu.back(controls, presets);
    EXPECT_FALSE(menu.open());
    EXPECT_FALSE(menu.diagnostics);
}

TEST(Morvek2NativeWindowMenu, ScreenshotResultsBecomeTheNotice) {
    preferences::Menu menu;
    menu.screenshot_result(std::filesystem::path("shot.png"));
    EXPECT_EQ(menu.message, "Screenshot saved; path in terminal");
    testing::internal::CaptureStderr();
    menu.screenshot_result(morvek_assets::fail("disk full"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Screenshot: disk full\n");
    EXPECT_EQ(menu.message, "Screenshot: disk full");
    EXPECT_EQ(menu.tools.notice.text, "Screenshot: disk full");
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::window::window_test
