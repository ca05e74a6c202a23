// The window library: a small layer over SDL2 that drives an application
// handler with six operations. `EventLoop::run` calls `resumed` once, then
// hands every queued event (except the joystick and game-controller ones,
// which the controls poll themselves) to the handler as a plain window or
// device event, delivers a requested redraw as an event of its own and calls
// `about_to_wait` whenever the queue is empty. Each translated event keeps a
// pointer to its SDL event for the GUI toolkit, valid during the call.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "assets/result.h"
#include "pc/controls/bindings.h"
#include "pc/touch/overlay.h"

union SDL_Event;
struct SDL_Window;

namespace morvek_pc::host::platform {

using morvek_assets::Result;
using morvek_assets::Status;

using WindowId = uint32_t;
using DeviceId = uint32_t;

// The modifier set, in the encoding the shell keeps in `modifiers`.
inline constexpr uint32_t kShift = 0x4;
inline constexpr uint32_t kControl = 0x20;
inline constexpr uint32_t kAlt = 0x100;
inline constexpr uint32_t kLogo = 0x800;

enum class MouseButton : uint8_t { Left, Right, Middle, Back, Forward, Other };

namespace event {
struct Resized {
    uint32_t width = 0;  // physical pixels
    uint32_t height = 0;
    bool operator==(const Resized&) const = default;
};
struct CloseRequested {
    bool operator==(const CloseRequested&) const = default;
};
struct Focused {
    bool focused = false;
    bool operator==(const Focused&) const = default;
};
struct KeyboardInput {
    std::optional<controls::bindings::Key> key;  // none for a scancode without a known code
    bool pressed = false;
    bool repeat = false;
    bool synthetic = false;
    bool operator==(const KeyboardInput&) const = default;
};
struct ModifiersChanged {
    uint32_t modifiers = 0;
    bool operator==(const ModifiersChanged&) const = default;
};
struct CursorMoved {
    double x = 0;  // physical pixels
    double y = 0;
    bool operator==(const CursorMoved&) const = default;
};
struct MouseWheel {
    float x = 0;  // lines, positive right and away from the user
    float y = 0;
    bool operator==(const MouseWheel&) const = default;
};
struct MouseInput {
    MouseButton button = MouseButton::Left;
    bool pressed = false;
    bool operator==(const MouseInput&) const = default;
};
// SDL has no cancelled phase, so `Cancelled` never comes from it.
struct Touch {
    uint64_t id = 0;
    touch::Phase phase = touch::Phase::Started;
    double x = 0;  // physical pixels
    double y = 0;
    bool operator==(const Touch&) const = default;
};
struct RedrawRequested {
    bool operator==(const RedrawRequested&) const = default;
};
// Typed or composed text for a focused text field; the source event holds
// the characters.
struct TextInput {
    bool operator==(const TextInput&) const = default;
};
}  // namespace event

using WindowEventKind =
    std::variant<event::Resized, event::CloseRequested, event::Focused, event::KeyboardInput,
                 event::ModifiersChanged, event::CursorMoved, event::MouseWheel, event::MouseInput, event::Touch,
                 event::RedrawRequested, event::TextInput>;

struct WindowEvent {
    WindowEventKind kind;
    const SDL_Event* sdl = nullptr;  // the source event; none for a redraw
};

// Raw mouse motion, unscaled and unaccelerated where the system allows.
struct DeviceEvent {
    double dx = 0;
    double dy = 0;
    const SDL_Event* sdl = nullptr;
};

enum class Grab : uint8_t { None, Locked, Confined };

namespace detail {
struct Shared;
}

// A window of the loop; destroyed with this object.
class Window {
public:
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    WindowId id() const { return id_; }
    // The drawable size in physical pixels: the window system's own, not
    // the size last asked for.
    std::array<uint32_t, 2> size() const;
    // The resize a frame laid out for `laid_out` has missed: the window's
    // size when it differs and is not empty. A window manager may not
    // answer a fullscreen request, and SDL reports no event for it.
    std::optional<event::Resized> missed_resize(std::array<uint32_t, 2> laid_out) const;
    // Physical pixels per window unit (1 on X11).
    double scale_factor() const;
    // The loop delivers one redraw event per pending request, after the
    // queue is drained.
    void request_redraw();
    // Asks for an inner size in physical pixels; the resize event follows.
    void request_inner_size(uint32_t width, uint32_t height);
    void set_title(std::string_view title);
    // Locked is relative mouse mode, confined the window grab; failures are
    // SDL's texts.
    Status set_cursor_grab(Grab grab);
    void set_cursor_visible(bool visible);
    SDL_Window* sdl() const { return window_; }

private:
    friend class ActiveEventLoop;
    Window(SDL_Window* window, std::shared_ptr<detail::Shared> shared);

