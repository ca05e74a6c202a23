/*
 * Runs an application handler on SDL2: queued SDL events are taken in time order, translated into
 * plain window and device events and delivered one at a time. The loop, the object handed to
 * handlers and the windows share one state block, through which a window asks for a redraw and a
 * handler asks to exit. Each pass of `run` drains the queue, reports windows lost under X11,
 * delivers the pending redraws, calls `about_to_wait` and then sleeps or goes round again.
 * Starting SDL is guarded so that a run without a display ends in a readable message and not in an
 * invisible window.
 */
#include "pc/host/platform.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pc/controls/sdl_codes.h"
#include "pc/gpu/context.h"
#include "pc/host/platform_x11.h"

namespace morvek_pc::host::platform {

using morvek_assets::fail;

namespace detail {
// Held through shared pointers by the loop, by `ActiveEventLoop` and by each window, so it lasts
// until the last of them is gone. The `Window` pointers are not owned: a window enters itself in
// its constructor and leaves in its destructor.
struct Shared {
    std::vector<Window*> windows;  // live, in creation order
    std::vector<WindowId> redraws;  // pending, each once
    ControlFlow flow = ControlFlow::Wait;
    // Only a request: `run` clears it at the start and tests it between deliveries, so a handler
    // is never interrupted.
    bool exit = false;
    bool running = false;
    uint32_t modifiers = 0;  // the set last delivered

    // Null for an id that is no longer, or never was, a window of this loop; callers use that to
    // drop late events.
    Window* find(WindowId id) const {
        for (Window* w : windows)
            if (w->id() == id) return w;
        return nullptr;
    }
};
}  // namespace detail

namespace {

// One mask for starting and quitting, so SDL's subsystem reference counts stay balanced.
constexpr uint32_t kVideoAndEvents = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

// SDL falls back on these when no display answers; a window on them is
// never seen.
bool shows_nothing(std::string_view driver) { return driver == "offscreen" || driver == "dummy"; }

// A variable set to an empty string counts as unset, here and in `variable_text`.
bool variable_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// SDL_VIDEODRIVER, as the environment or a hint gives it.
bool driver_named() {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked && *asked;
}

// With DISPLAY holding :1 this gives "DISPLAY is ':1'"; unset or empty gives "DISPLAY is unset".
std::string variable_text(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(name) + " is '" + value + "'" : std::string(name) + " is unset";
}

// What a run without a display is told: the drivers SDL tried and the two
// variables that name a display.
std::string no_display_message() {
    // SDL lists its built-in drivers without being initialised, so this works both before SDL
    // starts and after its subsystems have been quit.
    std::string tried;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name || shows_nothing(name)) continue;
        if (!tried.empty()) tried += ", ";
        tried += name;
    }
    return "No display found: SDL's video drivers (" + (tried.empty() ? std::string("none") : tried) +
           ") opened none; " + variable_text("DISPLAY") + " and " + variable_text("WAYLAND_DISPLAY") +
           ". Run it in a desktop session, or set DISPLAY (X11), WAYLAND_DISPLAY (Wayland) or SDL_VIDEODRIVER";
}

// The joystick and game-controller events, left in the queue for the
// controls.
constexpr uint32_t kFirstPadEvent = SDL_JOYAXISMOTION;
constexpr uint32_t kLastPadEvent = 0x6FF;

constexpr std::string_view kNoConfine = "The window system cannot confine the cursor to the window";

// Never empty, so a failure always carries some text.
std::string sdl_error() {
    const char* text = SDL_GetError();
    return text && *text ? std::string(text) : std::string("Unknown SDL error");
}

MouseButton button_of(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return MouseButton::Left;
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        case SDL_BUTTON_X1: return MouseButton::Back;
        case SDL_BUTTON_X2: return MouseButton::Forward;
        default: return MouseButton::Other;
    }
}

