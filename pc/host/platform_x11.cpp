/*
 * Keeps a list of the run's X windows and learns that one is gone by two routes: an Xlib error
 * that names it, or a DestroyNotify event passed on by SDL. Whichever comes first, the `told` flag
 * lets the close go out once, through destroyed() or take_lost(). A mutex guards the list, the
 * connection and the GLX error base, since an error may arrive on another thread. Errors reach the
 * list only after start(), and settle() has to come before forget(), which clears what it reads.
 */
#include "pc/host/platform_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string_view>
#include <utility>

namespace morvek_pc::host::platform::x11 {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

struct Tracked {
    ::Window x = 0;
    uint32_t id = 0;  // SDL's
    bool gone = false;
    bool told = false;  // its close delivered
};

// Xlib calls its handler from whichever thread made the request.
std::mutex guard;
std::vector<Tracked> tracked;  // every window the run made, gone ones too
Display* connection = nullptr;  // SDL's
int glx_first_error = -1;      // the GLX extension's first error code, if any
// The handler that was in place before on_error; errors not taken here go on to it, and without
// one they are dropped.
XErrorHandler previous = nullptr;
std::atomic<bool> installed{false};

bool on_x11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string_view(driver) == "x11";
}

int on_error(Display* display, XErrorEvent* error) {
    {
        std::lock_guard lock(guard);
        // Only a window that no longer exists answers these: the core
        // protocol's and GLX's bad window and bad drawable.
        const int code = error->error_code;
        // With a first GLX error of 160, codes 162 and 172 count as missing. Without the test for
        // -1 the sums would be 1 and 11, which are core codes of another meaning (BadRequest and
        // BadAlloc).
        const bool missing = code == BadWindow || code == BadDrawable ||
                             (glx_first_error >= 0 && (code == glx_first_error + 2 || code == glx_first_error + 12));
        const auto it = std::find_if(tracked.begin(), tracked.end(),
                                     [&](const Tracked& t) { return t.x == error->resourceid; });
        if (missing && it != tracked.end()) {
            it->gone = true;
            return 0;
        }
    }
    return previous ? previous(display, error) : 0;
}

}  // namespace

void start() {
    if (!on_x11()) return;
    // SDL puts back the handler it found each time it closes its
    // connection, so a later loop installs this one again.
    const XErrorHandler found = XSetErrorHandler(on_error);
    // Storing on_error as the previous handler would make it call itself without end.
    if (found != on_error) previous = found;
    installed = true;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void track(SDL_Window* window) {
    if (!on_x11()) return;
    SDL_SysWMinfo info;
    // SDL fills in the window info only when the caller has stated its version first.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    int major = 0, first_event = 0, first_error = 0;
    // Asked before the lock is taken: the query waits for a reply, and an error read meanwhile
    // would run on_error, which takes the same mutex.
    const bool glx = XQueryExtension(info.info.x11.display, "GLX", &major, &first_event, &first_error) == True;
    std::lock_guard lock(guard);
    connection = info.info.x11.display;
    if (glx) glx_first_error = first_error;
    tracked.push_back({info.info.x11.window, SDL_GetWindowID(window)});
}

void settle() {
    Display* display = nullptr;
    {
        std::lock_guard lock(guard);
        // Only once a window has gone is there anything to wait for.
        if (std::any_of(tracked.begin(), tracked.end(), [](const Tracked& t) { return t.gone; })) display = connection;
    }
    // Runs outside the lock because on_error handles the errors this brings in on the same thread,
    // and a std::mutex cannot be locked twice by one thread.
    if (display && installed) XSync(display, False);
}

void forget() {
    std::lock_guard lock(guard);
    tracked.clear();
    connection = nullptr;
}

void name(SDL_Window* window, std::string_view title) {
    if (!on_x11()) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    const int length = int(title.size());
    // Both properties get the type UTF8_STRING; format 8 makes the length a count of bytes, not of
    // characters.
    for (const Atom property : {XInternAtom(display, "_NET_WM_NAME", False), Atom(XA_WM_NAME)})
        XChangeProperty(display, info.info.x11.window, property, utf8, 8, PropModeReplace, bytes, length);
    XFlush(display);
}

std::optional<std::array<uint32_t, 2>> inner_size(SDL_Window* window) {
    if (!on_x11()) return std::nullopt;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) return std::nullopt;
    return std::array<uint32_t, 2>{uint32_t(std::max(attributes.width, 0)), uint32_t(std::max(attributes.height, 0))};
}

uint32_t destroyed(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != DestroyNotify) return 0;
    std::lock_guard lock(guard);
    // Setting both flags keeps take_lost() from reporting the window again. An entry already told
    // is passed over, so a later window given the same X id is still found.
    for (Tracked& t : tracked)
        if (t.x == x.xdestroywindow.window && !t.told) {
            t.gone = t.told = true;
            return t.id;
        }
    return 0;
}

std::vector<uint32_t> take_lost() {
    std::vector<uint32_t> out;
    std::lock_guard lock(guard);
    for (Tracked& t : tracked)
        if (t.gone && !t.told) {
            t.told = true;
            out.push_back(t.id);
        }
    return out;
}

#else

void start() {}
void track(SDL_Window*) {}
void settle() {}
void forget() {}
void name(SDL_Window*, std::string_view) {}
std::optional<std::array<uint32_t, 2>> inner_size(SDL_Window*) { return std::nullopt; }
uint32_t destroyed(const SDL_Event&) { return 0; }
std::vector<uint32_t> take_lost() { return {}; }

#endif

}  // namespace morvek_pc::host::platform::x11