    SDL_Window* window_;
    WindowId id_;
    std::shared_ptr<detail::Shared> shared_;
};

enum class ControlFlow : uint8_t { Wait, Poll };

// What handlers are given while the loop runs.
class ActiveEventLoop {
public:
    // An OpenGL-capable, resizable, high-DPI-aware window of a logical size,
    // created with the attributes of `gpu::Instance::prepare_window`.
    Result<std::unique_ptr<Window>> create_window(std::string_view title, uint32_t width, uint32_t height);
    void set_control_flow(ControlFlow flow);
    ControlFlow control_flow() const;
    // The loop stops after the event being handled, then calls `exiting`.
    void exit();
    bool exiting() const;

private:
    friend class EventLoop;
    explicit ActiveEventLoop(std::shared_ptr<detail::Shared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<detail::Shared> shared_;
};

class Handler {
public:
    virtual ~Handler() = default;
    virtual void resumed(ActiveEventLoop& loop) = 0;
    virtual void window_event(ActiveEventLoop& loop, WindowId window, const WindowEvent& event) = 0;
    virtual void device_event(ActiveEventLoop& loop, DeviceId device, const DeviceEvent& event) = 0;
    virtual void about_to_wait(ActiveEventLoop& loop) = 0;
    virtual void exiting(ActiveEventLoop& loop) = 0;
    // The library sends no user events.
    virtual void user_event(ActiveEventLoop&) {}
};

class EventLoop {
public:
    // Starts SDL's video and event subsystems; the failure is SDL's text.
    // Without SDL_VIDEODRIVER, a driver that shows nothing (SDL's fallback
    // when no display answers) is refused with the drivers tried and
    // DISPLAY and WAYLAND_DISPLAY named.
    static Result<EventLoop> create();
    ~EventLoop();
    EventLoop(EventLoop&& other) noexcept;
    EventLoop& operator=(EventLoop&&) = delete;
    EventLoop(const EventLoop&) = delete;

    // Until a handler asks to exit; `exiting` is the last call.
    Status run(Handler& handler);

private:
    explicit EventLoop(std::shared_ptr<detail::Shared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<detail::Shared> shared_;
};

// Why a run cannot open a window, before SDL starts: no SDL_VIDEODRIVER
// and neither DISPLAY nor WAYLAND_DISPLAY set. The text names the drivers
// SDL would try and both variables; nothing when a display may answer.
std::optional<std::string> display_refusal();

// One SDL event as the handler sees it: window events first (a modifier
// change before the key that shows it), then a device event. `scale` and
// `size` are those of the event's window; `modifiers` are those the key
// event carries, read for key events only, and `last_modifiers` the set
// last delivered, which a change updates.
struct Translated {
    WindowId window = 0;
    std::array<std::optional<WindowEventKind>, 2> window_events;
    std::optional<DeviceEvent> device_event;
    DeviceId device = 0;
};
Translated translate(const SDL_Event& event, double scale, std::array<uint32_t, 2> size, uint16_t sdl_modifiers,
                     uint32_t& last_modifiers);

// SDL's modifier state in the shell's encoding.
uint32_t encode_modifiers(uint16_t sdl_modifiers);

}  // namespace morvek_pc::host::platform
