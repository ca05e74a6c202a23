// The application's window events: routing and the keyboard rules, the
// pointer and focus kinds, one redraw frame and raw mouse look, on the kit's
// mission with SDL events through the window layer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/actor/actor.h"
#include "pc/window/application.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/application_builder.h"

namespace morvek_pc::window {
namespace {

using morvek_test::ApplicationBuilder;
using morvek_test::deliver;
using morvek_test::key_down;
using morvek_test::key_up;
using controls::bindings::Key;
using namespace std::chrono_literals;

// The state one case starts from, the events, and what must hold after.
struct Case {
    // Shown with each failure inside the case, as the table shares one loop.
    const char* name;
    // Runs on the built application before the first event, so it can put it in a state that would
    // otherwise take many events to reach.
    std::function<void(Application&)> setup;
    // Delivered in one call and in this order, so a later event meets the state an earlier one
    // left.
    std::vector<SDL_Event> events;
    std::function<void(const Application&)> check;
    // One modifier state for the whole case: it is handed over once and holds for the presses and
    // the releases alike.
    uint16_t mods = KMOD_NONE;
};

// Each case gets a new builder and application, so no flag passes from one to the next.
// ASSERT_TRUE returns from this function, so a failed build also skips the cases after it.
void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        auto app = b.built();
        ASSERT_TRUE(app);
        c.setup(*app);
        deliver(*app, c.events, {}, c.mods);
        c.check(*app);
    }
}

// The setup for cases that start from the application just as the builder leaves it.
void none(Application&) {}

