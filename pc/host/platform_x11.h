// The X11 side of the window layer. Another client may destroy a window
// the run made (`xdotool windowclose`, a window manager's kill): Xlib's own
// error handler would end the process with status 1 at the first request
// on the gone window. These record such a window instead, so that the loop
// delivers its close request and the run ends as after any other close.
// Off X11 each does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace morvek_pc::host::platform::x11 {

// On X11: installs the error handler (once a process; an error about any
// other resource still goes to the handler before it) and asks SDL for the
// window system's own events, which carry the destruction.
void start();
// Remembers the window as one of the run's own.
void track(SDL_Window* window);
// Once a window has gone: waits for the answers to every request sent so
// far, so that an error about the gone window meets this handler and not
// Xlib's own, which SDL puts back before it closes the connection.
void settle();
// Forgets the windows and the connection, before SDL closes it.
void forget();
// Names the window with its UTF-8 title, as the window manager reads it.
// In the C locale SDL writes the Latin-1 name alone and keeps the previous
// UTF-8 one when the title has a character beyond Latin-1 (the dash of
// "Morvek — ..."), so the old title stayed on show.
void name(SDL_Window* window, std::string_view title);
// The window's size as the X server has it, in pixels; none off X11. SDL
// takes the size it asked for as given (fullscreen with no window manager
// to grant it), while the window and its GL drawable keep their own.
std::optional<std::array<uint32_t, 2>> inner_size(SDL_Window* window);
// The SDL id of the run's window that `event` (a window-system event)
// reports destroyed, or 0.
uint32_t destroyed(const SDL_Event& event);
// The SDL ids of the run's windows that a request met gone since the last
// call (each once).
std::vector<uint32_t> take_lost();

}  // namespace morvek_pc::host::platform::x11
