/*
 * Exercises the SDL event loop, the translation of SDL events into window events, and the window
 * itself. The loop tests put hand-made events into SDL's queue, run the loop with a Recorder and
 * compare its log of calls; the translation tests call translate directly, with neither loop nor
 * window. SDL's queue is shared by the whole process, so the loop tests empty it before they push
 * anything and again where events may be left over. Tests that need a real X11 window are disabled
 * by name and started by an enabled partner, which runs this same program as a child under a
 * virtual X server.
 */
#include "pc/host/platform.h"

#include <cstring>
#include <SDL.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "tests/support/driver_allocations.h"
#include "tests/support/env.h"
#include "tests/support/gpu_device.h"
#include "tests/support/process.h"
#include "tests/support/x11_script.h"

namespace morvek_pc::host::platform {
namespace {

using controls::bindings::Key;
namespace ev = event;

// SDL's offscreen driver: real windows without a display.
struct Offscreen {
    // SDL picks its video driver when video starts, so this object has to exist before the loop is
    // created. The tests declare it first, which also makes it outlive the loop.
    morvek_test::ScopedEnv env{{{"SDL_VIDEODRIVER", "offscreen"}}};
};

// Leaves the choice of video driver to the caller, which must hold an Offscreen already. The
// allocation guard is a local, so it spans the creation of the loop and ends on return.
Result<EventLoop> offscreen_loop() {
    morvek_test::pin_software_driver();
    morvek_test::DriverAllocations driver;
    return EventLoop::create();
}

// The same guard spans the creation of the window. A failure comes back in the result for the
// caller to check.
Result<std::unique_ptr<Window>> test_window(ActiveEventLoop& loop, std::string_view title,
                                            std::array<uint32_t, 2> size = {640, 360}) {
    morvek_test::DriverAllocations driver;
    return loop.create_window(title, size[0], size[1]);
}

// The event starts zeroed, so it carries no modifiers and window id 0 unless a test sets them. The
// key's identity is in the scancode alone; the layout-dependent key symbol stays empty.
SDL_Event key_event(SDL_Scancode scancode, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    return e;
}

// SDL returns 1 for a queued event, 0 for one a filter dropped and a negative number for an error,
// so a dropped event fails the test too. SDL copies the event and accepts pushes from other
// threads, which the waiting tests below rely on.
void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

// Reduces an event to a short word so that whole runs can be compared as lists of strings. Kinds
// without a word of their own, such as modifier changes and resizes, read as "other".
std::string name(const WindowEventKind& kind) {
    return std::visit(
        [](const auto& k) -> std::string {
            using T = std::decay_t<decltype(k)>;
            // The choice has to be made at compile time, since the key and pressed members exist
            // in just one of the alternatives. A key without a mapping is printed as a question
            // mark.
            if constexpr (std::is_same_v<T, ev::KeyboardInput>)
                return std::string("key ") + (k.key ? std::string(controls::bindings::name(*k.key)) : "?") +
                       (k.pressed ? " down" : " up");
            else if constexpr (std::is_same_v<T, ev::RedrawRequested>)
                return "redraw";
            else if constexpr (std::is_same_v<T, ev::CloseRequested>)
                return "close";
            else
                return "other";
        },
        kind);
}

// A test implementation of the six operations: a log of the calls and a
// hook per call that may act on the loop.
struct Recorder : Handler {
    std::vector<std::string> log;
    std::function<void(ActiveEventLoop&)> on_resumed = [](ActiveEventLoop&) {};
    std::function<void(ActiveEventLoop&, const WindowEvent&)> on_window = [](ActiveEventLoop&, const WindowEvent&) {};
    // By default the loop ends at the first wait, so a test that sets no hook runs one batch of
    // events and stops. A replacement hook has to call exit at some point, or run does not return.
    std::function<void(ActiveEventLoop&, size_t)> on_wait = [](ActiveEventLoop& l, size_t) { l.exit(); };
    size_t waits = 0;