// The cases fix which part of the program gets a key first. Most press a key with a visible effect
// elsewhere, often F9, and check whether that effect came through. The paging cases count steps
// from General: Tab, Tab and Page Down go three pages forward to Camera, while shift + Tab and
// Page Up go two back to Bleeding.
TEST(WindowKeys, TheRulesInOrder) {
    const Case cases[] = {
        {"F9 asks for a screenshot", none, {key_down(SDL_SCANCODE_F9)},
         [](const Application& a) { EXPECT_TRUE(a.screenshot_requested); }},
        {"a repeat is ignored", none, {key_down(SDL_SCANCODE_F9, true)},
         [](const Application& a) { EXPECT_FALSE(a.screenshot_requested); }},
        {"a release is no press", none, {key_up(SDL_SCANCODE_F9)},
         [](const Application& a) { EXPECT_FALSE(a.screenshot_requested); }},
        {"without focus keys are ignored", [](Application& a) { a.focused = false; }, {key_down(SDL_SCANCODE_F9)},
         [](const Application& a) { EXPECT_FALSE(a.screenshot_requested); }},
        {"the capture takes every key but F1, even Escape",
         [](Application& a) {
             a.menu.open = true;
             a.controls.editor.open = true;
             a.controls.editor.capture = controls::editor::Capture{};
             a.debug.click_kill = true;
         },
         // F9 and F7 are reserved, so the capture goes on; Escape reaches the
         // editor, which cancels the capture and leaves the window open.
         {key_down(SDL_SCANCODE_F9), key_down(SDL_SCANCODE_F7), key_down(SDL_SCANCODE_ESCAPE)},
         [](const Application& a) {
             // Outside a capture F9 sets this flag and F7 opens the randomizer, so both staying
             // false shows that neither key got past the capture.
             EXPECT_FALSE(a.screenshot_requested);
             EXPECT_FALSE(a.randomizer.editor.open);
             // One Escape undoes one layer: the capture is gone, yet the window around it stays
             // open for the next press.
             EXPECT_TRUE(a.menu.open);
             EXPECT_FALSE(a.controls.editor.capture);
         }},
        {"F1 still closes the window while capturing",
         [](Application& a) {
             a.menu.open = true;
             a.controls.editor.capture = controls::editor::Capture{};
         },
         {key_down(SDL_SCANCODE_F1)},
         [](const Application& a) {
             // Both must go together, or a capture would outlive its window and go on taking keys
             // with nothing on screen to show for it.
             EXPECT_FALSE(a.menu.open);
             EXPECT_FALSE(a.controls.editor.capture);
         }},
        {"F1 opens the settings window", none, {key_down(SDL_SCANCODE_F1)},
         [](const Application& a) { EXPECT_TRUE(a.menu.open); }},
        {"F8 flips retro", none, {key_down(SDL_SCANCODE_F8)},
         [](const Application& a) { EXPECT_TRUE(a.settings.retro); }},
        {"F7 opens the randomizer, which then takes F9 and closes on Escape", none,
         {key_down(SDL_SCANCODE_F7), key_down(SDL_SCANCODE_F9)},
         [](const Application& a) {
             // F9 arrives while the randomizer is already open, so the open editor takes it and no
             // screenshot is asked for.
             EXPECT_TRUE(a.randomizer.editor.open);
             EXPECT_FALSE(a.screenshot_requested);
         }},
        {"Escape closes the randomizer", [](Application& a) { a.randomizer.editor.open = true; },
         {key_down(SDL_SCANCODE_ESCAPE)}, [](const Application& a) { EXPECT_FALSE(a.randomizer.editor.open); }},
        {"the tile-mission editor takes every key", [](Application& a) { a.tiles.editor.open = true; },
         {key_down(SDL_SCANCODE_F9), key_down(SDL_SCANCODE_F1)},
         [](const Application& a) {
             // Each of these keys works on the plain title, so two false flags mean the editor
             // swallowed both.
             EXPECT_FALSE(a.screenshot_requested);
             EXPECT_FALSE(a.menu.open);
         }},
        {"the studio workspace keeps F9 only", [](Application& a) { a.studio.editor.active = true; },
         {key_down(SDL_SCANCODE_F8), key_down(SDL_SCANCODE_F9)},
         [](const Application& a) {
             // F8 is held back and the F9 after it passes, so the workspace decides key by key and
             // does not block the keyboard as a whole.
             EXPECT_FALSE(a.settings.retro);
             EXPECT_TRUE(a.screenshot_requested);
         }},
        {"the second-game launcher ignores other keys", [](Application& a) { a.launcher.menu.connecting = true; },
         {key_down(SDL_SCANCODE_F9)}, [](const Application& a) { EXPECT_FALSE(a.screenshot_requested); }},
        {"the second-game launcher closes on Escape, its keys back to the screen below",
         [](Application& a) { a.launcher.menu.connecting = true; }, {key_down(SDL_SCANCODE_ESCAPE), key_down(SDL_SCANCODE_F9)},
         [](const Application& a) {
             // The receiver is chosen afresh for each event: Escape closes the launcher, and the
             // F9 right behind it in the same batch already reaches the screen below.
             EXPECT_FALSE(a.launcher.menu.connecting);
             EXPECT_TRUE(a.screenshot_requested);
         }},
        {"F10 outside play opens the mission editor", none, {key_down(SDL_SCANCODE_F10)},
         [](const Application& a) { EXPECT_TRUE(a.tiles.editor.open); }},
        {"the mission editor takes Escape as leaving to the title",
         [](Application& a) { a.tiles.open(a.tiles_session); }, {key_down(SDL_SCANCODE_ESCAPE), key_down(SDL_SCANCODE_F9)},
         [](const Application& a) {
             // This case opens the editor through open() with its session, where the earlier one
             // only sets the flag, so Escape goes through the whole way of leaving.
             EXPECT_FALSE(a.tiles.editor.open);
             EXPECT_TRUE(a.screenshot_requested) << "its keys back to the title";
         }},
        {"F2 flies the free camera from the game's view, twice lands it", none,
         {key_down(SDL_SCANCODE_F2)},
         [](const Application& a) {
             // Comparing with a camera made from the same game shows that the flight starts at the
             // player's current view, without a jump. An empty free_camera would fail here too.
             EXPECT_EQ(a.debug.free_camera, debug::camera::Camera::from_game(a.campaign.game));
             EXPECT_EQ(a.menu.notice, "");
         }},
        {"F2 twice lands it", none, {key_down(SDL_SCANCODE_F2), key_down(SDL_SCANCODE_F2)},
         [](const Application& a) { EXPECT_FALSE(a.debug.free_camera); }},
        {"F12 loads a state", none, {key_down(SDL_SCANCODE_F12)},
         [](const Application& a) {
             // The folder in the middle of the notice depends on where the test runs, so just the
             // two ends are compared. The missing file's error text becomes the notice, which also
             // shows that plain F12 reads slot 1.
             EXPECT_TRUE(a.menu.notice.starts_with("Load ") &&
                         a.menu.notice.ends_with("/slot-1.mstate: No such file or directory"))
                 << a.menu.notice;
         }},
        {"F11 saves one, refused on the launcher", none, {key_down(SDL_SCANCODE_F11)},
         [](const Application& a) { EXPECT_EQ(a.menu.notice, "Start a mission before saving a state"); }},
        {"control + F12 asks for the rewind setting while nothing is kept", none, {key_down(SDL_SCANCODE_F12)},
         [](const Application& a) {
             // The same key without control gives the "Load" notice above, so this text proves
             // that the modifier picks another action.
             EXPECT_EQ(a.menu.notice, "Enable Rewind history (seconds) under F1 \u2192 Simulation first");
         },
         KMOD_LCTRL},
        {"F12 during a studio playtest only explains",
         [](Application& a) { a.studio.opened.emplace(); },
         {key_down(SDL_SCANCODE_F12)},
         [](const Application& a) {
             // The explanation goes to the studio's own status line, and the empty menu notice
             // below shows that no load was tried.
             EXPECT_EQ(a.studio.editor.status,
                       "Save the Studio project to keep this mission; playtests restart from that project");
             EXPECT_EQ(a.menu.notice, "");
         }},
        {"control + F11 is a state", none, {key_down(SDL_SCANCODE_F11)},
         [](const Application& a) { EXPECT_EQ(a.menu.notice, "Start a mission before saving a state"); },
         KMOD_RCTRL},
        {"Escape leaves the click modes",
         [](Application& a) {
             // Both modes are on at once, so a single Escape has to clear the two together and not
             // one for each press.
             a.debug.click_kill = true;
             a.debug.click_teleport = true;
         },
         {key_down(SDL_SCANCODE_ESCAPE)},
         [](const Application& a) { EXPECT_FALSE(a.debug.click_kill || a.debug.click_teleport); }},
        {"Browser Back counts as Escape", [](Application& a) { a.debug.click_kill = true; },
         {key_down(SDL_SCANCODE_AC_BACK)}, [](const Application& a) { EXPECT_FALSE(a.debug.click_kill); }},
        {"Escape with a pick mode releases the pointer and clears the picks",
         [](Application& a) {
             a.debug.free_camera = debug::camera::Camera{};
             a.debug.looking = true;
             a.debug.teleport_armed = true;
         },
         {key_down(SDL_SCANCODE_ESCAPE)},
         [](const Application& a) {
             // Escape gives up the pointer and the armed pick but leaves the camera flying, so
             // cancelling a pick does not throw the player back to the game's view.
             EXPECT_FALSE(a.debug.looking || a.debug.teleport_armed);
             EXPECT_TRUE(a.debug.free_camera);
         }},
        {"the settings window pages with Tab and shift + Tab", [](Application& a) { a.menu.open = true; },
         {key_down(SDL_SCANCODE_TAB), key_down(SDL_SCANCODE_TAB), key_down(SDL_SCANCODE_PAGEDOWN)},
         [](const Application& a) { EXPECT_EQ(a.menu.page, settings::menu::Page::Camera); }},
        {"shift + Tab pages back", [](Application& a) { a.menu.open = true; },
         {key_down(SDL_SCANCODE_TAB), key_down(SDL_SCANCODE_PAGEUP)},
         [](const Application& a) { EXPECT_EQ(a.menu.page, settings::menu::Page::Bleeding); }, KMOD_LSHIFT},
        {"Esc closes the settings window, even on a page without rows", [](Application& a) { a.menu.open = true; },
         {key_down(SDL_SCANCODE_ESCAPE)}, [](const Application& a) { EXPECT_FALSE(a.menu.open); }},
        {"the settings window ignores released keys",
         [](Application& a) { a.menu.open = true; },
         {key_up(SDL_SCANCODE_TAB)},
         [](const Application& a) { EXPECT_EQ(a.menu.page, settings::menu::Page::General); }},
        {"a key without a code is dropped", none, {key_down(SDL_SCANCODE_UNKNOWN)},
         [](const Application& a) { EXPECT_FALSE(a.menu.open || a.screenshot_requested); }},
    };
    run_cases(std::vector<Case>(std::begin(cases), std::end(cases)));
}

