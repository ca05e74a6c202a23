/*
 * Drives the window's Application with key presses, frames and drawing, on a clock the test moves
 * and over a campaign playback from the shared fixture disc. A key goes through press() to
 * key_event(), which may hold it in the controls, change the menu or queue an action on the
 * playback. Time goes through run(), which moves `now` on before frame() turns the distance from
 * last_frame into ticks, thirty a second. The key and frame tests open no view and look at state
 * alone; the drawing tests wrap the same Window in Drawn, call open() first, and then compare
 * screenshots or read ImGui's window list. The two tests of the menu by itself need neither loop
 * nor window.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/format.h"
#include "pc/morvek2/native/campaign/controls.h"
#include "pc/morvek2/native/window/application.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/env.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/native_sessions.h"
#include "tests/support/png_reader.h"
#include "tests/support/screenshot_names.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_loop.h"
#include "tests/support/virtual_pad.h"

namespace morvek_pc::morvek2::native::window::window_test {
namespace {

namespace platform = ::morvek_pc::host::platform;
namespace ev = platform::event;
namespace content = campaign::content;
using ::morvek_pc::controls::bindings::Key;
using Clock = std::chrono::steady_clock;
using morvek_test::CampaignDisc;

// A real event loop on SDL's off-screen driver, for the length of `body`.
void with_loop(const std::function<void(platform::ActiveEventLoop&)>& body) {
    // A local that outlives the loop run below, so SDL finds the driver name when its video starts
    // and the setting ends only after the loop is done.
    morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    const morvek_assets::Status ran = morvek_test::with_loop(body);
    ASSERT_TRUE(ran.ok()) << ran.error();
}

// The campaign at hero 0's training area, its content set by the caller.
campaign::Playback playback_at(size_t sequence) {
    return morvek_test::campaign_playback(sequence, campaign::Loadout{});
}

// Loads the sequence's own content on top of playback_at(). The checks are EXPECT because a
// function with a return value cannot use ASSERT.
campaign::Playback gameplay() {
    campaign::Playback p = playback_at(morvek_test::kSessionSequences[0]);
    const Status loaded = p.load_current();
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    // Later tests take the Gameplay alternative out of the content with std::get, which throws on
    // any other kind.
    EXPECT_EQ(p.content.kind(), morvek_pc::morvek2::native::Content::Gameplay);
    return p;
}

// The application with a clock the test moves.
struct Window {
    // Declared before `app`, whose settings and preset paths lie in it. Members are destroyed in
    // reverse, so the folder outlasts the application.
    morvek_test::TempDir folder;
    // An hour past the clock's zero point, which leaves room to move backwards: one test takes
    // five seconds off.
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
    Application app;

    explicit Window(campaign::Playback playback, settings::Settings settings = {})
        : app(std::move(playback), std::move(settings), folder.path() / "settings.json",
              ::morvek_pc::controls::Controls{}, std::nullopt, preferences::Menu{},
              settings::library::Manager::make(folder.path() / "presets.json")) {
        // Holds `this` and reads `now` at each call, so a Window must not be copied or moved once
        // it is constructed.
        app.clock = [this] { return now; };
        // Makes the first frame measure from the test's clock; without it the first delta would
        // depend on what the constructor left here.
        app.last_frame = now;
    }

    // Goes straight to key_event(), past the GUI. `consumed` therefore stands for the GUI's
    // answer: true means that the GUI has taken the key for itself.
    void press(platform::ActiveEventLoop& loop, Key key, bool consumed = false, bool repeat = false) {
        app.key_event(loop, ev::KeyboardInput{key, true, repeat, false}, consumed);
    }
    void release(platform::ActiveEventLoop& loop, Key key) {
        app.key_event(loop, ev::KeyboardInput{key, false, false, false}, false);
    }
    // `frames` redraws at `rate` per second.
    void run(platform::ActiveEventLoop& loop, int frames, int rate) {
        for (int i = 0; i < frames; ++i) {
            // Rounded up on purpose. At 60 a second a frame is 16,666,667 ns, so sixty of them
            // make 1,000,000,020 ns and the thirtieth tick falls due. Rounded down they would make
            // 999,999,960 ns, and that tick would be missing.
            now += std::chrono::nanoseconds((1'000'000'000 + rate - 1) / rate);
            app.frame(loop);
        }
    }
};

content::Title title(bool notice) {
    content::Title c{title::Title::load(CampaignDisc::shared().input()).value()};
    // Chooses between the title's two states. With the notice up, Escape continues as Enter does;
    // without it, Escape ends the game.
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
    // An empty optional means that the key queued nothing, which many rows of the key table
    // expect.
    if (!p.action) return std::nullopt;
    return p.action->index();
}

// Positions of the alternatives in the playback's action variant. They have to follow the order in
// which that variant lists its types, or the tests would compare against another action.
constexpr size_t kContinue = 0, kRetry = 1, kLeave = 2, kToSelection = 5;

// One key press: the state it starts from, and what has to be true of the queue, the pause, the
// exit request and the notice afterwards.
struct KeyCase {
    const char* name;
    std::function<void(Window&)> setup;
    Key key;
    std::optional<size_t> action;
    bool paused;
    bool ended;
    std::string notice;
};

// The defaults describe a key that leaves the game running without a message, so a row spells out
// only what differs from that.
KeyCase row(const char* name, std::function<void(Window&)> setup, Key key, std::optional<size_t> action,
            bool paused = false, bool ended = false, std::string notice = {}) {
    return KeyCase{name, std::move(setup), key, action, paused, ended, std::move(notice)};
}

TEST(Morvek2NativeWindowKeys, TableOfContentsStatesAndKeys) {
    // Gives back a setup that makes the content when its case runs, not when the table is built.
    // `make` is captured by value, because the returned lambda outlives this call.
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
             // Applied to `w` at once, so the title is in place before the menu goes over it. The
             // title's Enter would queue an action; with the menu open it must not.
             on([] { return title(false); })(w);
             w.app.menu.settings.open = true;
         },
         Key::Enter, std::nullopt),
        row("Enter while the death hold shows",
         [](Window& w) {
             // The content is still gameplay, where Enter queues nothing. The pending hold, tied
             // to the present run, is what turns Enter into a continue.
             w.app.playback.hold.pending = campaign::death::Pending{w.app.playback.run, {}};
         },
         Key::Enter, kContinue),
        // The standalone window asks before it ends the game.
        row("Escape in gameplay asks", [](Window&) {}, Key::Escape, std::nullopt, false, false),
        row("Escape on the selection", on(selection), Key::Escape, kLeave),
        row("Escape on the title's notice", on([] { return title(true); }), Key::Escape, kContinue),
        row("Escape on the title", on([] { return title(false); }), Key::Escape, std::nullopt, false, true),
        row("Escape with the menu open goes back",
         [](Window& w) { w.app.menu.settings.open = true; }, Key::Escape, std::nullopt),
        // The view's flag is taken back before the game's own Escape.
        row("Escape with the diagnostics view showing goes back",
         [](Window& w) { w.app.menu.diagnostics = true; }, Key::Escape, std::nullopt),
        row("F3 pauses", [](Window&) {}, Key::F3, std::nullopt, true),
        row("F4 unpaused does nothing", [](Window&) {}, Key::F4, std::nullopt),
        row("F4 with a failure does nothing",
         [](Window& w) {
             // Paused is the state in which F4 steps a tick. With a failure standing it must not,
             // so the tick compared below stays the same.
             w.app.paused = true;
             w.app.failure = "broken";
         },
         Key::F4, std::nullopt, true),
        row("F2 with the menu open does nothing", [](Window& w) { w.app.menu.settings.open = true; }, Key::F2,
         std::nullopt),
        row("F10 with the menu open does nothing", [](Window& w) { w.app.menu.settings.open = true; }, Key::F10,
         std::nullopt),
        // The fixture's game camera is not placed yet: no view to fly from.
        row("F2 answers", [](Window&) {}, Key::F2, std::nullopt, false, false,
         "Start a mission or a 3D cutscene before using the camera."),
        row("F10 toggles the clean photo view", [](Window&) {}, Key::F10, std::nullopt),
        row("F6 quits", [](Window&) {}, Key::F6, std::nullopt, false, true),
        row("F11 before the window", [](Window&) {}, Key::F11, std::nullopt, false, false,
         "Wait for the game window before using savestates"),
    };
    with_loop([&](platform::ActiveEventLoop& loop) {
        for (const KeyCase& c : cases) {
            SCOPED_TRACE(c.name);
            // A new application for each row, so that a queued action, a pause or an exit request
            // cannot reach the next one.
            Window w(gameplay());
            c.setup(w);
            // Read after the setup, which may have put in content with a tick count of its own. A
            // key press by itself must not advance the game.
            const uint64_t tick = w.app.playback.content.tick();
            w.press(loop, c.key);
            EXPECT_EQ(queued(w.app.playback), c.action);
            EXPECT_EQ(w.app.paused, c.paused);
            EXPECT_EQ(w.app.exit_requested, c.ended);
            EXPECT_EQ(w.app.menu.message(), c.notice);
            EXPECT_EQ(w.app.playback.content.tick(), tick);
        }
    });
}

TEST(Morvek2NativeWindowKeys, EscapeWithTheMenuOpenClosesItAndTheGameKeepsRunning) {
    with_loop([](platform::ActiveEventLoop& loop) {
        Window w(gameplay());
        // Opened by its key and not by the flag, so that both ways through the menu run as they do
        // for a player.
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
        // The editor waits for a keyboard key to put in place 0 of Up, the same place that is read
        // back from `keys[0]` below.
        w.app.controls.editor.capture = ::morvek_pc::controls::editor::Capture{0, ::morvek_pc::controls::bindings::Target::Up,
                                                                             ::morvek_pc::controls::editor::Device::Keyboard};
        w.press(loop, Key::KeyJ);
        // The first press has already ended the capture, so these repeats of the same hold find no
        // editor waiting. They must not pass for a key held in the game either.
        for (int i = 0; i < 3; ++i) w.press(loop, Key::KeyJ, false, true);
        EXPECT_FALSE(w.app.controls.editor.capture.has_value());
        EXPECT_EQ(w.app.controls.bindings[::morvek_pc::controls::bindings::Target::Up].keys[0], Key::KeyJ);
        EXPECT_FALSE(w.app.controls.held(Key::KeyJ));
        // The release passes through as usual and has nothing to undo.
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
        // A release has to get through with the menu open. Were it dropped, the key would still
        // count as held when the menu closes, and the hero would walk on by himself.
        w.release(loop, Key::KeyW);
        EXPECT_FALSE(w.app.controls.held(Key::KeyW));
        // The same key pressed under the open menu belongs to the menu, so the game does not see
        // it as held.
        w.press(loop, Key::KeyW);
        EXPECT_FALSE(w.app.controls.held(Key::KeyW));
        w.app.menu.settings.open = false;
        w.press(loop, Key::KeyA, true);  // taken by the GUI
        EXPECT_FALSE(w.app.controls.held(Key::KeyA));
        // Backspace is the films' fast-forward key only.
        w.press(loop, Key::Backspace);
        EXPECT_FALSE(w.app.controls.held(Key::Backspace));
        // Only the content changes; the same press that was ignored in gameplay now counts as
        // held.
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
        // Read back from disk, because the flag in memory does not show that the change was
        // written. The path lies in the test's own folder.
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
        // The key only leaves a request; the picture is taken by the next frame that is drawn. The
        // menu is closed at once so that it is not in that picture.
        EXPECT_TRUE(w.app.menu.screenshot);
        EXPECT_FALSE(w.app.menu.open());
    });
}

// --- Frames -----------------------------------------------------------------------------

TEST(Morvek2NativeWindowFrame, OneSecondAtSixtyFramesTakesThirtyTicks) {
    with_loop([](platform::ActiveEventLoop& loop) {
        Window w(gameplay());
        const uint64_t start = w.app.playback.content.tick();
        // Sixty frames of 16,666,667 ns make a little over one second, and at a tick every
        // thirtieth of a second that is 30.
        w.run(loop, 60, 60);
        EXPECT_FALSE(w.app.failure.has_value()) << w.app.failure.value_or("");
        EXPECT_EQ(w.app.playback.content.tick() - start, 30u);
        EXPECT_EQ(w.app.transport.updates, 30u);
        EXPECT_NEAR(w.app.fps, 60.0f, 0.5f);
        // The label rounds to the nearest whole number; cut off, 59.7 would read 59.
        EXPECT_EQ(fps_label(59.7f), "60 FPS");
    });
}

TEST(Morvek2NativeWindowFrame, PausedTakesNoTicksAndDropsTheAccumulatedTime) {
    with_loop([](platform::ActiveEventLoop& loop) {
        Window w(gameplay());
        w.run(loop, 1, 45);  // two thirds of a tick accumulated
        // There has to be something to drop, otherwise the zero after the pause would prove
        // nothing.
        ASSERT_NE(w.app.transport.accumulator, 0u);
        const uint64_t start = w.app.playback.content.tick();
        // Half a second of frames follows while paused. The ticks stand still, and the remainder
        // goes too, so unpausing does not begin with part of an old tick.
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
        // The flag is set directly; no focus event is sent.
        w.app.focused = false;
        const uint64_t start = w.app.playback.content.tick();
        w.run(loop, 30, 60);
        EXPECT_EQ(w.app.playback.content.tick(), start);
        w.app.focused = true;
        w.run(loop, 30, 60);
        // Half a second is 15 ticks. Exactly 15, and not 30, shows that the half second without
        // focus is not made up for afterwards.
        EXPECT_EQ(w.app.playback.content.tick(), start + 15);
    });
}

TEST(Morvek2NativeWindowFrame, AFrameDeltaBelowZeroCountsAsNothing) {
    with_loop([](platform::ActiveEventLoop& loop) {
        Window w(gameplay());
        const uint64_t start = w.app.playback.content.tick();
        // A clock that runs backwards gives a delta of minus five seconds. It must neither fail
        // nor take a tick.
        w.now -= std::chrono::seconds(5);
        w.app.frame(loop);
        EXPECT_EQ(w.app.playback.content.tick(), start);
        // The new, earlier time becomes the reference, so that the next frame is measured from it
        // and the game does not stand still for five seconds.
        EXPECT_EQ(w.app.last_frame, w.now);
        EXPECT_FALSE(w.app.failure.has_value());
    });
}

// The frame hands its whole time, up to a quarter second, to the fixed
// step: over 20 s of frames slower than an update (a software rasteriser's
// quarter-second frame, a stall each second) the game still runs 600
// updates, several in one frame where they are due; a frame past a quarter
// second counts as one of a quarter second.
TEST(Morvek2NativeWindowFrame, SlowFramesStillRunThirtyUpdatesASecond) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        std::vector<milliseconds> frames;  // repeated over 20 s
        uint64_t updates;
        uint64_t most;  // the most updates in one frame
    };
    // An update takes 33.3 ms. A 40 ms frame is 1.2 updates, so now and then two fall due; 200 ms
    // is 6. Frames of 250 ms are 7.5 and alternate between 7 and 8. The stall pattern is 5 × 3 +
    // 15 = 30 updates in its one second. A frame of 1000 ms counts as 250 ms, so 20 frames give 20
    // × 7.5 = 150.
    const Case cases[] = {
        {"an update a frame", {milliseconds(40)}, 600, 2},
        {"5 frames a second", {milliseconds(200)}, 600, 6},
        {"a stall each second", {milliseconds(100), milliseconds(100), milliseconds(100), milliseconds(100),
                                 milliseconds(100), milliseconds(250), milliseconds(250)},
         600, 8},
        {"a software rasteriser's frames", {milliseconds(250)}, 600, 8},
        {"a second a frame", {milliseconds(1000)}, 150, 8},
    };
    with_loop([&](platform::ActiveEventLoop& loop) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Window w(gameplay());
            const uint64_t start = w.app.playback.content.tick();
            uint64_t most = 0;
            milliseconds elapsed{0};
            // Counts the time given, not the time the step accepts. The last case therefore ends
            // after 20 frames although the game takes in only 5 of its 20 seconds.
            for (size_t i = 0; elapsed < std::chrono::seconds(20); ++i) {
                const milliseconds frame = c.frames[i % c.frames.size()];
                w.now += frame;
                elapsed += frame;
                const uint64_t before = w.app.playback.content.tick();
                w.app.frame(loop);
                // The ticks taken by this one frame. The maximum over the run shows that late
                // updates are caught up within the frame and not spread over later ones.
                most = std::max(most, w.app.playback.content.tick() - before);
            }
            EXPECT_FALSE(w.app.failure.has_value()) << w.app.failure.value_or("");
            // An exact total: the part of an update left over by one frame has to be carried into
            // the next, or the count would fall short of 600.
            EXPECT_EQ(w.app.playback.content.tick() - start, c.updates);
            EXPECT_EQ(w.app.transport.updates, c.updates);
            EXPECT_EQ(most, c.most);
        }
    });
}

TEST(Morvek2NativeWindowFrame, AFailurePausesIsPrintedOnceAndStaysTheRunsErrorAfterF3) {
    with_loop([](platform::ActiveEventLoop& loop) {
        Window w(gameplay());
        w.run(loop, 10, 60);
        const uint64_t tick = w.app.playback.content.tick();
        // Only step_failed() runs under this capture, so the text has to be the whole line, with
        // the sequence and the tick at which the step failed.
        testing::internal::CaptureStderr();
        w.app.step_failed("the world broke");
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, "Native JP sequence " + std::to_string(w.app.playback.run.sequence) + ", tick " +
                               std::to_string(tick) + ": the world broke\n");
        EXPECT_TRUE(w.app.paused);
        w.run(loop, 10, 60);
        EXPECT_EQ(w.app.playback.content.tick(), tick);  // a failure halts the ticks
        // F3 lifts the pause but does not forget the error; the failure's text stays in the
        // application.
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
        // Put into the controls directly, since a press sent through the window would be turned
        // away while the menu is open.
        w.app.controls.key(Key::KeyW, true);
        preferences::Action action;
        action.mission_selection = true;
        // The action is handed over as if the GUI had returned it, so no frame is needed. It
        // queues the campaign's action, closes the menu, lifts the pause and lets go of held keys.
        w.app.carry_out(action, false);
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
        // One frame has to see the menu open; the release belongs to the change from open to
        // closed that the next frame notices.
        w.run(loop, 1, 60);
        // Held again behind the open menu, by way of the controls, to give the closing frame
        // something to release.
        w.app.controls.key(Key::KeyW, true);
        w.app.menu.settings.open = false;
        w.run(loop, 1, 60);
        EXPECT_FALSE(w.app.controls.held(Key::KeyW));
        w.app.controls.key(Key::KeyW, true);
        // The menu stays closed over these two frames, so the key survives. A release on every
        // closed frame would make it impossible to hold a key.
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
    // Everything that can be open is opened at once. Each call of back() may take away only one
    // layer: the subwindow, then the randomizer, then the presets, and the menu itself last.
    menu.settings.open = true;
    menu.settings.subwindow_open = true;
    menu.randomizer.emplace();
    menu.randomizer->open = true;
    presets.open = true;
    controls.key(Key::KeyW, true);
    menu.back(controls, presets);
    EXPECT_FALSE(menu.settings.subwindow_open);
    // The randomizer still standing after the first call shows that one press does not close two
    // layers.
    EXPECT_TRUE(menu.randomizer_open());
    EXPECT_FALSE(controls.held(Key::KeyW));  // the key that went back never reaches the game
    menu.back(controls, presets);
    EXPECT_FALSE(menu.randomizer_open());
    EXPECT_TRUE(presets.open);
    menu.back(controls, presets);
    EXPECT_FALSE(presets.open);
    EXPECT_TRUE(menu.open());
    // Turned on only for the last step, where closing the menu has to take the diagnostics view
    // with it.
    menu.diagnostics = true;
    menu.back(controls, presets);
    EXPECT_FALSE(menu.open());
    EXPECT_FALSE(menu.diagnostics);
}

TEST(Morvek2NativeWindowMenu, ScreenshotResultsBecomeTheNotice) {
    preferences::Menu menu;
    // On success the notice only points to the terminal, and the path itself is not in it.
    menu.screenshot_result(std::filesystem::path("shot.png"));
    EXPECT_EQ(menu.message(), "Screenshot saved; path in terminal");
    testing::internal::CaptureStderr();
    // A failure goes three ways: to stderr with a line end, to the menu's message, and to the
    // debug tools' notice.
    menu.screenshot_result(morvek_assets::fail("disk full"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Screenshot: disk full\n");
    EXPECT_EQ(menu.message(), "Screenshot: disk full");
    EXPECT_EQ(menu.tools.debug.notice->text, "Screenshot: disk full");
}

// --- Step 17, vibration -------------------------------------------------------------------

TEST(Morvek2NativeWindowFrame, TheGalleryIsLoadedOnlyForAModelPageOrAnotherBodyAndAFailureIsNotRetried) {
    // `tried` says whether the frame is expected to attempt the load. No disc can be found here,
    // so an attempt shows itself by its error.
    struct Case {
        const char* name;
        std::optional<settings::menu::Page> page;  // the menu open on it
        std::string player_model;
        bool tried;
    };
    const Case cases[] = {
        {"the player's own body, the menu closed", std::nullopt, "", false},
        {"the menu on another page", settings::menu::Page::General, "", false},
        {"the player-model page", settings::menu::Page::PlayerModel, "", true},
        {"the actor page", settings::menu::Page::TeleportActor, "", true},
        {"a body the player does not wear", std::nullopt, "pack:Stranger", true},
    };
    morvek_test::TempDir home;
    // Names a file in an empty folder, so no last disc is known. This makes an attempted load fail
    // the same way on every machine, whatever discs were opened there before.
    morvek_test::ScopedEnv env{{{"MORVEK_LAST_DISC", (home / "last-disc.json").string()}}};
    with_loop([&](platform::ActiveEventLoop& loop) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            settings::Settings s;
            s.player_model = c.player_model;
            Window w(gameplay(), s);
            if (c.page) {
                w.app.menu.settings.open = true;
                w.app.menu.settings.page = *c.page;
            }
            w.run(loop, 1, 60);
            // An attempt leaves the known error text, and no attempt leaves nothing. The gallery
            // is empty in both cases and could not tell them apart.
            const std::string expected = c.tried ? std::string(models::kNoGalleryDisc) : std::string();
            EXPECT_EQ(w.app.gallery_error.value_or(""), expected);
            EXPECT_EQ(w.app.menu.message(), expected);
            EXPECT_FALSE(w.app.gallery.has_value());
            // A missing gallery is a notice and not a failed step, so the game is not halted by
            // it.
            EXPECT_FALSE(w.app.failure.has_value()) << *w.app.failure;
            // Only the notice is wiped, while gallery_error stays. A second attempt in the two
            // frames below would bring the text back.
            w.app.menu.settings.notice.clear();
            w.run(loop, 2, 60);
            EXPECT_EQ(w.app.menu.message(), "");  // kept, not tried again
        }
    });
}

TEST(Morvek2NativeWindowFrame, TheMotorsStopWhileADeathHoldShowsUnlessItsSceneRunsOn) {
    morvek_test::TempDir dir;
    // Keeps the test away from the user's own controls file, and turns off SDL's HIDAPI joystick
    // drivers before the loop starts SDL.
    morvek_test::ScopedEnv env{{{"MORVEK_CONTROLS", (dir / "controls.json").string()}, {"SDL_JOYSTICK_HIDAPI", "0"}}};
    with_loop([&](platform::ActiveEventLoop& loop) {
        for (const bool live : {false, true}) {
            SCOPED_TRACE(live ? "a live hold" : "a still hold");
            // Declared before the window and the pad: the pad is given its address, so the
            // recorder has to be destroyed after them.
            morvek_test::RumbleRecorder motors;
            // The hold does not halt the ticks: the window's own rule is seen.
            settings::Settings s;
            s.wait_after_death = false;
            s.live_death_scene = live;
            Window w(gameplay(), s);
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            // Replaces the default controls of the Window, since this test needs a pad to be found
            // and its motors to be driven.
            w.app.controls = ::morvek_pc::controls::Controls::create();
            // Each poll below sees one change: the pad there, A down, A up. The button press makes
            // this pad the active one, which is checked before any vibration is asked for.
            morvek_test::VirtualPad pad("Window pad", 0x1234, std::nullopt, &motors);
            w.app.controls.poll(true);
            pad.press(SDL_CONTROLLER_BUTTON_A);
            w.app.controls.poll(true);
            pad.release(SDL_CONTROLLER_BUTTON_A);
            w.app.controls.poll(true);
            (void)testing::internal::GetCapturedStdout();
            (void)testing::internal::GetCapturedStderr();
            ASSERT_EQ(w.app.controls.active, pad.instance_id());
            // A vibration the session asks for; no time passes, so no tick
            // replaces it.
            auto& session = std::get<content::Gameplay>(w.app.playback.content.value).session;
            session.feedback = {1, 200, 0, morvek_core::effects::RumbleAction::Damage};
            w.app.frame(loop);
            ASSERT_FALSE(motors.sent.empty());
            const morvek_test::RumbleRecorder::Sent on = motors.sent.back();
            // Compared with a command of the same duration and both strengths zero, so that the
            // check holds whatever the strengths are, as long as one motor runs.
            EXPECT_NE(on, (morvek_test::RumbleRecorder::Sent{on.ms, 0, 0}));
            w.app.playback.hold.pending = campaign::death::Pending{w.app.playback.run, {}};
            // No time passes here either, so the session still asks for the same vibration. A stop
            // can only come from the window, which now sees the hold.
            w.app.frame(loop);
            // The last command is what the motors are left with. A live scene leaves it equal to
            // the earlier one; a still hold leaves both strengths at zero.
            const morvek_test::RumbleRecorder::Sent after = motors.sent.back();
            if (live)
                EXPECT_EQ(after, on);
            else
                EXPECT_EQ(after, (morvek_test::RumbleRecorder::Sent{after.ms, 0, 0}));
            EXPECT_FALSE(w.app.failure.has_value()) << *w.app.failure;
        }
    });
}

// --- Drawing ------------------------------------------------------------------------------

// The window's view on SDL's off-screen driver (llvmpipe), its screenshots
// in a folder of the test's own. The GL driver keeps some of what it
// allocates while it draws.
struct Drawn {
    // First of the members, so it is destroyed last and covers the making, the drawing and the
    // teardown of the window. The shots folder likewise stands before the variable that names it
    // and before the window that writes to it.
    morvek_test::DriverAllocations driver;
    morvek_test::TempDir shots;
    morvek_test::ScopedEnv folder{{{"MORVEK_SCREENSHOTS", shots.path().string()}}};
    Window w;

    explicit Drawn(campaign::Playback playback, settings::Settings settings = {})
        : w(std::move(playback), std::move(settings)) {}
    // The view goes first, while the application and its loop still exist; the other members
    // follow in reverse order. A Drawn therefore has to live inside the body given to with_loop().
    ~Drawn() { w.app.view.reset(); }

    // Answers with a bool, because ASSERT cannot be used in a function that returns a value; a
    // caller gives up on false instead of using an empty view.
    bool open(platform::ActiveEventLoop& loop) {
        w.app.resumed(loop);
        EXPECT_TRUE(w.app.view.has_value()) << w.app.failure.value_or("");
        return w.app.view.has_value();
    }
    // The newest screenshot of the current content,
    // "morvek2-{sequence}-{tick}-{time}.png"; a path that does not exist
    // while there is none.
    std::filesystem::path shot() const {
        const uint64_t sequence = w.app.playback.run.sequence, tick = w.app.playback.content.tick();
        // Starts as a name with an empty time field, such as "morvek2-3-120-.png" for sequence 3
        // and tick 120. That is what is returned while no shot fits.
        std::filesystem::path newest = shots.path() / morvek_assets::format("morvek2-{}-{}-.png", sequence, tick);
        uint64_t latest = 0;
        for (const auto& entry : std::filesystem::directory_iterator(shots.path())) {
            const auto numbers = morvek_test::screenshot_numbers(entry.path().filename().string(), "morvek2-");
            // Three numbers are needed, and the first two have to match, so shots of another
            // sequence or tick and files with other names are passed over.
            if (!numbers || numbers->size() != 3 || (*numbers)[0] != sequence || (*numbers)[1] != tick) continue;
            // A directory is listed in no fixed order, so the largest time is searched for: times
            // 5, 9, 7 leave 9. Several shots can share a tick, since no time passes while one is
            // taken.
            if ((*numbers)[2] < latest) continue;
            latest = (*numbers)[2];
            newest = entry.path();
        }
        return newest;
    }
    // One frame in which no time passes (no tick), captured the way it is
    // presented.
    std::optional<morvek_test::Picture> screenshot(platform::ActiveEventLoop& loop) {
        // F9 also closes the menu, so a picture taken through here never has it. A shot with the
        // menu has to set the request itself.
        w.press(loop, Key::F9);
        w.release(loop, Key::F9);
        // The last shot's message line and its notice at the top left go,
        // so that two shots differ only in what the test changed.
        w.app.menu.settings.notice.clear();
        w.app.menu.tools.debug.notice.reset();
        testing::internal::CaptureStderr();
        w.app.frame(loop);
        (void)testing::internal::GetCapturedStderr();
        // The notice was emptied just before the frame, so this text can only come from the shot
        // the frame took.
        EXPECT_EQ(w.app.menu.message(), "Screenshot saved; path in terminal");
        EXPECT_FALSE(w.app.failure.has_value()) << *w.app.failure;
        return morvek_test::read_png(shot());
    }
};

// The smallest rectangle {left, top, right, bottom} (the last two
// exclusive) holding every pixel in which two pictures of one size differ.
std::optional<std::array<uint32_t, 4>> difference(const morvek_test::Picture& a, const morvek_test::Picture& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    std::optional<std::array<uint32_t, 4>> box;
    for (uint32_t y = 0; y < std::min(a.height, b.height); ++y)
        for (uint32_t x = 0; x < std::min(a.width, b.width); ++x) {
            // Four bytes a pixel, with each picture using its own width for the row length.
            const size_t at = (size_t(y) * a.width + x) * 4;
            const size_t bt = (size_t(y) * b.width + x) * 4;
            // Compares three bytes of the four: the colour counts and the alpha does not.
            if (std::equal(a.rgba.begin() + at, a.rgba.begin() + at + 3, b.rgba.begin() + bt)) continue;
            // The first differing pixel opens a box of one pixel, which the lines below widen.
            // Pixels (10, 5) and (12, 9) give {10, 5, 13, 10}.
            if (!box) box = std::array<uint32_t, 4>{x, y, x + 1, y + 1};
            (*box)[0] = std::min((*box)[0], x);
            (*box)[1] = std::min((*box)[1], y);
            (*box)[2] = std::max((*box)[2], x + 1);
            (*box)[3] = std::max((*box)[3], y + 1);
        }
    return box;
}

// The screen rectangle {left, top, right, bottom} of the GUI window `name`
// the last frame built, none when it built none of that name.
std::optional<std::array<float, 4>> window_box(const View& view, std::string_view name) {
    // ImGui keeps windows from earlier frames in this list. `Active` tells whether the latest
    // frame began the window, so one that is no longer built is not found.
    for (const ImGuiWindow* window : view.overlay->context->Windows)
        if (window->Active && name == window->Name)
            return std::array<float, 4>{window->Pos.x, window->Pos.y, window->Pos.x + window->Size.x,
                                        window->Pos.y + window->Size.y};
    return std::nullopt;
}

// Ten drawn frames leave nine CPU rows in the report: a row waits for the
// next frame's start, which gives its interval.
TEST(Morvek2NativeWindowDraw, TenFramesGiveTheReportNineCpuRows) {
    with_loop([&](platform::ActiveEventLoop& loop) {
        Drawn d(gameplay());
        if (!d.open(loop)) return;
        // The tenth frame has no successor, so its row is still open when the report is made.
        d.w.run(loop, 10, 60);
        const Result<std::string> bytes = d.w.app.diagnostic_report(false);
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        const nlohmann::json report = nlohmann::json::parse(bytes.value());
        const nlohmann::json& cpu = report["runtime"]["performance"]["cpu"];
        ASSERT_EQ(cpu.size(), 9u) << report["runtime"]["performance"].dump();
        // The first value of a row is the interval in milliseconds, here 16.667 for each frame at
        // 60 a second.
        for (const nlohmann::json& row : cpu) EXPECT_NEAR(row[0].get<double>(), 1000.0 / 60, 1e-3);
    });
}

TEST(Morvek2NativeWindowDraw, TheFrameRateSitsAtTheTopRightAndTheDeathHoldControlsAtTheCentreBottom) {
    struct Case {
        // `show` turns one element on, and `check` gets the box of the pixels that changed because
        // of it.
        const char* name;
        std::function<void(Application&)> show;
        std::function<void(const std::array<uint32_t, 4>&)> check;
    };
    const Case cases[] = {
        {"the frame rate",
         [](Application& app) {
             // The rate is set by hand as well; no time passes in this test, so there is nothing
             // to measure one from.
             app.settings.show_fps = true;
             app.fps = 59.7f;
         },
         [](const std::array<uint32_t, 4>& box) {
             // Anchored by its right top corner 12 pixels in.
             EXPECT_LE(box[2], kWidth - 12);
             // A band and not one exact column: the box holds only pixels that changed, and an
             // edge that looks like the picture behind it is not among them.
             EXPECT_GT(box[2], kWidth - 24);
             EXPECT_GE(box[1], 12u);
             EXPECT_LT(box[1], 24u);
             EXPECT_GT(box[0], kWidth - 200);
             EXPECT_LT(box[3], 80u);
         }},
        {"the death hold's controls",
         [](Application& app) { app.playback.hold.pending = campaign::death::Pending{app.playback.run, {}}; },
         [](const std::array<uint32_t, 4>& box) {
             // Anchored by its bottom centre 12 pixels up.
             EXPECT_LE(box[3], kHeight - 12);
             EXPECT_GT(box[3], kHeight - 24);
             // The middle of the box, allowed two pixels to either side.
             EXPECT_NEAR(double(box[0] + box[2]) / 2, kWidth / 2.0, 2.0);
             EXPECT_GT(box[1], kHeight - 150);
         }},
    };
    with_loop([&](platform::ActiveEventLoop& loop) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Drawn d(gameplay());
            if (!d.open(loop)) return;
            // One frame before the first picture, so that what the view shows only from its second
            // frame is already in it and does not turn up as a difference.
            d.w.app.frame(loop);
            const std::optional<morvek_test::Picture> before = d.screenshot(loop);
            ASSERT_TRUE(before.has_value());
            EXPECT_EQ(before->width, kWidth);
            EXPECT_EQ(before->height, kHeight);
            // Changed between the two pictures, with the clock standing still, so that the box
            // holds this element and not a moving scene.
            c.show(d.w.app);
            d.w.app.frame(loop);  // a new GUI window shows from its second frame
            const std::optional<morvek_test::Picture> after = d.screenshot(loop);
            ASSERT_TRUE(after.has_value());
            const std::optional<std::array<uint32_t, 4>> box = difference(*before, *after);
            // No box would mean that the element was never drawn.
            ASSERT_TRUE(box.has_value());
            c.check(*box);
        }
    });
}

// A failed step's panel stands alone: the end panel's buttons, which would
// lie under it and queue an action for the screen Enter leads to, are not
// drawn while it stands.
TEST(Morvek2NativeWindowDraw, AFailedStepsPanelStandsAloneOverTheEndPanel) {
    with_loop([&](platform::ActiveEventLoop& loop) {
        Drawn d(gameplay());
        // Put in before the view is opened, so the very first frame already belongs to the end
        // screen.
        d.w.app.playback.content.value = content::MissionFailed{};
        if (!d.open(loop)) return;
        d.w.app.frame(loop);
        // The second frame, from which a newly built GUI window shows.
        d.w.app.frame(loop);
        // The end panel has to be there first; its absence after the failure would otherwise prove
        // nothing.
        EXPECT_TRUE(window_box(*d.w.app.view, campaign::controls::kMissionFailedTitle).has_value());
        testing::internal::CaptureStderr();
        d.w.app.step_failed("broken");
        (void)testing::internal::GetCapturedStderr();
        d.w.app.frame(loop);
        d.w.app.frame(loop);
        // The content is still the failed mission, so it is the failure alone that keeps this
        // panel from being built.
        EXPECT_FALSE(window_box(*d.w.app.view, campaign::controls::kMissionFailedTitle).has_value());
        EXPECT_TRUE(window_box(*d.w.app.view, host::kQuestionWindow).has_value());
    });
}

TEST(Morvek2NativeWindowDraw, F9SavesTheTitleAsPresentedWithoutTheMenuUnderTheSequenceAndTick) {
    with_loop([&](platform::ActiveEventLoop& loop) {
        Drawn d(gameplay());
        d.w.app.playback.content.value = title(false);
        if (!d.open(loop)) return;
        d.w.app.frame(loop);
        const std::optional<morvek_test::Picture> plain = d.screenshot(loop);
        ASSERT_TRUE(plain.has_value());
        // The title's 4:3 canvas is drawn between black side strips, above
        // the on-screen controls; the title tools sit over the left strip,
        // 14 points in from the top left corner.
        const std::optional<std::array<float, 4>> tools = window_box(*d.w.app.view, "##morvek2-title-tools");
        ASSERT_TRUE(tools.has_value());
        EXPECT_EQ((*tools)[0], 14.0f);
        EXPECT_EQ((*tools)[1], 14.0f);
        // Left and top belong to the box, right and bottom do not, so a pixel on the far edge
        // counts as part of the strip.
        const auto under_tools = [&](uint32_t x, uint32_t y) {
            return float(x) >= (*tools)[0] && float(x) < (*tools)[2] && float(y) >= (*tools)[1] &&
                   float(y) < (*tools)[3];
        };
        // Needed because an entirely black picture would pass the check of the strips. Something
        // has to be lit in the canvas and something in the tools.
        bool drawn = false, tools_drawn = false;
        // Stops at row 640, above the on-screen controls, which are not part of the title's
        // canvas.
        for (uint32_t y = 0; y < 640; ++y)
            for (uint32_t x = 0; x < plain->width; ++x) {
                const uint8_t* p = &plain->rgba[(size_t(y) * plain->width + x) * 4];
                const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
                // Asked before the strips, because the tools lie over the left one and their lit
                // pixels would fail its check.
                if (under_tools(x, y))
                    tools_drawn = tools_drawn || !black;
                else if (x < 150 || x >= plain->width - 150)
                    ASSERT_TRUE(black) << x << ", " << y;
                else
                    drawn = drawn || !black;
            }
        EXPECT_TRUE(drawn);
        EXPECT_TRUE(tools_drawn);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(d.shots.path()))
            names.push_back(entry.path().filename().string());
        // Exactly one file, and the very one shot() finds by sequence and tick: a single request
        // writes a single picture.
        EXPECT_EQ(names, std::vector<std::string>{d.shot().filename().string()});
        // The frame that took the picture has taken the request back, so the next one does not
        // write another.
        EXPECT_FALSE(d.w.app.menu.screenshot);
        // The menu's window is in a shot taken while it shows ...
        d.w.press(loop, Key::F1);
        d.w.app.frame(loop);
        d.w.app.frame(loop);
        ASSERT_TRUE(d.w.app.menu.open());
        // Set directly, since F9 would close the menu before the frame is drawn.
        d.w.app.menu.screenshot = true;
        testing::internal::CaptureStderr();
        d.w.app.frame(loop);
        (void)testing::internal::GetCapturedStderr();
        const std::optional<morvek_test::Picture> with_menu = morvek_test::read_png(d.shot());
        ASSERT_TRUE(with_menu.has_value());
        EXPECT_TRUE(difference(*plain, *with_menu).has_value());
        // ... and F9 closes it before the frame it takes.
        const std::optional<morvek_test::Picture> closed = d.screenshot(loop);
        ASSERT_TRUE(closed.has_value());
        EXPECT_FALSE(d.w.app.menu.open());
        // Not one pixel differs. The tick is the same, no time has passed, and closing the menu
        // leaves no trace in the picture.
        EXPECT_FALSE(difference(*plain, *closed).has_value());
    });
}

TEST(Morvek2NativeWindowDraw, AGraphicsChangeRebuildsTheDrawingOnlyWhenItChangesHowModelsAreBuilt) {
    struct Case {
        const char* name;
        // Flips the present value, so the case changes the settings whatever the default is.
        std::function<void(settings::Graphics&)> change;
        bool rebuilt;
    };
    const Case cases[] = {
        {"shadows", [](settings::Graphics& g) { g.lighting.shadows = !g.lighting.shadows; }, false},
        {"smooth models", [](settings::Graphics& g) { g.smooth_models = !g.smooth_models; }, true},
    };
    with_loop([&](platform::ActiveEventLoop& loop) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Drawn d(gameplay());
            if (!d.open(loop)) return;
            View& view = *d.w.app.view;
            d.w.app.frame(loop);
            // Kept only for its address. Whether the drawing was rebuilt is seen from the view
            // holding another object afterwards.
            const render::Drawing* before = view.drawing.gameplay();
            ASSERT_NE(before, nullptr);
            c.change(d.w.app.settings.graphics);
            // The view must not have the new settings yet; otherwise their being equal after the
            // frame would say nothing.
            ASSERT_FALSE(view.built.graphics == d.w.app.settings.graphics);
            d.w.app.frame(loop);
            EXPECT_TRUE(view.built.graphics == d.w.app.settings.graphics);  // the renderer took them
            // Both changes reach the renderer, but only the one that alters the models may cost a
            // new drawing; the other keeps the old object.
            EXPECT_EQ(view.drawing.gameplay() != before, c.rebuilt);
            EXPECT_FALSE(d.w.app.failure.has_value()) << *d.w.app.failure;
        }
    });
}

TEST(Morvek2NativeWindowDraw, AWindowOfAnotherSizeSkipsOneFrameAndTheNextIsDrawnAtThatSize) {
    with_loop([&](platform::ActiveEventLoop& loop) {
        Drawn d(gameplay());
        if (!d.open(loop)) return;
        View& view = *d.w.app.view;
        const platform::WindowId id = view.window->id();
        // A side of 0 (minimised) changes nothing; both sides reconfigure.
        d.w.app.window_event(loop, id, platform::WindowEvent{ev::Resized{0, 600}});
        EXPECT_EQ(view.configuration.width, kWidth);
        EXPECT_EQ(view.configuration.height, kHeight);
        // Only the event speaks of 1024 × 576; the window itself is not resized. The configuration
        // follows the event at once, without a frame.
        d.w.app.window_event(loop, id, platform::WindowEvent{ev::Resized{1024, 576}});
        EXPECT_EQ(view.configuration.width, 1024u);
        EXPECT_EQ(view.configuration.height, 576u);
        // The window itself becomes 800 × 600: the next frame only
        // reconfigures and keeps the screenshot request for the one after.
        SDL_SetWindowSize(view.window->sdl(), 800, 600);
        // The checks below need the driver to have taken the size already.
        ASSERT_EQ(view.window->size(), (std::array<uint32_t, 2>{800, 600}));
        d.w.press(loop, Key::F9);
        d.w.app.frame(loop);
        EXPECT_EQ(view.configuration.width, 800u);
        EXPECT_EQ(view.configuration.height, 600u);
        EXPECT_TRUE(d.w.app.menu.screenshot);
        // shot() gives its placeholder name when nothing fits, so a missing file here means that
        // no picture was written for this tick.
        EXPECT_FALSE(std::filesystem::exists(d.shot()));
        const std::optional<morvek_test::Picture> next = d.screenshot(loop);
        ASSERT_TRUE(next.has_value());
        // The picture has the size the skipped frame configured, not the size it started from.
        EXPECT_EQ(next->width, 800u);
        EXPECT_EQ(next->height, 600u);
    });
}

// The top-level GUI windows the last frame built, in the order it began
// them (child windows and ImGui's own debug window left out).
std::vector<std::string> built_windows(const View& view) {
    std::vector<const ImGuiWindow*> active;
    for (const ImGuiWindow* window : view.overlay->context->Windows)
        if (window->Active && !(window->Flags & ImGuiWindowFlags_ChildWindow) &&
            std::string_view(window->Name).rfind("Debug##", 0) != 0)
            active.push_back(window);
    // ImGui sorts its own list for display, which changes with focus. The begin order is the one
    // the building code determines.
    std::sort(active.begin(), active.end(), [](const ImGuiWindow* a, const ImGuiWindow* b) {
        return a->BeginOrderWithinContext < b->BeginOrderWithinContext;
    });
    std::vector<std::string> names;
    for (const ImGuiWindow* window : active) names.emplace_back(window->Name);
    return names;
}

TEST(Morvek2NativeWindowDraw, TheGuiIsBuiltInItsOrderAndTheGamesPartsOnlyWhileTheMenuIsClosed) {
    struct Case {
        const char* name;
        // `windows` lists names in the order they are begun, so the comparison catches a wrong
        // order as well as a missing or an extra window.
        bool menu;
        bool clean;
        std::vector<std::string> windows;
    };
    const Case cases[] = {
        {"the menu closed", false, false, {"##jp-status-overlay", "##jp-death-controls", kFpsWindow}},
        {"the menu open", true, false, {"Settings & tools", kFpsWindow}},
        // The clean photo view hides the game's GUI: the inspection overlay,
        // the death hold's controls and the frame rate.
        {"the clean photo view", false, true, {}},
    };
    with_loop([&](platform::ActiveEventLoop& loop) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            settings::Settings s;
            // The frame rate is wanted in every case, so it is missing from the clean photo view
            // only because that view hides it.
            s.show_fps = true;
            Drawn d(gameplay(), s);
            if (!d.open(loop)) return;
            d.w.app.paused = true;  // the inspection overlay's readout shows
            // Pending in all three cases too: with the menu open or the clean view on, its
            // controls are left out although there is a hold to control.
            d.w.app.playback.hold.pending = campaign::death::Pending{d.w.app.playback.run, {}};
            d.w.app.menu.settings.open = c.menu;
            d.w.app.menu.tools.debug.photo_mode = c.clean;
            // One frame is enough here, because what was built is read and not what can be seen in
            // a picture.
            d.w.app.frame(loop);
            EXPECT_EQ(built_windows(*d.w.app.view), c.windows);
            EXPECT_FALSE(d.w.app.failure.has_value()) << *d.w.app.failure;
        }
    });
}

TEST(Morvek2NativeWindowDraw, TheDrawingFillsItsFiveTimingFieldsAndNothingElse) {
    with_loop([&](platform::ActiveEventLoop& loop) {
        Drawn d(gameplay());
        if (!d.open(loop)) return;
        // An ordinary frame first, so that the measured draw is not the very first one of the
        // view.
        d.w.app.frame(loop);
        // Every reading of the clock is a millisecond after the last one.
        Clock::time_point now = d.w.now;
        // Two readings in a row are one millisecond apart, so a stage timed by one reading at each
        // end comes out as exactly 1, however long it really takes.
        d.w.app.clock = [&now] { return now += std::chrono::milliseconds(1); };
        Timing timing;
        // Values that drawing has no reason to produce. `capture` and `update` belong to the
        // caller and have to come back as 7 and 5.
        timing.capture = 7;
        timing.update = 5;
        timing.acquire = 100;  // added to, not replaced
        Result<preferences::Action> drawn = d.w.app.view->draw(d.w.app, DrawArguments{}, timing);
        ASSERT_TRUE(drawn.ok()) << drawn.error();
        EXPECT_FLOAT_EQ(timing.capture, 7);
        EXPECT_FLOAT_EQ(timing.update, 5);
        // The starting 100 plus the one millisecond between the two readings; the fields below
        // started from their defaults and show the 1 alone.
        EXPECT_FLOAT_EQ(timing.acquire, 101);
        EXPECT_FLOAT_EQ(timing.content, 1);
        EXPECT_FLOAT_EQ(timing.upload, 1);
        EXPECT_FLOAT_EQ(timing.paint, 1);
        EXPECT_FLOAT_EQ(timing.present, 1);
        // The clock above refers to the local `now`, which is gone before `d` is destroyed. The
        // application gets back a clock on the window's own time, so that a reading during
        // teardown does not reach a dead variable.
        d.w.app.clock = [&d] { return d.w.now; };
    });
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::window::window_test