    void resumed(ActiveEventLoop& loop) override {
        // The entry is written before the hook runs, here and in the other calls with hooks, so
        // the log keeps the order of the calls whatever the hook does to the loop.
        log.push_back("resumed");
        on_resumed(loop);
    }
    void window_event(ActiveEventLoop& loop, WindowId, const WindowEvent& event) override {
        log.push_back(name(event.kind));
        on_window(loop, event);
    }
    void device_event(ActiveEventLoop&, DeviceId, const DeviceEvent&) override { log.push_back("device"); }
    void about_to_wait(ActiveEventLoop& loop) override {
        log.push_back("wait");
        // Counted up before the call, so the first wait hands the hook 1.
        on_wait(loop, ++waits);
    }
    void exiting(ActiveEventLoop&) override { log.push_back("exiting"); }
    void user_event(ActiveEventLoop&) override { log.push_back("user"); }
};

using Log = std::vector<std::string>;

TEST(EventLoop, ResumedFirstThenOneWaitPerDrainedBatchAndExitingLast) {
    Offscreen offscreen;
    auto loop = offscreen_loop();
    ASSERT_TRUE(loop.ok()) << loop.error();
    // Starting SDL may have queued events of its own, which would show up in the log as extra
    // entries.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    push(key_event(SDL_SCANCODE_A, true));
    push(key_event(SDL_SCANCODE_A, false));
    Recorder r;
    // Pushing from inside the first wait starts a second batch. The user event in it is pushed
    // directly to SDL and leaves no entry in the log, not even "user".
    r.on_wait = [](ActiveEventLoop& l, size_t n) {
        if (n == 1) {
            push(key_event(SDL_SCANCODE_B, true));
            SDL_Event user{};
            user.type = SDL_USEREVENT;
            push(user);
        } else {
            l.exit();
        }
    };
    ASSERT_TRUE(loop.value().run(r).ok());
    // Both A events come before a single wait, so the wait follows a drained batch and not each
    // event.
    EXPECT_EQ(r.log, (Log{"resumed", "key KeyA down", "key KeyA up", "wait", "key KeyB down", "wait", "exiting"}));
}

TEST(EventLoop, ExitStopsAfterTheCurrentEvent) {
    Offscreen offscreen;
    auto loop = offscreen_loop();
    ASSERT_TRUE(loop.ok()) << loop.error();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (SDL_Scancode s : {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C}) push(key_event(s, true));
    Recorder r;
    // Exit is asked for in the middle of a batch, with C still behind B in the queue.
    r.on_window = [](ActiveEventLoop& l, const WindowEvent& e) {
        const auto* key = std::get_if<ev::KeyboardInput>(&e.kind);
        if (key && key->key == Key::KeyB) l.exit();
    };
    ASSERT_TRUE(loop.value().run(r).ok());
    // Neither C nor a wait follows B, but the exiting call is still made.
    EXPECT_EQ(r.log, (Log{"resumed", "key KeyA down", "key KeyB down", "exiting"}));
    // With a null buffer SDL counts matching events and takes none out. The count of 1 shows the
    // loop fetches events one by one and does not empty the queue in advance.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 8, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1);  // C is still queued
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// A quick Ctrl+F12: by the time its events are dispatched SDL's modifier
// state is clear again, yet each key reports the modifiers it came with.
TEST(EventLoop, ModifiersComeFromTheKeyEventNotTheStateAtDispatch) {
    Offscreen offscreen;
    auto loop = offscreen_loop();
    ASSERT_TRUE(loop.ok()) << loop.error();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event f12 = key_event(SDL_SCANCODE_F12, true);
    // The modifiers go into the event itself, as SDL records them when a key is pressed.
    f12.key.keysym.mod = KMOD_LCTRL;
    push(f12);
    SDL_Event plain = key_event(SDL_SCANCODE_F12, false);
    plain.key.keysym.mod = KMOD_NONE;
    push(plain);
    // Clears the global state before the loop runs. A loop that asked SDL for the current
    // modifiers would see none for both keys and report no change at all.
    SDL_SetModState(KMOD_NONE);
    Recorder r;
    std::vector<uint32_t> seen;
    r.on_window = [&seen](ActiveEventLoop&, const WindowEvent& e) {
        if (const auto* m = std::get_if<ev::ModifiersChanged>(&e.kind)) seen.push_back(m->modifiers);
    };
    ASSERT_TRUE(loop.value().run(r).ok());
    // The left Ctrl bit becomes the general control bit, and the release, which came without
    // modifiers, sets it back to 0.
    EXPECT_EQ(seen, (std::vector<uint32_t>{kControl, 0}));
    // The two "other" entries are the modifier changes, each delivered before the key it belongs
    // to.
    EXPECT_EQ(r.log, (Log{"resumed", "other", "key F12 down", "other", "key F12 up", "wait", "exiting"}));
}

TEST(EventLoop, ControllerEventsStayInTheQueue) {
    Offscreen offscreen;
    auto loop = offscreen_loop();
    ASSERT_TRUE(loop.ok()) << loop.error();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event axis{};
    // A joystick event and a game controller event, pushed ahead of the key. The loop has to pass
    // over both to reach it.
    axis.type = SDL_JOYAXISMOTION;
    push(axis);
    SDL_Event button{};
    button.type = SDL_CONTROLLERBUTTONDOWN;
    push(button);
    push(key_event(SDL_SCANCODE_A, true));
    Recorder r;
    ASSERT_TRUE(loop.value().run(r).ok());
    EXPECT_EQ(r.log, (Log{"resumed", "key KeyA down", "wait", "exiting"}));
    // Both are still queued after the run, so code that reads controllers can fetch them itself.
    // They also did not keep the loop from reaching its wait.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 8, SDL_PEEKEVENT, SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE), 2);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST(EventLoop, OneRedrawPerRequestDeliveredBeforeTheWait) {
    Offscreen offscreen;
    auto loop = offscreen_loop();
    ASSERT_TRUE(loop.ok()) << loop.error();
    // Declared after the loop, so on an early return the window is destroyed before the loop it
    // came from.
    std::unique_ptr<Window> window;
    Recorder r;
    r.on_resumed = [&](ActiveEventLoop& l) {
        auto made = test_window(l, "Redraws");
        ASSERT_TRUE(made.ok()) << made.error();
        window = std::move(made).value();
        // Creating a window queues events about it, and those would be logged as "other". The
        // flush stands before the requests so that it cannot affect them.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Two requests before the loop runs merge into a single redraw in the log.
        window->request_redraw();
        window->request_redraw();
    };
    r.on_wait = [&](ActiveEventLoop& l, size_t n) {
        // A request made while about to wait must be served before the loop blocks. In the default
        // mode no other event would come to wake it, and the second wait would not be reached.
        if (n == 1) window->request_redraw();
        if (n == 2) l.exit();
    };
    ASSERT_TRUE(loop.value().run(r).ok());
    EXPECT_EQ(r.log, (Log{"resumed", "redraw", "wait", "redraw", "wait", "exiting"}));
    window.reset();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST(EventLoop, WaitModeBlocksUntilAnEventArrives) {
    Offscreen offscreen;
    auto loop = offscreen_loop();
    ASSERT_TRUE(loop.ok()) << loop.error();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    std::thread sender;
    Recorder r;
    r.on_wait = [&](ActiveEventLoop& l, size_t n) {
        // No test code has set a mode, so this also fixes blocking as the default.
        EXPECT_EQ(l.control_flow(), ControlFlow::Wait);
        if (n == 1)
            sender = std::thread([] {
                // Gives the loop time to drain its empty queue and block before the key arrives.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                push(key_event(SDL_SCANCODE_W, true));
            });
        else
            l.exit();
    };
    ASSERT_TRUE(loop.value().run(r).ok());
    // The thread has pushed its key by now, since the run ended only after receiving it, so the
    // join returns quickly.
    sender.join();
    // Without the wait, the second about_to_wait would come before the key.
    EXPECT_EQ(r.log, (Log{"resumed", "wait", "key KeyW down", "wait", "exiting"}));
}

TEST(EventLoop, PollModeNeverBlocks) {
    Offscreen offscreen;
    auto loop = offscreen_loop();
    ASSERT_TRUE(loop.ok()) << loop.error();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // Should the loop block, this key would end up in the log.
    std::thread watchdog([] {
        // Far longer than 50 empty rounds take. If the loop did block, the key would wake it and
        // the test would fail instead of hanging.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        push(key_event(SDL_SCANCODE_Q, true));
    });
    Recorder r;
    // Set in the first call, before the loop could block for the first time.
    r.on_resumed = [](ActiveEventLoop& l) { l.set_control_flow(ControlFlow::Poll); };
    r.on_wait = [](ActiveEventLoop& l, size_t n) {
        if (n == 50) l.exit();
    };
    ASSERT_TRUE(loop.value().run(r).ok());
    // Waits out the full delay even when the loop finished at once, because the thread must not
    // outlive the test. Its key is then left in the queue, which is why a flush follows.
    watchdog.join();
    // Fifty waits went by without a single event to cause them.
    EXPECT_EQ(r.waits, 50u);
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "key KeyQ down"), 0);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST(EventLoop, ExitDuringResumedSkipsTheLoop) {
    Offscreen offscreen;
    auto loop = offscreen_loop();
    ASSERT_TRUE(loop.ok()) << loop.error();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    push(key_event(SDL_SCANCODE_A, true));
    Recorder r;
    r.on_resumed = [](ActiveEventLoop& l) { l.exit(); };
    ASSERT_TRUE(loop.value().run(r).ok());
    // The queued key is not delivered and no wait is announced, yet the exiting call still closes
    // the run.
    EXPECT_EQ(r.log, (Log{"resumed", "exiting"}));
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// --- Translation ------------------------------------------------------------------

std::vector<WindowEventKind> window_events(const Translated& t) {
    // A translation holds its window events in optional slots. The filled ones are taken in slot
    // order, so the tests can check which event comes first.
    std::vector<WindowEventKind> out;
    for (const auto& e : t.window_events)
        if (e) out.push_back(*e);
    return out;
}

TEST(Translation, ScancodesGiveThePhysicalKeyCodes) {
    // A scancode names a position on the keyboard, whatever the layout. An unknown one still gives
    // a keyboard event, with no key in it, and is not dropped.
    const struct {
        SDL_Scancode scancode;
        std::optional<Key> key;
    } cases[] = {
        {SDL_SCANCODE_A, Key::KeyA},           {SDL_SCANCODE_Z, Key::KeyZ},
        {SDL_SCANCODE_F1, Key::F1},            {SDL_SCANCODE_F5, Key::F5},
        {SDL_SCANCODE_F12, Key::F12},          {SDL_SCANCODE_UP, Key::ArrowUp},
        {SDL_SCANCODE_DOWN, Key::ArrowDown},   {SDL_SCANCODE_LEFT, Key::ArrowLeft},
        {SDL_SCANCODE_RIGHT, Key::ArrowRight}, {SDL_SCANCODE_BACKSPACE, Key::Backspace},
        {SDL_SCANCODE_AC_BACK, Key::BrowserBack}, {SDL_SCANCODE_ESCAPE, Key::Escape},
        {SDL_SCANCODE_UNKNOWN, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        // The caller keeps the last reported modifiers and passes them by reference. With 0 here
        // and 0 as the current state, no modifier event joins the key.
        uint32_t last = 0;
        for (bool down : {true, false}) {
            // The other arguments are the scale factor, the window's size in pixels and the SDL
            // modifier state.
            const auto t = translate(key_event(c.scancode, down), 1.0, {640, 360}, 0, last);
            EXPECT_EQ(window_events(t), (std::vector<WindowEventKind>{ev::KeyboardInput{c.key, down, false, false}}));
            EXPECT_FALSE(t.device_event);
        }
    }
    uint32_t last = 0;
    // An auto-repeat arrives as another press, told apart only by the repeat flag.
    const auto repeat = translate(key_event(SDL_SCANCODE_A, true, true), 1.0, {640, 360}, 0, last);
    EXPECT_EQ(window_events(repeat), (std::vector<WindowEventKind>{ev::KeyboardInput{Key::KeyA, true, true, false}}));
}

TEST(Translation, ModifierChangesComeBeforeTheKey) {
    // Left and right keys fold into one bit for each kind. Num Lock is in the last row's input but
    // has no bit in the result, so it does not count as a change.
    const struct {
        uint16_t sdl;
        uint32_t encoded;
    } cases[] = {
        {KMOD_LSHIFT, kShift},
        {KMOD_RSHIFT, kShift},
        {KMOD_LCTRL, kControl},
        {KMOD_RALT, kAlt},
        {KMOD_LGUI, kLogo},
        {KMOD_LSHIFT | KMOD_RCTRL | KMOD_LALT | KMOD_RGUI | KMOD_NUM, kShift | kControl | kAlt | kLogo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        uint32_t last = 0;
        const auto first = translate(key_event(SDL_SCANCODE_A, true), 1.0, {1, 1}, c.sdl, last);
        EXPECT_EQ(window_events(first), (std::vector<WindowEventKind>{ev::ModifiersChanged{c.encoded},
                                                                     ev::KeyboardInput{Key::KeyA, true, false, false}}));
        // The call has stored the new state, which the next call compares against.
        EXPECT_EQ(last, c.encoded);
        // The same state again is no change; its release is.
        const auto again = translate(key_event(SDL_SCANCODE_A, false), 1.0, {1, 1}, c.sdl, last);
        // One event means the key alone, without a second modifier report.
        EXPECT_EQ(window_events(again).size(), 1u);
        const auto released = translate(key_event(SDL_SCANCODE_A, true), 1.0, {1, 1}, 0, last);
        // Clearing the modifiers is reported before the key as well, even though that key is
        // itself a press.
        EXPECT_EQ(window_events(released).front(), WindowEventKind(ev::ModifiersChanged{0}));
    }
}

TEST(Translation, PointerWheelTouchAndWindowEvents) {
    uint32_t last = 0;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = 7;
    motion.motion.which = 0;
    motion.motion.x = 100;
    motion.motion.y = 50;
    motion.motion.xrel = 3;
    motion.motion.yrel = -4;
    // At a scale of 2 the position 100, 50 becomes 200, 100 in pixels. The relative motion goes
    // into the device event unscaled, as 3, -4, so raw movement does not depend on the display's
    // scale.
    const auto moved = translate(motion, 2.0, {1280, 720}, 0, last);
    EXPECT_EQ(moved.window, 7u);
    EXPECT_EQ(window_events(moved), (std::vector<WindowEventKind>{ev::CursorMoved{200, 100}}));
    ASSERT_TRUE(moved.device_event);
    EXPECT_EQ(moved.device_event->dx, 3);
    EXPECT_EQ(moved.device_event->dy, -4);

    // A touch emulating the mouse is no mouse event.
    motion.motion.which = SDL_TOUCH_MOUSEID;
    const auto emulated = translate(motion, 1.0, {1280, 720}, 0, last);
    EXPECT_TRUE(window_events(emulated).empty());
    EXPECT_FALSE(emulated.device_event);

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // The whole-number fields of the wheel event stay 0 here, so the half step can only come from
    // the precise ones.
    wheel.wheel.preciseX = 0.5f;
    wheel.wheel.preciseY = -2;
    EXPECT_EQ(window_events(translate(wheel, 1.0, {1, 1}, 0, last)),
              (std::vector<WindowEventKind>{ev::MouseWheel{0.5f, -2}}));

    SDL_Event button{};
    // The direction is taken from the event's type; its state field is left at zero.
    button.type = SDL_MOUSEBUTTONUP;
    button.button.button = SDL_BUTTON_RIGHT;
    EXPECT_EQ(window_events(translate(button, 1.0, {1, 1}, 0, last)),
              (std::vector<WindowEventKind>{ev::MouseInput{MouseButton::Right, false}}));

    const struct {
        uint32_t type;
        touch::Phase phase;
    } fingers[] = {{SDL_FINGERDOWN, touch::Phase::Started},
                   {SDL_FINGERMOTION, touch::Phase::Moved},
                   {SDL_FINGERUP, touch::Phase::Ended}};
    for (const auto& f : fingers) {
        SDL_Event finger{};
        finger.type = f.type;
        finger.tfinger.fingerId = 42;
        // SDL gives finger positions as fractions of the window. Multiplied by its size they
        // become pixels: 0.5 × 1280 = 640 and 0.25 × 720 = 180.
        finger.tfinger.x = 0.5f;
        finger.tfinger.y = 0.25f;
        EXPECT_EQ(window_events(translate(finger, 1.0, {1280, 720}, 0, last)),
                  (std::vector<WindowEventKind>{ev::Touch{42, f.phase, 640, 180}}));
    }

    const struct {
        uint8_t sdl;
        std::optional<WindowEventKind> kind;
    } windows[] = {
        {SDL_WINDOWEVENT_SIZE_CHANGED, ev::Resized{1280, 720}},
        {SDL_WINDOWEVENT_CLOSE, ev::CloseRequested{}},
        {SDL_WINDOWEVENT_FOCUS_GAINED, ev::Focused{true}},
        {SDL_WINDOWEVENT_FOCUS_LOST, ev::Focused{false}},
        {SDL_WINDOWEVENT_MOVED, std::nullopt},
    };
    for (const auto& w : windows) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = w.sdl;
        const auto kinds = window_events(translate(e, 1.0, {1280, 720}, 0, last));
        if (w.kind)
            EXPECT_EQ(kinds, std::vector<WindowEventKind>{*w.kind});
        else
            EXPECT_TRUE(kinds.empty());
    }
    // Typed and composed text reaches the window's text field.
    for (const uint32_t type : {uint32_t(SDL_TEXTINPUT), uint32_t(SDL_TEXTEDITING)}) {
        SDL_Event text{};
        text.type = type;
        // SDL_Event is a union, and the two text events have their own members, so the window id
        // must be set in the one that matches the type.
        if (type == SDL_TEXTINPUT) {
            text.text.windowID = 9;
            std::strcpy(text.text.text, "7");
        } else {
            text.edit.windowID = 9;
        }
        const auto typed = translate(text, 1.0, {1, 1}, 0, last);
        EXPECT_EQ(typed.window, 9u);
        // The event only says that text arrived and for which window; neither the characters nor
        // the composition are part of it.
        EXPECT_EQ(window_events(typed), (std::vector<WindowEventKind>{ev::TextInput{}}));
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // A request to quit the whole program takes the same path as closing the window, so a handler
    // has one case to deal with.
    EXPECT_EQ(window_events(translate(quit, 1.0, {1, 1}, 0, last)),
              (std::vector<WindowEventKind>{ev::CloseRequested{}}));
}

TEST(Window, SizeScaleAndFailedGrabsOnTheOffscreenDriver) {
    Offscreen offscreen;
    auto loop = offscreen_loop();
    ASSERT_TRUE(loop.ok()) << loop.error();
    Recorder r;
    // The window is a local of this hook, so it is destroyed when the hook returns, while the loop
    // still exists.
    r.on_resumed = [](ActiveEventLoop& l) {
        auto made = test_window(l, "Grabs");
        ASSERT_TRUE(made.ok()) << made.error();
        Window& w = *made.value();
        EXPECT_EQ(w.size(), (std::array<uint32_t, 2>{640, 360}));
        EXPECT_EQ(w.scale_factor(), 1.0);
        w.set_title("Renamed");
        EXPECT_STREQ(SDL_GetWindowTitle(w.sdl()), "Renamed");

        // The offscreen driver has no relative mouse mode, so locking must fail, and SDL's own
        // message is passed on.
        const Status locked = w.set_cursor_grab(Grab::Locked);
        ASSERT_FALSE(locked.ok());
        EXPECT_EQ(locked.error(), "No relative mode implementation available");
        const Status confined = w.set_cursor_grab(Grab::Confined);
        ASSERT_FALSE(confined.ok());
        EXPECT_EQ(confined.error(), "The window system cannot confine the cursor to the window");
        // A refused grab must not leave the window marked as grabbed, or later code would take the
        // cursor for confined.
        EXPECT_FALSE(SDL_GetWindowFlags(w.sdl()) & SDL_WINDOW_MOUSE_GRABBED);
        // Releasing succeeds even though no grab was ever in force.
        EXPECT_TRUE(w.set_cursor_grab(Grab::None).ok());
        l.exit();
    };
    ASSERT_TRUE(loop.value().run(r).ok());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Runs `body` once on a real X11 window of a loop, titled `title`, with the
// window's X id as xdotool finds it by the process id SDL gives it.
void on_x11_window(std::string_view title, const std::function<void(Window&, const std::string&)>& body,
                   std::array<uint32_t, 2> size = {640, 360}) {
    morvek_test::ScopedEnv x11{{{"SDL_VIDEODRIVER", "x11"}}};
    morvek_test::pin_software_driver();
    auto loop = EventLoop::create();
    ASSERT_TRUE(loop.ok()) << loop.error();
    Recorder r;
    r.on_resumed = [&](ActiveEventLoop& l) {
        auto made = test_window(l, title, size);
        ASSERT_TRUE(made.ok()) << made.error();
        // Makes sure the window really is an X11 one, since the tools used below read it from the
        // X server.
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
        // The sync option makes xdotool wait until the window can be found, which a new window may
        // not be at once.
        const morvek_test::RunResult found =
            morvek_test::run({"xdotool", "search", "--sync", "--pid", std::to_string(getpid())});
        ASSERT_EQ(found.status, 0) << found.err;
        // The search prints one id per line and the body needs one, so just the first line is
        // passed on.
        body(*made.value(), found.out.substr(0, found.out.find('\n')));
        l.exit();
    };
    ASSERT_TRUE(loop.value().run(r).ok());
}

// Runs this program's disabled test `name` inside a virtual X server (no window
// manager) with `env` added; it must pass.
void passes_inside_xvfb(const std::string& name, std::map<std::string, std::optional<std::string>> env = {}) {
    morvek_test::RunOptions o;
    // An empty optional removes a variable from the child. Sharding variables inherited from a
    // test runner could assign the one selected test to another shard, and it would not run.
    o.env = {{"ASAN_OPTIONS", "detect_leaks=0"},
             {"GTEST_TOTAL_SHARDS", std::nullopt},
             {"GTEST_SHARD_INDEX", std::nullopt},
             {"WAYLAND_DISPLAY", std::nullopt}};
    // Merging a map keeps entries that already exist, so a caller can add variables but cannot
    // replace the ones set above.
    o.env.merge(env);
    o.timeout_seconds = 120;
    const morvek_test::RunResult r = morvek_test::run(
        morvek_test::under_xvfb({std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_also_run_disabled_tests", "--gtest_filter=Window." + name}),
        o);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // A zero status is not enough: a filter that matches nothing also ends with success. The
    // summary proves that one test ran and passed.
    ASSERT_NE(r.out.find("[  PASSED  ] 1 test."), std::string::npos) << r.out;
}

// Runs only as the child of the test below, inside a virtual X server in the C
// locale: the name the window manager shows (xprop's reading of a real X11
// window) follows every title, the dash of the main game's after the dot of
// the hosted second game's.
TEST(Window, DISABLED_TitlesInsideXvfb) {
    on_x11_window("Morvek \u2014 gameplay preview", [](Window& w, const std::string& id) {
        // Reads the title back from outside the program. The UTF-8 locale is given to the reader
        // alone, while the test itself stays in the C locale.
        const auto shown = [&] {
            morvek_test::RunOptions reader;
            reader.env = {{"LC_ALL", "C.UTF-8"}};  // xprop prints UTF-8 as it is
            const morvek_test::RunResult r =
                morvek_test::run({"xprop", "-id", id, "-notype", "_NET_WM_NAME", "WM_NAME"}, reader);
            EXPECT_EQ(r.status, 0) << r.err;
            return r.out;
        };
        // The title is stored in two window properties, the newer UTF-8 one and the older one, and
        // both must hold the same text. Without types, xprop prints one line for each.
        const auto both = [](const std::string& title) {
            return "_NET_WM_NAME = \"" + title + "\"\nWM_NAME = \"" + title + "\"\n";
        };
        // The title given at creation is checked before any change, as it is set by a different
        // call from the later ones.
        EXPECT_EQ(shown(), both("Morvek \u2014 gameplay preview"));
        for (const char* title : {"Morvek 2 Japan \u00b7 sequence 9 \u00b7 tick 3",
                                  "Morvek \u2014 gameplay preview | tick 0 | HP 100 | motion 0501"}) {
            w.set_title(title);
            EXPECT_EQ(shown(), both(title));
        }
    });
}

// The C locale is the hard case, because a title converted through the locale could lose its dash
// or dot.
TEST(Window, TheWindowManagerShowsEveryTitle) { passes_inside_xvfb("DISABLED_TitlesInsideXvfb", {{"LC_ALL", "C"}}); }

// A window test's X server stays up between its clients: programs that
// connect, leave and connect again, as a test that closes one window and
// opens the next, each find it (a server that resets as its last client
// leaves refuses some of them, a few in a few hundred).
TEST(XvfbRun, ClientsOneAfterAnotherAllFindTheServer) {
    if (!morvek_test::have_tool("Xvfb") || !morvek_test::have_tool("python3")) GTEST_SKIP() << "Xvfb, python3";
    // Result and argument types are declared because ctypes takes them for int by default, which
    // would cut a 64-bit display pointer short. Each round is a complete client that connects and
    // leaves, 600 times over, so a rare refusal has many chances to show.
    const std::string script =
        "import ctypes, ctypes.util\n"
        "x = ctypes.CDLL(ctypes.util.find_library('X11'))\n"
        "x.XOpenDisplay.restype = ctypes.c_void_p\n"
        "x.XCloseDisplay.argtypes = [ctypes.c_void_p]\n"
        "refused = 0\n"
        "for _ in range(600):\n"
        "    d = x.XOpenDisplay(None)\n"
        "    if d: x.XCloseDisplay(d)\n"
        "    else: refused += 1\n"
        "print('refused', refused)\n";
    const morvek_test::RunResult r = morvek_test::run(morvek_test::x11_script(script, {}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "refused 0\n") << r.err;
}

// Runs only as the child of the test below, inside a virtual X server with no window
// manager: SDL takes the fullscreen it asks for as granted, while the X
// window keeps its size. The window's size and the resize a frame missed
// follow the X window (xdotool's reading), so no frame is laid out for the
// display and cut off at the top.
TEST(Window, DISABLED_FullscreenInsideXvfb) {
    on_x11_window("Fullscreen", [](Window& w, const std::string& id) {
        const auto geometry = [&] {
            const morvek_test::RunResult g = morvek_test::run({"xdotool", "getwindowgeometry", id});
            EXPECT_EQ(g.status, 0) << g.err;
            // The label is 10 characters long, so the size starts at that offset and runs to the
            // end of the line, for example "640x360". If the label is missing, the empty string
            // matches no size and the check fails.
            const size_t at = g.out.find("Geometry: ");
            return at == std::string::npos ? std::string() : g.out.substr(at + 10, g.out.find('\n', at) - at - 10);
        };
        const auto shown = [&] { return std::to_string(w.size()[0]) + "x" + std::to_string(w.size()[1]); };
        // Pumps SDL for about 200 ms so that the X server's answers reach it. The loop dispatches
        // nothing in that time, since the body runs inside its first call.
        const auto settle = [] {
            for (int i = 0; i < 20; ++i) {
                SDL_PumpEvents();
                SDL_Delay(10);
            }
        };
        EXPECT_EQ(shown(), "640x360");
        // Stands for the size a frame was laid out for. The X window does not take this size in
        // any of the three changes, so a missed resize is expected after each one.
        const std::array<uint32_t, 2> display{1280, 800};
        // Each change: fullscreen nobody grants, back, and a size larger than the display.
        const std::vector<std::function<void()>> changes{
            [&] { SDL_SetWindowFullscreen(w.sdl(), SDL_WINDOW_FULLSCREEN_DESKTOP); },
            [&] { SDL_SetWindowFullscreen(w.sdl(), 0); },
            [&] { w.request_inner_size(1500, 900); }};
        for (const auto& change : changes) {
            change();
            settle();
            // The window's size must agree with what the X server says, not with what SDL believes
            // it was granted.
            EXPECT_EQ(shown(), geometry());
            const std::optional<ev::Resized> missed = w.missed_resize(display);
            ASSERT_TRUE(missed.has_value());
            EXPECT_EQ((std::array<uint32_t, 2>{missed->width, missed->height}), w.size());
            // Once a frame has been laid out for the real size there is nothing left to report, so
            // a caller can ask for each frame without causing endless resizes.
            EXPECT_FALSE(w.missed_resize(w.size()).has_value());
        }
        int asked_w = 0, asked_h = 0;
        // Fullscreen is asked for again because the last change left the window at the requested
        // 1500 x 900.
        SDL_SetWindowFullscreen(w.sdl(), SDL_WINDOW_FULLSCREEN_DESKTOP);
        settle();
        SDL_GetWindowSize(w.sdl(), &asked_w, &asked_h);
        // The premise: SDL reports the display's size the X window never took.
        EXPECT_EQ(std::to_string(asked_w) + "x" + std::to_string(asked_h), "1280x800");
        EXPECT_NE(shown(), "1280x800");
        // The scale stays at 1, although SDL and the X server now disagree about the window's
        // size.
        EXPECT_EQ(w.scale_factor(), 1.0);
    });
}

TEST(Window, AFullscreenNoWindowManagerGrantsKeepsTheWindowsOwnSize) {
    passes_inside_xvfb("DISABLED_FullscreenInsideXvfb");
}

// Runs only as the child of the test below, inside a virtual X server (a 1280 x 800
// screen, no window manager): a window asked larger than the screen opens
// on it whole, shrunk to its height with its shape kept, where a centred one
// had its left and top edges off the screen.
TEST(Window, DISABLED_ALargerWindowFitsTheScreenInsideXvfb) {
    on_x11_window(
        "Larger",
        [](Window& w, const std::string& id) {
            const morvek_test::RunResult g = morvek_test::run({"xdotool", "getwindowgeometry", id});
            ASSERT_EQ(g.status, 0) << g.err;
            // Centred at its full size, the window would have started at (1280 - 1600) / 2 = -160
            // and (800 - 1000) / 2 = -100, outside the screen.
            EXPECT_NE(g.out.find("Position: 0,0 "), std::string::npos) << g.out;
            // The height limits it to 800 / 1000 = 0.8, and 1600 × 0.8 = 1280, so the shape is
            // kept and the screen is filled exactly.
            EXPECT_NE(g.out.find("Geometry: 1280x800"), std::string::npos) << g.out;
            // The program's own view of the size must match, or frames would be laid out for the
            // 1600 x 1000 it asked for.
            EXPECT_EQ(w.size(), (std::array<uint32_t, 2>{1280, 800}));
        },
        {1600, 1000});
}

TEST(Window, AWindowLargerThanTheScreenOpensOnIt) { passes_inside_xvfb("DISABLED_ALargerWindowFitsTheScreenInsideXvfb"); }

}  // namespace
}  // namespace morvek_pc::host::platform