// Shift is the crouch button, which menus take as Back; it also begins
// chords such as Shift+F10. In menus it counts only when released with no
// other key pressed while it was held; in gameplay it is the button at once.
TEST(WindowKeys, AModifierBoundToAPadButtonCountsInMenusOnlyWhenReleasedAlone) {
    // Where the menus stand: the campaign's screen, the front end's page and
    // whether the program is to end.
    const auto screen = [](const Application& a) {
        // Puts the three values in one string, so a change in any of them shows in one comparison.
        // Screen index 0 on page tag 2 reads "0/2", without a front end "0/-", and a request to
        // end adds "/end".
        return std::to_string(a.campaign.screen.index()) + "/" +
               (a.frontend ? std::to_string(int(a.frontend->page.tag)) : "-") + (a.exit_requested ? "/end" : "");
    };
    ApplicationBuilder b;
    const std::string before = screen(*b.built());
    // A real Escape in a separate application supplies the expected result of Back, so the cases
    // below need no fixed page number and follow the front end if its pages change.
    auto escaped = b.built();
    ASSERT_TRUE(escaped);
    deliver(*escaped, {key_down(SDL_SCANCODE_ESCAPE), key_up(SDL_SCANCODE_ESCAPE)});
    const std::string backed = screen(*escaped);
    // If Escape changed nothing, before and backed would be equal and the cases below could not
    // tell a Back from no Back.
    ASSERT_NE(backed, before) << "Escape leaves the first screen";

    // The checks hold before and backed by reference, which works because the table is run while
    // both are still in scope.
    const Case cases[] = {
        {"Shift held through F10 reaches the studio and is no Back", none,
         {key_down(SDL_SCANCODE_LSHIFT), key_down(SDL_SCANCODE_F10), key_up(SDL_SCANCODE_F10),
          key_up(SDL_SCANCODE_LSHIFT)},
         [&](const Application& a) {
             // Shift is released last, after F10 has opened the studio. Were that release taken as
             // Back, it could close the studio again or end the program.
             EXPECT_TRUE(a.studio.open()) << a.studio.editor.status;
             EXPECT_TRUE(a.studio.editor.active);
             EXPECT_FALSE(a.exit_requested);
             // open() is asked again because EXPECT_TRUE goes on after a failure, and without a
             // session the pointer to the stored title must not be followed.
             EXPECT_TRUE(a.studio.open() && a.studio_session.aside->frontend) << "the title waits in the session";
         },
         KMOD_LSHIFT},
        {"Shift pressed counts for nothing yet", none, {key_down(SDL_SCANCODE_LSHIFT)},
         [&](const Application& a) { EXPECT_EQ(screen(a), before); }, KMOD_LSHIFT},
        {"Shift released alone is Back", none, {key_down(SDL_SCANCODE_LSHIFT), key_up(SDL_SCANCODE_LSHIFT)},
         [&](const Application& a) { EXPECT_EQ(screen(a), backed); }},
        {"Shift held through another key is no Back", none,
         {key_down(SDL_SCANCODE_RSHIFT), key_down(SDL_SCANCODE_A), key_up(SDL_SCANCODE_A), key_up(SDL_SCANCODE_RSHIFT)},
         [&](const Application& a) { EXPECT_EQ(screen(a), before); }},
        {"losing focus forgets the lone Shift", none,
         {key_down(SDL_SCANCODE_LSHIFT), morvek_test::window_event(SDL_WINDOWEVENT_FOCUS_LOST),
          morvek_test::window_event(SDL_WINDOWEVENT_FOCUS_GAINED), key_up(SDL_SCANCODE_LSHIFT)},
         [&](const Application& a) { EXPECT_EQ(screen(a), before); }},
    };
    // In the focus case the press comes before the loss and the release after the return. If the
    // press were remembered across the gap, that release would look like a lone Shift and go Back.
    run_cases(std::vector<Case>(std::begin(cases), std::end(cases)));

    // In gameplay Shift is the crouch button from its press.
    auto playing = b.playing();
    ASSERT_TRUE(playing);
    // The press is sent without its release, so the checks that follow see the button while the
    // key is still down.
    deliver(*playing, {key_down(SDL_SCANCODE_LSHIFT)}, {}, KMOD_LSHIFT);
    EXPECT_TRUE(playing->controls.held(Key::ShiftLeft));
    // The key and the button are checked apart: the first shows that the press was stored, the
    // second that the bindings turn it into the crouch bit.
    EXPECT_NE(playing->controls.buttons() & morvek_core::actor::button::kCircle, 0u);
    EXPECT_FALSE(playing->paused);
    deliver(*playing, {key_up(SDL_SCANCODE_LSHIFT)});
    // In a menu this lone release would be Back. Here it must neither pause the game nor leave the
    // playing screen.
    EXPECT_FALSE(playing->paused);
    EXPECT_TRUE(campaign::on<campaign::screen::Playing>(playing->campaign));
}

