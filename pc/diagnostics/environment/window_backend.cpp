// Alone: SDL's window-system header brings the window systems' macros.
#include "pc/diagnostics/environment/renderer.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace morvek_pc::diagnostics::environment {

std::string_view window_backend(SDL_Window* window) {
    if (!window) return "Unknown";
    SDL_SysWMinfo info;
    // SDL requires the caller to state its version before the query, and the call fails without
    // it. After a failure `info` holds no usable subsystem, hence the early return.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return "Unknown";
    switch (info.subsystem) {
        case SDL_SYSWM_X11: return "X11";
        case SDL_SYSWM_WAYLAND: return "Wayland";
        case SDL_SYSWM_WINDOWS: return "Win32";
        case SDL_SYSWM_COCOA: return "AppKit";
        case SDL_SYSWM_ANDROID: return "Android";
        default: return "Unknown";
    }
}

}  // namespace morvek_pc::diagnostics::environment