// The next event outside the pad range, oldest first across the two ranges
// beside it; false when there is none.
bool next_event(SDL_Event& event) {
    SDL_Event low;
    SDL_Event high;
    // Peeking leaves both candidates in the queue; only the chosen one is removed below. The one
    // not taken keeps its place for the next call. With stamps 120 in the low range and 118 in the
    // high one, the high event goes first.
    const bool has_low = SDL_PeepEvents(&low, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, kFirstPadEvent - 1) == 1;
    const bool has_high = SDL_PeepEvents(&high, 1, SDL_PEEKEVENT, kLastPadEvent + 1, SDL_LASTEVENT) == 1;
    if (!has_low && !has_high) return false;
    // SDL stamps in milliseconds; on a tie the lower range goes first.
    const bool take_low = has_low && (!has_high || low.common.timestamp <= high.common.timestamp);
    if (take_low) return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, kFirstPadEvent - 1) == 1;
    return SDL_PeepEvents(&event, 1, SDL_GETEVENT, kLastPadEvent + 1, SDL_LASTEVENT) == 1;
}

// Zero stands for no window, as for SDL_QUIT, and SDL gives no window that id, so looking it up in
// `Shared::find` yields null.
WindowId window_of(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT: return e.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return e.key.windowID;
        case SDL_MOUSEMOTION: return e.motion.windowID;
        case SDL_MOUSEWHEEL: return e.wheel.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return e.button.windowID;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: return e.tfinger.windowID;
        case SDL_TEXTINPUT: return e.text.windowID;
        case SDL_TEXTEDITING: return e.edit.windowID;
        default: return 0;
    }
}

}  // namespace

// The KMOD masks cover the left and right keys together, so either side sets the same bit. Shift
// with Ctrl gives 0x4 | 0x20 = 0x24.
uint32_t encode_modifiers(uint16_t sdl) {
    uint32_t out = 0;
    if (sdl & KMOD_SHIFT) out |= kShift;
    if (sdl & KMOD_CTRL) out |= kControl;
    if (sdl & KMOD_ALT) out |= kAlt;
    if (sdl & KMOD_GUI) out |= kLogo;
    return out;
}

// Touches no window or queue: all it depends on comes in as arguments, and its one lasting effect
// is on `last_modifiers`. An event it does not know returns an empty result.
Translated translate(const SDL_Event& e, double scale, std::array<uint32_t, 2> size, uint16_t sdl_modifiers,
                     uint32_t& last_modifiers) {
    Translated out;
    auto put = [&out](WindowEventKind kind) {
        // Fills the first free slot. Two slots are enough because only a key event puts more than
        // one entry, the modifier change and the key.
        for (auto& slot : out.window_events)
            if (!slot) {
                slot = std::move(kind);
                return;
            }
    };
    switch (e.type) {
        case SDL_QUIT: put(event::CloseRequested{}); break;
        case SDL_WINDOWEVENT:
            out.window = e.window.windowID;
            switch (e.window.event) {
                // The event's own numbers are in window units; `size` is in physical pixels, which
                // is what `Resized` promises.
                case SDL_WINDOWEVENT_SIZE_CHANGED: put(event::Resized{size[0], size[1]}); break;
                case SDL_WINDOWEVENT_CLOSE: put(event::CloseRequested{}); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: put(event::Focused{true}); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: put(event::Focused{false}); break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            out.window = e.key.windowID;
            const uint32_t modifiers = encode_modifiers(sdl_modifiers);
            // Compared with the set last delivered, so holding Shift through several keys reports
            // it once. From 0, a key press carrying Shift fills the slots with
            // ModifiersChanged{0x4} and then the key, so the handler knows the modifiers before it
            // acts on the key.
            if (modifiers != last_modifiers) {
                last_modifiers = modifiers;
                put(event::ModifiersChanged{modifiers});
            }
            put(event::KeyboardInput{controls::key_of_scancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN,
                                     e.key.repeat != 0, false});
            break;
        }
        case SDL_MOUSEMOTION:
            // Touches also arrive as emulated mouse events; they are handled as touches.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            out.window = e.motion.windowID;
            // Window units to physical pixels: at scale 2 the point (100, 50) becomes (200, 100).
            put(event::CursorMoved{e.motion.x * scale, e.motion.y * scale});
            out.device = e.motion.which;
            // The relative motion stays unscaled. The pointer refers to the caller's event, so the
            // result must not outlive `e`.
            out.device_event = DeviceEvent{double(e.motion.xrel), double(e.motion.yrel), &e};
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            out.window = e.wheel.windowID;
            put(event::MouseWheel{e.wheel.preciseX, e.wheel.preciseY});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            out.window = e.button.windowID;
            put(event::MouseInput{button_of(e.button.button), e.type == SDL_MOUSEBUTTONDOWN});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            out.window = e.tfinger.windowID;
            const touch::Phase phase = e.type == SDL_FINGERDOWN   ? touch::Phase::Started
                                       : e.type == SDL_FINGERUP ? touch::Phase::Ended
                                                                : touch::Phase::Moved;
            // SDL gives finger positions as fractions of the window, so they are multiplied by its
            // size and not by the scale: x = 0.5 in a window 1280 pixels wide is 640.
            put(event::Touch{uint64_t(e.tfinger.fingerId), phase, double(e.tfinger.x) * size[0],
                             double(e.tfinger.y) * size[1]});
            break;
        }
        case SDL_TEXTINPUT:
            out.window = e.text.windowID;
            put(event::TextInput{});
            break;
        case SDL_TEXTEDITING:
            out.window = e.edit.windowID;
            put(event::TextInput{});
            break;
        default: break;
    }
    return out;
}