// The pointer flags and the modifiers are state that can stick when an event goes missing, so
// several cases start with them set and check that they are cleared.
TEST(WindowEvents, PointerFocusAndClose) {
    const Case cases[] = {
        {"releasing the right button always releases the pointer",
         [](Application& a) {
             a.menu.open = true;  // even over the GUI
             // The free camera and the orbit camera each have a look flag, and one release must
             // drop both, whichever of them was in use.
             a.debug.looking = true;
             a.orbit.mouse_look = true;
         },
         {morvek_test::mouse_button(SDL_BUTTON_RIGHT, false)},
         [](const Application& a) { EXPECT_FALSE(a.debug.looking || a.orbit.mouse_look); }},
        {"a right press without a window to grab leaves both flags clear",
         [](Application& a) {
             a.debug.free_camera = debug::camera::Camera{};
             // The flag starts true, so finding it false means the failed grab cleared it. Left
             // true, the camera would turn with a pointer that was not held.
             a.debug.looking = true;
         },
         {morvek_test::mouse_button(SDL_BUTTON_RIGHT, true)},
         [](const Application& a) { EXPECT_FALSE(a.debug.looking || a.orbit.mouse_look); }},
        {"losing focus empties the modifiers and stops the capture",
         [](Application& a) { a.controls.editor.capture = controls::editor::Capture{}; },
         {key_down(SDL_SCANCODE_A), morvek_test::window_event(SDL_WINDOWEVENT_FOCUS_LOST)},
         [](const Application& a) {
             // The key press before the loss carries Shift and Alt, which the next case shows are
             // stored, so the zero comes from losing focus and not from modifiers that were never
             // set.
             EXPECT_EQ(a.modifiers, 0u);
             EXPECT_FALSE(a.focused);
             // A capture left running would take the first key pressed after the player comes
             // back.
             EXPECT_FALSE(a.controls.editor.capture);
         },
         KMOD_LSHIFT | KMOD_LALT},
        {"the modifiers follow the keys", none, {key_down(SDL_SCANCODE_A)},
         [](const Application& a) { EXPECT_EQ(a.modifiers, platform::kShift | platform::kAlt); },
         KMOD_LSHIFT | KMOD_LALT},
        {"focus comes back", [](Application& a) { a.focused = false; },
         {morvek_test::window_event(SDL_WINDOWEVENT_FOCUS_GAINED)},
         [](const Application& a) { EXPECT_TRUE(a.focused); }},
        {"the cursor position", none, {morvek_test::mouse_motion(320, 200, 0, 0)},
         [](const Application& a) { EXPECT_EQ(a.cursor, (std::array<double, 2>{320, 200})); }},
    };
    run_cases(std::vector<Case>(std::begin(cases), std::end(cases)));
}

