// The shell's view refresh: the timeline copy, the blend factor, the shell's
// own lines and title, the screenshot's stem and outcome, and when the frame
// refreshes the view; on the kit's application, with the game view where
// the lines and the screenshot need one.
#include "pc/window/view_refresh.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>

#include "assets/format.h"

#include "core/game/bleeding.h"
#include "pc/demo/player.h"
#include "pc/window/application.h"
#include "tests/support/demo_clip.h"
#include "tests/support/application_builder.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/gpu_device.h"
#include "tests/support/png_reader.h"
#include "tests/support/test_paths.h"
#include "tests/support/rewind_frames.h"

namespace morvek_pc::window {
namespace {

using morvek_test::ApplicationBuilder;
using morvek_test::deliver;
using namespace std::chrono_literals;

// Builds a player whose order {1, 0} puts the second clip first. The titles and stems expected
// below name harbour-night, so they hold only if the clip is looked up through the order and not
// taken from the front of the clip list. With stepped set, that clip carries the Step feature,
// which the blend test uses to turn interpolation off.
demo::Player clip_player(bool stepped = false) {
    demo::Player p;
    using Name = demo::catalog::Feature::Name;
    p.clips = {morvek_test::demo_clip("other", "Other", 5),
               morvek_test::demo_clip("harbour-night", "Harbour at night", 12,
                                      {.name = stepped ? Name::Step : Name::Lanterns})};
    p.order = {1, 0};
    return p;
}

TEST(ViewRefresh, TheTimelineCopyClampsTheSelectionIntoTheHistory) {
    morvek_pc::rewind::Playback playback;
    // No frame is pushed, yet the size is set by hand to 4096. This separates the two halves of
    // the copy: an empty history yields the absent group, while the byte count is still carried
    // over.
    morvek_pc::rewind::History empty;
    empty.used = 4096;
    const debug::RewindView absent = refresh::timeline(empty, playback, 77);
    EXPECT_EQ(absent.direction, debug::RewindView::kAbsent);
    EXPECT_FALSE(absent.present());
    EXPECT_EQ(absent.bytes, 4096u) << "written with the group absent";

    morvek_pc::rewind::History history;
    std::vector<uint64_t> ticks;
    // One frame for each tick from 100 to 400, both ends included, so the bounds of the history
    // are known exactly and the ranges below can fall outside or inside them.
    for (uint64_t t = 100; t <= 400; ++t) ticks.push_back(t);
    morvek_test::push_frames(history, ticks);
    // The range sticks out at both ends: 10 is raised to the oldest tick, 100, and 500 is lowered
    // to the newest, 400. The history's own bounds and the current tick, 250, pass through as they
    // are.
    playback.range = {10, 500};
    playback.recorded_view = morvek_pc::rewind::RecordedView::NotOffered;
    playback.playing = true;
    playback.backward = false;
    const debug::RewindView v = refresh::timeline(history, playback, 250);
    EXPECT_EQ(v.first, 100u);
    EXPECT_EQ(v.last, 400u);
    EXPECT_EQ(v.oldest, 100u);
    EXPECT_EQ(v.newest, 400u);
    EXPECT_EQ(v.current, 250u);
    EXPECT_EQ(v.option, 2);
    EXPECT_TRUE(v.playing);
    EXPECT_FALSE(v.preview);
    EXPECT_EQ(v.direction, debug::RewindView::kForward);
    EXPECT_EQ(v.bytes, history.used);

    // A range that lies wholly inside the history is kept as it stands. The current tick, 250, is
    // now past its end, and the selection still stays 150 to 200.
    playback.range = {150, 200};
    playback.backward = true;
    const debug::RewindView inner = refresh::timeline(history, playback, 250);
    EXPECT_EQ(inner.first, 150u);
    EXPECT_EQ(inner.last, 200u);
    EXPECT_EQ(inner.direction, debug::RewindView::kBackward);
    playback.range.reset();
    EXPECT_EQ(refresh::timeline(history, playback, 250).first, 100u) << "no range: the whole history";
}

// Covers how far between two updates the view is drawn. The expected values 0.25, 0.75 and 1 are
// exact in binary floating point, which is why plain equality is enough here; a new case with a
// value such as 0.1 would need a tolerance.
TEST(ViewRefresh, TheBlendFactor) {
    const demo::Player stepped = clip_player(true);
    demo::Player smooth = clip_player();
    smooth.speed = 100;
    smooth.clock = 1'000'000'000;  // one pending clip frame at 60 per second: 1e9 / 1e9
    smooth.phase = 50;
    rewind::Playback forward;
    forward.playing = true;
    forward.backward = false;
    // The whole part, 3, stands for frames already due and must not reach the blend. The fraction,
    // 0.25, is used as it is when playing forwards and as 1 - 0.25 = 0.75 when playing backwards.
    forward.accumulator = 3.25;
    rewind::Playback backward = forward;
    backward.backward = true;

    struct Case {
        const char* name;
        refresh::Pace pace;
        float blend;
    };
    // A quarter of an update: the accumulator is measured against 1'000'000'000, so 250'000'000
    // gives 0.25.
    const unsigned __int128 quarter = 250'000'000;
    // Starts each case from a pace that would blend at 0.25 and lets the case alter just what it
    // is about. A result of 1 can then be put down to that one change. The parameter is auto
    // because each lambda in the table has its own type.
    const auto running = [&](auto change) {
        refresh::Pace p;
        p.simulating = true;
        p.step_accumulator = quarter;
        change(p);
        return p;
    };
    // A blend of 1 shows the newest state without interpolation, and the cases for pausing,
    // suspension, speed 0 and skipped or unpaced cinematics expect it. The accumulator of
    // 3'000'000'000 would give 3 and is held at 1. The playback and showcase cases store pointers
    // to the locals above, so those have to outlive the table.
    const std::vector<Case> cases = {
        {"simulating", running([](refresh::Pace&) {}), 0.25f},
        {"an update and more waiting", running([](refresh::Pace& p) { p.step_accumulator = 3'000'000'000; }), 1.0f},
        {"paused or not simulating", running([](refresh::Pace& p) { p.simulating = false; }), 1.0f},
        {"suspended", running([](refresh::Pace& p) { p.suspended = true; }), 1.0f},
        {"speed 0", running([](refresh::Pace& p) { p.speed = 0; }), 1.0f},
        {"a cinematic skipped", running([](refresh::Pace& p) { p.cinematic = p.backspace = true; }), 1.0f},
        {"an unpaced cinematic", running([](refresh::Pace& p) { p.cinematic = true; p.cutscene_speed = 0; }), 1.0f},
        {"a paced cinematic", running([](refresh::Pace& p) { p.cinematic = true; p.cutscene_speed = 2; }), 0.25f},
        {"playback forwards", running([&](refresh::Pace& p) { p.playback = &forward; }), 0.25f},
        {"playback backwards", running([&](refresh::Pace& p) { p.playback = &backward; }), 0.75f},
        {"a stepped clip", running([&](refresh::Pace& p) { p.showcase = &stepped; }), 1.0f},
        {"a clip", running([&](refresh::Pace& p) { p.showcase = &smooth; }), 0.75f},
    };
    for (const Case& c : cases) EXPECT_EQ(refresh::blend(c.pace), c.blend) << c.name;

    demo::Player fast = smooth;
    // Four times the clock of the smooth clip, which alone would carry the blend past 1. The limit
    // matters because a larger factor would draw beyond the newest state.
    fast.clock = 4'000'000'000;
    EXPECT_EQ(refresh::showcase_blend(fast), 1.0f) << "at most 1";
}

TEST(ViewRefresh, TheShellsLinesAndTitle) {
    morvek_core::game::bleeding::State s;
    s.bandages = 2;
    s.active = true;
    s.remaining = 31;
    struct Case {
        uint32_t remaining;
        uint16_t seconds;
        bool active;
        const char* text;
    };
    // The remaining count is divided by 30 and rounded up: 31 shows 2 s, 30 shows 1 s and 0 shows
    // 0 s. A duration setting of 0 means the bleeding has no end, so the text drops the seconds
    // even though 31 remain. When inactive, neither the count nor the duration is shown.
    for (const Case c : {Case{31, 10, true, "Bleeding · 2 s · 2 bandages · B: treat"},
                         Case{30, 10, true, "Bleeding · 1 s · 2 bandages · B: treat"},
                         Case{0, 10, true, "Bleeding · 0 s · 2 bandages · B: treat"},
                         Case{31, 0, true, "Bleeding until treated · 2 bandages · B: treat"},
                         Case{31, 10, false, "No bleeding · 2 bandages · B: treat"}}) {
        s.remaining = c.remaining;
        s.settings.seconds = c.seconds;
        s.active = c.active;
        const debug::overlay::Label l = refresh::bleeding_label(s, "B");
        EXPECT_EQ(l.text, c.text);
        EXPECT_EQ(l.anchor, 1u);
        EXPECT_EQ(l.position, (std::array<float, 2>{10, 108}));
        // Reddish while bleeding and light grey otherwise; the position and anchor stay the same
        // in both states.
        EXPECT_EQ(l.colour, c.active ? (std::array<float, 3>{1.0f, 0.4f, 0.35f}) : (std::array<float, 3>{0.8f, 0.8f, 0.8f}));
    }
    // The speed is a percentage printed as a factor with two decimals, so 150 becomes 1.50 and 25
    // becomes 0.25. The first argument picks the word for the direction.
    EXPECT_EQ(refresh::playback_text(true, 150), "REWIND 1.50×  Ctrl+F12: stop  F3: resume");
    EXPECT_EQ(refresh::playback_text(false, 25), "PLAYBACK 0.25×  Ctrl+F12: stop  F3: resume");

    demo::Player p = clip_player();
    // The clip's own 90 ticks at 60 per second make the 1.5 seconds of the title, while the 45
    // passed in is the game's tick and is printed separately.
    p.ticks = 90;
    EXPECT_EQ(refresh::showcase_title(p, 45), "Morvek — showcase | harbour-night | 1.5 / 12s | tick 45");
    p.ticks = 42;
    // During a showcase the stem takes the clip's tick, 42, padded to five digits, and ignores the
    // game's 45. Without a player the game's tick is used, unpadded.
    EXPECT_EQ(refresh::screenshot_stem(p, 45), "demo-harbour-night-00042");
    EXPECT_EQ(refresh::screenshot_stem(std::nullopt, 45), "morvek-45");
}

// Builds the application and starts a game, returning null after recording the failure. The ASSERT
// macros can't be used in a function that returns a value, so callers have to assert on the result
// before using it. The capture is closed again here because the test framework allows one stderr
// capture at a time, and the callers open their own later.
std::unique_ptr<Application> playing(ApplicationBuilder& b) {
    testing::internal::CaptureStderr();  // the audio line
    auto app = b.build();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(app.ok()) << app.error();
    if (!app.ok()) return nullptr;
    const morvek_assets::Status started = morvek_test::start_playing(**app);
    EXPECT_TRUE(started.ok()) << started.error();
    return started.ok() ? std::move(app).value() : nullptr;
}

// Hands a single redraw request straight to the application inside a loop that delivers no other
// events, so whatever changes in the view copy comes from that one frame.
void redraw(Application& app) {
    deliver(
        app, {},
        [&](platform::ActiveEventLoop& loop) {
            app.window_event(loop, 0, platform::WindowEvent{platform::event::RedrawRequested{}, nullptr});
        },
        KMOD_NONE, false);
}

// A copy no refresh writes: a refresh overwrites it with the empty
// history's absent group.
constexpr debug::RewindView kUnrefreshed{1, 2, 3, 4, 5, 6, true, true, debug::RewindView::kForward, 77};

TEST(ViewRefresh, TheFrameRefreshesTheViewOnlyWhenWhatItShowsCanHaveChanged) {
    struct Case {
        const char* name;
        bool paused;
        bool show_fps;
        std::chrono::nanoseconds elapsed;
        bool refreshed;
    };
    // Each case isolates one reason to refresh. The first runs updates with the frame rate hidden.
    // The paused ones can't run an update, so 600 ms tests the recomputed frame rate alone, shown
    // and then hidden. The last, at 1 ms, shows that displaying the frame rate isn't a reason by
    // itself.
    for (const Case c : {Case{"an update ran", false, false, 100ms, true},
                         Case{"the frame rate was recomputed and is shown", true, true, 600ms, true},
                         Case{"the frame rate was recomputed, not shown", true, false, 600ms, false},
                         Case{"nothing changed", true, true, 1ms, false}}) {
        ApplicationBuilder b;
        auto app = playing(b);
        ASSERT_TRUE(app);
        app->settings.show_fps = c.show_fps;
        app->paused = c.paused;
        // Sets the start of the frame to the test clock's present time, so the frame measures
        // exactly the time advanced on the next line and nothing left over from starting the game.
        app->last_frame = b.clock.now();
        b.clock.advance(c.elapsed);
        app->debug.rewind_view = kUnrefreshed;
        const uint64_t tick = app->campaign.game.tick;
        redraw(*app);
        // Checks the premise of the case: the tick moves just when the game isn't paused. Without
        // this a refresh could be credited to the wrong cause.
        EXPECT_EQ(app->campaign.game.tick != tick, !c.paused) << c.name;
        EXPECT_EQ(app->debug.rewind_view != kUnrefreshed, c.refreshed) << c.name;
    }
}

TEST(ViewRefresh, WithoutAViewTheCopiesAreWrittenAndTheScreenshotRefused) {
    ApplicationBuilder b;
    morvek_test::TempDir shots;
    b.env.set("MORVEK_SCREENSHOTS", shots.path().string());
    auto app = playing(b);
    ASSERT_TRUE(app);
    // One frame is enough to make the timeline present, so the copy can be told from both the
    // marker value and the absent group.
    morvek_test::push_frames(app->rewind.history, {1});
    app->debug.rewind_view = kUnrefreshed;
    app->update_view();
    EXPECT_TRUE(app->debug.rewind_view.present());
    EXPECT_EQ(app->debug.rewind_view.bytes, app->rewind.history.used);

    // The request is cleared even though the screenshot fails, so a refusal isn't repeated on
    // later frames. The same message goes to stderr and, without the line break, to the menu's
    // notice.
    app->screenshot_requested = true;
    testing::internal::CaptureStderr();
    app->save_screenshot();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Screenshot: Window is not ready\n");
    EXPECT_FALSE(app->screenshot_requested);
    EXPECT_EQ(app->menu.notice, "Screenshot: Window is not ready");

    // A hosted second-game session draws itself: nothing is copied.
    morvek_test::host_kit(*app);
    app->debug.rewind_view = kUnrefreshed;
    app->update_view();
    EXPECT_EQ(app->debug.rewind_view, kUnrefreshed);
}

// The shell's lines over the view's own, and the title.
void check_lines(Application& app) {
    // Looks a label up by the start of its text. The search is made afresh at each call because
    // updating the view can rebuild the labels, which would leave an iterator kept from before it
    // dangling.
    auto line = [&](std::string_view prefix) {
        return std::find_if(app.view->labels.begin(), app.view->labels.end(),
                            [&](const debug::overlay::Label& l) { return l.text.starts_with(prefix); });
    };
    const auto none = [&] { return app.view->labels.end(); };

    // The bleeding line under its conditions.
    auto& player = app.campaign.game.player_actor();
    morvek_core::game::bleeding::State bleeding;
    bleeding.active = true;
    bleeding.remaining = 31;
    bleeding.bandages = 3;
    player.bleeding = bleeding;
    app.update_view();
    // The prefix stops before the key's name, so the check doesn't depend on the binding. Being an
    // ASSERT, it also guards the next line, which dereferences the label found.
    ASSERT_NE(line("Bleeding · 2 s · 3 bandages · "), none());
    EXPECT_EQ(line("Bleeding")->position, (std::array<float, 2>{10, 108}));
    // Each condition is broken by itself and then restored before the next one, so a missing line
    // has a single explanation. The record is removed last, with the cinematic over and the health
    // back.
    app.campaign.game.cinematic.active = true;
    app.update_view();
    EXPECT_EQ(line("Bleeding"), none()) << "not during a cinematic";
    app.campaign.game.cinematic.active = false;
    const int16_t health = player.health;
    player.health = 0;
    app.update_view();
    EXPECT_EQ(line("Bleeding"), none()) << "not for a dead player";
    player.health = health;
    player.bleeding.reset();
    app.update_view();
    EXPECT_EQ(line("Bleeding"), none()) << "not without a record";
    EXPECT_THAT(SDL_GetWindowTitle(app.view->window()->sdl()),
                testing::StartsWith("Morvek — gameplay preview | tick "));

    // Rewind playback replaces the pause banner with its own line.
    app.debug.hitboxes = true;
    app.paused = true;
    app.update_view();
    ASSERT_NE(line("PAUSED"), none());
    // The game stays paused here, so the pause banner disappears because of the playback and not
    // because the pause ended.
    app.rewind.playback.playing = true;
    app.rewind.playback.backward = true;
    app.settings.rewind_speed = 150;
    app.update_view();
    EXPECT_EQ(line("PAUSED"), none());
    const auto rewinding = line("REWIND 1.50×  Ctrl+F12: stop  F3: resume");
    ASSERT_NE(rewinding, none());
    EXPECT_EQ(rewinding->position, (std::array<float, 2>{10, 132}));
    EXPECT_EQ(rewinding->anchor, 1u);
    // Clears the whole playback state, then the pause and the hitboxes, so the notice checks below
    // start from plain play.
    app.rewind.playback = {};
    app.paused = false;
    app.debug.hitboxes = false;

    // A state's notice sits above the HUD while the mission plays; the
    // pause screen draws no HUD and its last line reaches down there, so
    // the notice keeps to the bottom edge under it.
    app.notice("Saved state 1 \u00b7 M3 \u00b7 tick 90");
    app.update_view();
    ASSERT_NE(line("Saved state 1"), none());
    EXPECT_EQ(line("Saved state 1")->anchor, debug::overlay::kAboveHud);
    app.paused = true;
    app.update_view();
    ASSERT_NE(line("Saved state 1"), none());
    EXPECT_EQ(line("Saved state 1")->anchor, debug::overlay::kBottomLeft) << "under the pause screen's lines";
    EXPECT_EQ(line("Saved state 1")->position, (std::array<float, 2>{10, 72}));
    app.paused = false;
    // Both places are emptied so that the notice can't show up among the labels of the later
    // checks.
    app.debug.notice.reset();
    app.menu.notice.clear();

    // A showcase clip titles the window and drops the bottom-left labels.
    const campaign::Screen screen = app.campaign.screen;
    // This screen is chosen because it puts an "Enter / " label in the view. The label is first
    // shown to be there, so that its absence under the clip means something.
    app.campaign.screen = campaign::screen::DeathHold{};
    app.update_view();
    EXPECT_NE(line("Enter / "), none());
    demo::Player clip = clip_player();
    clip.ticks = 90;
    app.showcase.player = clip;
    app.update_view();
    EXPECT_EQ(line("Enter / "), none());
    // The tick is read from the game when the comparison is made, since its value depends on how
    // the game was started; the clip's part of the title is fixed by the 90 ticks.
    EXPECT_EQ(std::string(SDL_GetWindowTitle(app.view->window()->sdl())),
              morvek_assets::format("Morvek — showcase | harbour-night | 1.5 / 12s | tick {}", app.campaign.game.tick));
    app.showcase.player.reset();
    app.campaign.screen = screen;
    app.update_view();

    // A mode covering the window is named from the GUI pass on, and the
    // game's tick comes back when it closes.
    const auto title = [&] { return std::string(SDL_GetWindowTitle(app.view->window()->sdl())); };
    // From here the overlay pass is called without updating the view, which shows that this pass
    // alone changes the title and later brings the tick back.
    app.tiles.editor.open = true;
    app.update_overlay();
    EXPECT_EQ(title(), "Morvek — gameplay preview | tile-mission editor");
    app.tiles.editor.open = false;
    app.randomizer.editor.open = true;
    app.update_overlay();
    EXPECT_EQ(title(), "Morvek — gameplay preview | randomizer");
    app.randomizer.editor.open = false;
    app.update_overlay();
    EXPECT_THAT(title(), testing::StartsWith("Morvek — gameplay preview | tick "));
}

TEST(ViewRefresh, WithTheViewTheLinesTitleAndScreenshot) {
    // The driver is pinned before the application is built, because the graphics device that the
    // view needs is made afterwards, during the loop.
    morvek_test::pin_software_driver();
    ApplicationBuilder b;
    morvek_test::TempDir shots;
    b.env.set("MORVEK_SCREENSHOTS", shots.path().string());
    auto app = playing(b);
    ASSERT_TRUE(app);
    morvek_test::DriverAllocations driver;  // llvmpipe's generated code
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // One loop: the view is made at the resume, the lines checked, then F9
    // asks for a screenshot that the redraw after the events takes.
    bool viewed = false;
    deliver(
        *app, {morvek_test::key_down(SDL_SCANCODE_F9), morvek_test::key_up(SDL_SCANCODE_F9)},
        [&](platform::ActiveEventLoop&) {
            viewed = app->view.has_value();
            // Without a view there is nothing to check and dereferencing it would be undefined, so
            // the callback leaves early. The flag is asserted after the loop, once the captured
            // stderr can be added to the failure.
            if (!viewed) return;
            check_lines(*app);
            // Asks for the frame that will take the screenshot; the request made by F9 is carried
            // out by a redraw and not by the key event itself.
            app->view->window()->request_redraw();
        },
        KMOD_NONE, true, true);
    const std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(viewed) << err;
    EXPECT_FALSE(app->screenshot_requested);

    // A PNG of the drawable size whose path is printed.
    std::vector<std::filesystem::path> written;
    for (const auto& entry : std::filesystem::directory_iterator(shots.path())) written.push_back(entry.path());
    // Exactly one file must be there, which rules out a second screenshot from the same key press
    // and makes the index 0 used below valid.
    ASSERT_EQ(written.size(), 1u) << err;
    const std::string name = written[0].filename().string();
    EXPECT_TRUE(name.starts_with("morvek-")) << name;
    EXPECT_TRUE(name.ends_with(".png")) << name;
    const std::string saved = "Saved " + written[0].string() + "\n";
    ASSERT_THAT(err, testing::HasSubstr(saved));
    // Searches again from one character past the first match; finding nothing proves that the path
    // was printed a single time.
    EXPECT_EQ(err.find(saved, err.find(saved) + 1), std::string::npos) << "printed once";
    EXPECT_EQ(app->menu.notice, "Screenshot saved; path in terminal");
    const auto png = morvek_test::read_png(written[0]);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 1280u);
    EXPECT_EQ(png->height, 720u);
    std::filesystem::copy_file(written[0], "/tmp/i85_f9.png", std::filesystem::copy_options::overwrite_existing);
    driver.end();
}

}  // namespace
}  // namespace morvek_pc::window