// --- Window -------------------------------------------------------------------

Window::Window(SDL_Window* window, std::shared_ptr<detail::Shared> shared)
    : window_(window), id_(SDL_GetWindowID(window)), shared_(std::move(shared)) {
    // Storing `this` relies on the object never moving: copying is deleted and `create_window`
    // keeps it on the heap.
    shared_->windows.push_back(this);
}

Window::~Window() {
    // Both lists are cleared of this window before SDL destroys it, so neither a lookup nor a
    // pending redraw can lead to it afterwards.
    auto& ws = shared_->windows;
    ws.erase(std::remove(ws.begin(), ws.end(), this), ws.end());
    auto& rs = shared_->redraws;
    rs.erase(std::remove(rs.begin(), rs.end(), id_), rs.end());
    SDL_DestroyWindow(window_);
    x11::settle();
}

std::array<uint32_t, 2> Window::size() const {
    // The X11 answer wins when there is one; `scale_factor` makes the same test, so the two agree
    // on what a pixel is.
    if (const auto real = x11::inner_size(window_)) return *real;
    int w = 0;
    int h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return {uint32_t(std::max(w, 0)), uint32_t(std::max(h, 0))};
}

std::optional<event::Resized> Window::missed_resize(std::array<uint32_t, 2> laid_out) const {
    const std::array<uint32_t, 2> inner = size();
    // An empty size gives nothing to lay out and is not reported. A frame laid out for 1280 x 720
    // in a window now 1920 x 1080 yields Resized{1920, 1080}.
    if (inner[0] == 0 || inner[1] == 0 || inner == laid_out) return std::nullopt;
    return event::Resized{inner[0], inner[1]};
}

double Window::scale_factor() const {
    if (x11::inner_size(window_)) return 1.0;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // Guards the division. Otherwise 2560 drawable pixels over 1280 window units give 2.0.
    if (w <= 0) return 1.0;
    return double(size()[0]) / double(w);
}

void Window::request_redraw() {
    auto& rs = shared_->redraws;
    // An id already waiting is not added again, so many requests between two passes cost one
    // redraw.
    if (std::find(rs.begin(), rs.end(), id_) == rs.end()) rs.push_back(id_);
}

void Window::request_inner_size(uint32_t width, uint32_t height) {
    const double scale = scale_factor();
    // SDL takes window units, so pixels are divided by the scale and rounded: 1280 pixels at scale
    // 2 ask for 640 units. The call below keeps each side at 1 or more.
    const auto units = [scale](uint32_t pixels) { return int(std::lround(double(pixels) / scale)); };
    SDL_SetWindowSize(window_, std::max(units(width), 1), std::max(units(height), 1));
}

void Window::set_title(std::string_view title) {
    SDL_SetWindowTitle(window_, std::string(title).c_str());
    x11::name(window_, title);
}