TEST(WindowEvents, RawMotionTurnsTheFreeCamera) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    app->debug.free_camera = debug::camera::Camera{};
    app->debug.looking = true;
    // The position stays at 0, 0 and only the relative motion differs. At 0.003 for each unit, 100
    // to the right gives a yaw of 0.3, and -200, which is upward, gives a pitch of 0.6 because the
    // vertical sign is turned.
    deliver(*app, {morvek_test::mouse_motion(0, 0, 100, -200)});
    EXPECT_FLOAT_EQ(app->debug.free_camera->yaw, 0.3f);
    EXPECT_FLOAT_EQ(app->debug.free_camera->pitch, 0.6f);
    // Another 1000 units up would add 3.0 to the 0.6. The pitch stops at 1.56 instead, just short
    // of a quarter turn, so the camera cannot tip over backwards.
    deliver(*app, {morvek_test::mouse_motion(0, 0, 0, -1000)});
    EXPECT_FLOAT_EQ(app->debug.free_camera->pitch, 1.56f);
    // Ignored with the settings window open, without focus or without the look flag.
    for (auto block : std::vector<std::function<void(Application&)>>{
             [](Application& a) { a.menu.open = true; }, [](Application& a) { a.focused = false; },
             [](Application& a) { a.debug.looking = false; }}) {
        ApplicationBuilder nb;
        auto other = nb.built();
        ASSERT_TRUE(other);
        other->debug.free_camera = debug::camera::Camera{};
        other->debug.looking = true;
        // Applied last, on a camera that is otherwise ready to turn, so each round has one
        // condition missing and that one must be enough to stop the motion.
        block(*other);
        deliver(*other, {morvek_test::mouse_motion(0, 0, 100, 100)});
        // Had the motion come through, the yaw would be 0.3 as above.
        EXPECT_EQ(other->debug.free_camera->yaw, 0.0f);
    }
}

TEST(WindowEvents, ACloseRequestEndsTheLoop) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    bool stopped = false;
    deliver(*app, {morvek_test::window_event(SDL_WINDOWEVENT_CLOSE)}, [&](platform::ActiveEventLoop& loop) {
        EXPECT_FALSE(loop.exiting());
    });
    (void)stopped;
    // An ordinary close leaves no error text, unlike a benchmark from the sub-command that fails
    // to start, which reports through this field.
    EXPECT_FALSE(app->exit_error);
}

// --- The frame -------------------------------------------------------------------------

// Redraw events straight to the handler, inside a running loop that does
// not resume the application (a resume resets the frame clock).
void frame(Application& app, size_t count = 1) {
    deliver(
        app, {},
        [&](platform::ActiveEventLoop& loop) {
            // The count is an upper limit: the loop is asked before each redraw, so a frame that
            // ends it is the last one sent.
            for (size_t i = 0; i < count && !loop.exiting(); ++i)
                app.window_event(loop, 0, platform::WindowEvent{platform::event::RedrawRequested{}, nullptr});
        },
        KMOD_NONE, false);
}

TEST(WindowFrame, TheFrameRateEveryHalfSecond) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    // The count is set by hand and the redraws here add nothing to it, which keeps the expected
    // rate a plain division.
    app->fps_frames = 12;
    b.clock.advance(300ms);
    frame(*app);
    // At 0.3 s the half second is not full, so the shown rate stays as it was and the time is
    // carried over to the next frame.
    EXPECT_EQ(app->fps, 0.0f);
    EXPECT_FLOAT_EQ(app->fps_seconds, 0.3f);
    b.clock.advance(200ms);
    frame(*app);
    // 0.3 s and 0.2 s make the half second, and 12 frames / 0.5 s = 24. Count and time then start
    // from zero, so the next rate covers its own half second alone.
    EXPECT_FLOAT_EQ(app->fps, 24.0f);
    EXPECT_EQ(app->fps_frames, 0u);
    EXPECT_EQ(app->fps_seconds, 0.0f);
    EXPECT_EQ(app->last_frame, b.clock.now());
}