Status Window::set_cursor_grab(Grab grab) {
    switch (grab) {
        case Grab::None:
            // Undoes both kinds of grab, so the caller need not know which one was active.
            SDL_SetRelativeMouseMode(SDL_FALSE);
            SDL_SetWindowGrab(window_, SDL_FALSE);
            return {};
        case Grab::Locked:
            // Cleared first so that any text read after a failure belongs to this call and not to
            // an older error.
            SDL_ClearError();
            if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) return fail(sdl_error());
            return {};
        case Grab::Confined:
            SDL_ClearError();
            SDL_SetWindowGrab(window_, SDL_TRUE);
            // SDL_SetWindowGrab returns nothing, so success is learned by reading the state back.
            if (SDL_GetWindowGrab(window_) == SDL_TRUE) return {};
            // SDL keeps the request without a text when the driver cannot
            // grab; dropped, so that no grab starts later unasked.
            SDL_SetWindowGrab(window_, SDL_FALSE);
            return fail(*SDL_GetError() ? sdl_error() : std::string(kNoConfine));
    }
    return {};
}

void Window::set_cursor_visible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

// --- ActiveEventLoop -----------------------------------------------------------

Result<std::unique_ptr<Window>> ActiveEventLoop::create_window(std::string_view title, uint32_t width,
                                                               uint32_t height) {
    // SDL reads the OpenGL attributes while it creates a window, so they have to be set before
    // that.
    gpu::Instance::prepare_window();
    // A window larger than the screen opens shrunk to it, its shape kept,
    // and centred on it: with no window manager to move it, a centred
    // 1280 x 720 window on a 1024 x 768 screen had its left edge off it. A
    // driver that shows nothing has no screen to fit, and keeps the size.
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    SDL_Rect usable{};
    const char* driver = SDL_GetCurrentVideoDriver();
    // The sizes are widened to 64 bits so that unsigned and signed values compare by value. A
    // window that fits skips the block and keeps its size and SDL's centring.
    if (driver && !shows_nothing(driver) && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 &&
        usable.h > 0 &&
        (int64_t(width) > usable.w || int64_t(height) > usable.h)) {
        // The smaller ratio makes both sides fit. For 1280 x 720 on 1024 x 768 the ratios are 0.8
        // and about 1.07, so 0.8 gives 1024 x 576, placed 96 units below the top of the usable
        // area.
        const double scale = std::min(double(usable.w) / double(width), double(usable.h) / double(height));
        width = std::max<uint32_t>(1, uint32_t(double(width) * scale));
        height = std::max<uint32_t>(1, uint32_t(double(height) * scale));
        x = usable.x + (usable.w - int(width)) / 2;
        y = usable.y + (usable.h - int(height)) / 2;
    }
    SDL_Window* window = SDL_CreateWindow(std::string(title).c_str(), x, y, int(width), int(height),
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return fail(sdl_error());
    x11::track(window);
    x11::name(window, title);
    // The returned object owns the SDL window from here on. The constructor is private, which
    // rules out make_unique.
    return std::unique_ptr<Window>(new Window(window, shared_));
}

void ActiveEventLoop::set_control_flow(ControlFlow flow) { shared_->flow = flow; }
ControlFlow ActiveEventLoop::control_flow() const { return shared_->flow; }
// The loop looks at this between SDL events. If a modifier change asks to exit, the key translated
// from the same SDL event is still delivered.
void ActiveEventLoop::exit() { shared_->exit = true; }
bool ActiveEventLoop::exiting() const { return shared_->exit; }

// --- EventLoop -----------------------------------------------------------------

std::optional<std::string> display_refusal() {
    if (driver_named() || variable_set("DISPLAY") || variable_set("WAYLAND_DISPLAY")) return std::nullopt;
    return no_display_message();
}

Result<EventLoop> EventLoop::create() {
    // Only a run that names a driver may have one that shows nothing.
    const bool named = driver_named();
    if (SDL_InitSubSystem(kVideoAndEvents) != 0) {
        // The caller picked the driver, so SDL's reason for its failure says more than a text
        // about display variables.
        if (named) return fail(sdl_error());
        return fail(no_display_message());
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!named && driver && shows_nothing(driver)) {
        // No `EventLoop` exists yet whose destructor would do this, so the successful start is
        // undone here.
        SDL_QuitSubSystem(kVideoAndEvents);
        return fail(no_display_message());
    }
    x11::start();
    return EventLoop(std::make_shared<detail::Shared>());
}

// Leaves `other` without shared state, which its destructor takes as the sign to do nothing; SDL
// is therefore shut down once, by the last owner.
EventLoop::EventLoop(EventLoop&& other) noexcept : shared_(std::move(other.shared_)) {}

EventLoop::~EventLoop() {
    if (!shared_) return;
    x11::settle();
    x11::forget();
    SDL_QuitSubSystem(kVideoAndEvents);
    // The last user of SDL also ends what SDL started for the whole
    // process (its D-Bus connection among them).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

Status EventLoop::run(Handler& handler) {
    detail::Shared& s = *shared_;
    // Refuses a second `run` on the same loop while one is active, since both would drain one
    // queue and share the exit flag.
    if (s.running) return fail("The event loop is already running");
    s.running = true;
    s.exit = false;
    ActiveEventLoop active(shared_);

    // A window another client destroyed is closed as if its close were
    // asked for, once.
    auto close = [&](WindowId id) {
        // The lookup drops an id whose window the handler has already destroyed.
        if (s.find(id)) handler.window_event(active, id, WindowEvent{event::CloseRequested{}, nullptr});
    };
    auto dispatch = [&](const SDL_Event& e) {
        if (e.type == SDL_SYSWMEVENT) {
            if (const WindowId gone = x11::destroyed(e)) close(gone);
            return;
        }
        // A quit belongs to no window and a touch may name none of ours; both go to the oldest
        // live window. With no window at all they are still delivered, with scale 1, size 0 x 0
        // and the id from the translation.
        const Window* from = s.find(window_of(e));
        if (!from && !s.windows.empty() && (e.type == SDL_QUIT || e.type == SDL_FINGERDOWN ||
                                            e.type == SDL_FINGERMOTION || e.type == SDL_FINGERUP))
            from = s.windows.front();
        const double scale = from ? from->scale_factor() : 1.0;
        const std::array<uint32_t, 2> size = from ? from->size() : std::array<uint32_t, 2>{0, 0};
        // The key event's own modifiers: SDL's state has moved on by the time
        // a quick chord's events are dispatched.
        const uint16_t mods = (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) ? uint16_t(e.key.keysym.mod) : 0;
        const Translated t = translate(e, scale, size, mods, s.modifiers);
        // Copied before any delivery: the handler may destroy the window, after which `from` must
        // not be used.
        const WindowId id = from ? from->id() : t.window;
        for (const auto& kind : t.window_events) {
            if (!kind) continue;
            handler.window_event(active, id, WindowEvent{*kind, &e});
        }
        if (t.device_event) handler.device_event(active, t.device, *t.device_event);
    };

    handler.resumed(active);
    while (!s.exit) {
        // SDL_PeepEvents only looks at the queue; this call is what gathers new events from the
        // system into it.
        SDL_PumpEvents();
        SDL_Event e;
        while (!s.exit && next_event(e)) dispatch(e);
        for (WindowId id : x11::take_lost())
            if (!s.exit) close(id);
        if (s.exit) break;
        // Takes the whole list and leaves an empty one, so a redraw requested while drawing waits
        // for the next pass. A window that asks again in every redraw thus cannot keep the loop
        // from reading input.
        const std::vector<WindowId> redraws = std::exchange(s.redraws, {});
        for (WindowId id : redraws) {
            if (s.exit) break;
            handler.window_event(active, id, WindowEvent{event::RedrawRequested{}, nullptr});
        }
        if (s.exit) break;
        handler.about_to_wait(active);
        if (s.exit) break;
        // Sleeps only when nothing is due: a redraw requested in `about_to_wait` goes round at
        // once. The null argument leaves the event that ends the wait in the queue, where the next
        // pass finds it. Controller events end the wait too, which gives the handler a turn to
        // poll them.
        if (s.flow == ControlFlow::Wait && s.redraws.empty()) SDL_WaitEvent(nullptr);
    }
    // Reached on every exit request, including one made in `resumed`, when the loop body never
    // runs.
    handler.exiting(active);
    s.running = false;
    return {};
}

}  // namespace morvek_pc::host::platform