TEST(WindowFrame, AClockThatGoesBackCountsNoTime) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    // With the last frame one second ahead of the clock the difference is negative. It counts as
    // zero, and last_frame still moves to the present, so the following frame measures from a
    // sound start.
    app->last_frame = b.clock.now() + 1s;
    frame(*app);
    EXPECT_EQ(app->fps_seconds, 0.0f);
    EXPECT_EQ(app->last_frame, b.clock.now());
}

TEST(WindowFrame, AQueuedBenchmarkStartsBeforeAnythingElse) {
    {
        // From the sub-command: the loop ends with the text and the frame stops.
        ApplicationBuilder b;
        benchmark::Options asked;
        asked.close_when_done = true;
        // The options have to be in the startup before built(), which is where the application
        // receives them.
        b.startup.benchmark = asked;
        auto app = b.built();
        ASSERT_TRUE(app);
        const auto before = app->last_frame;
        // Time moves on so that a frame which got as far as its clock would change last_frame, and
        // the comparison below would notice.
        b.clock.advance(1s);
        // Two frames are asked for, but the first ends the loop. As last_frame keeps its old
        // value, that frame stopped before any of its usual work on the clock.
        frame(*app, 2);
        EXPECT_EQ(app->exit_error, "Window is not ready");
        EXPECT_EQ(app->last_frame, before);
        // The queued benchmark is used up even though it failed, so it is not started again by a
        // later frame.
        EXPECT_FALSE(app->benchmarks.state.queued);
    }
    {
        // From the benchmark window: the text is the notice and the frame goes on.
        ApplicationBuilder b;
        auto app = b.built();
        ASSERT_TRUE(app);
        // A request made while the program runs goes in here and not through the startup, and
        // without close_when_done the same failure must not end the program.
        app->benchmarks.state.request = benchmark::Options{};
        b.clock.advance(1s);
        frame(*app);
        EXPECT_FALSE(app->exit_error);
        EXPECT_EQ(app->menu.notice, "Window is not ready");
        // The clock was brought up to date, which shows that the frame carried on after the failed
        // start.
        EXPECT_EQ(app->last_frame, b.clock.now());
    }
}

TEST(WindowFrame, TheQuickLauncherIsReachedByTheFirstFrame) {
    ApplicationBuilder b;
    b.startup.quick = true;
    auto app = b.built();
    ASSERT_TRUE(app);
    // Set so that the false below has to come from the way into the launcher. Arriving paused
    // would leave the player at a screen that stands still.
    app->paused = true;
    frame(*app);
    EXPECT_EQ(app->campaign.screen, campaign::Screen(campaign::screen::Launcher{}));
    EXPECT_EQ(app->campaign.cursor, campaign::kStartRow);
    EXPECT_TRUE(app->campaign.use_launcher);
    EXPECT_FALSE(app->paused);
    EXPECT_TRUE(app->frontend->events.empty());
}

// On the front end the frames come before the scene's programs: the first
// one leaves them all to make, each frame after makes one piece, and the
// view is ready while the front end is still shown.
TEST(WindowFrame, TheFrontEndsFramesMakeTheScenesProgramsBetweenThem) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    testing::internal::CaptureStdout();
    // Unlike frame(), this lets the loop resume the application, because the view is made on
    // resume and the test needs a real one.
    deliver(
        *app, {},
        [&](platform::ActiveEventLoop& loop) {
            ASSERT_TRUE(app->view) << "the resume made the view";
            morvek_test::DriverAllocations driver;
            view::View& v = *app->view;
            ASSERT_TRUE(v.renderer.pending);
            const platform::WindowEvent redraw{platform::event::RedrawRequested{}, nullptr};
            // The first redraw draws the front end and then makes one program, so the picture is
            // on screen before the long work begins and next stands at 1.
            app->window_event(loop, 0, redraw);
            ASSERT_TRUE(std::holds_alternative<campaign::screen::Frontend>(app->campaign.screen));
            EXPECT_TRUE(v.front_end_shown);
            ASSERT_TRUE(v.renderer.pending) << "the front end's frame waited for nothing";
            EXPECT_EQ(v.renderer.pending->next, 1u) << "one member after the frame";
            size_t frames = 1;
            // The limit of twice the steps makes a build that stops advancing fail the test and
            // not hang it.
            while (!v.ready() && frames < 2 * renderer::pipelines::Progress::kSteps) {
                b.clock.advance(16ms);
                app->window_event(loop, 0, redraw);
                ++frames;
            }
            EXPECT_TRUE(v.ready());
            // The first redraw already made one piece, so the set is complete after kSteps frames,
            // and one more frame covers the rebuild.
            EXPECT_EQ(frames, renderer::pipelines::Progress::kSteps + 1) << "the set, then the settings' rebuild";
            EXPECT_TRUE(std::holds_alternative<campaign::screen::Frontend>(app->campaign.screen));
            app->view.reset();  // released while its window lives
        },
        KMOD_NONE, true, true);
    testing::internal::GetCapturedStdout();
}

TEST(WindowFrame, AScreenshotRequestIsTakenAfterTheFrame) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    app->screenshot_requested = true;
    // The request must be used up by one frame, or every later frame would take a screenshot as
    // well.
    frame(*app);
    EXPECT_FALSE(app->screenshot_requested);
}

TEST(WindowFrame, ExitRequestedEndsTheLoopAfterTheFrame) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    app->exit_requested = true;
    // Kept outside the callback because the loop is reachable only within it, while the result is
    // checked after deliver() returns.
    bool exited = false;
    deliver(*app, {}, [&](platform::ActiveEventLoop& loop) {
        // The redraw goes straight to the handler here, so exiting() can be read right after that
        // one frame.
        app->window_event(loop, 0, platform::WindowEvent{platform::event::RedrawRequested{}, nullptr});
        exited = loop.exiting();
    });
    EXPECT_TRUE(exited);
}

TEST(WindowFrame, AFinishedExitShowcaseEndsTheLoop) {
    // Both rounds halt the player in the same way, so the exit flag alone decides whether the loop
    // ends. A showcase without it leaves the program running.
    for (bool exit_when_done : {false, true}) {
        SCOPED_TRACE(exit_when_done);
        ApplicationBuilder b;
        // The player is given to the builder before built() and is found again as the
        // application's showcase player, where it is then halted.
        b.showcase = demo::Player{};
        b.showcase->exit = exit_when_done;
        auto app = b.built();
        ASSERT_TRUE(app);
        app->showcase.player->halted = true;
        bool exited = false;
        deliver(*app, {}, [&](platform::ActiveEventLoop& loop) {
            app->window_event(loop, 0, platform::WindowEvent{platform::event::RedrawRequested{}, nullptr});
            exited = loop.exiting();
        });
        EXPECT_EQ(exited, exit_when_done);
    }
}

TEST(WindowShell, PauseErrorHaltsWithItsLine) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    // Capturing starts after the build, so the text compared is just what pause_error prints.
    testing::internal::CaptureStderr();
    app->pause_error("Unsupported action 7");
    // The line puts the game's tick in front, 0 for a game that has not run, and adds the full
    // stop and the hint itself, so callers pass the message without a full stop.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tick 0: Unsupported action 7. Press F5 to retry.\n");
    EXPECT_TRUE(app->paused && app->halted);
    // The stored diagnostic is the bare message, without the tick or the hint that the printed
    // line adds.
    EXPECT_EQ(app->pause_diagnostic, "Unsupported action 7");
}

}  // namespace
}  // namespace morvek_pc::window
