#include "pc/startup.h"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace morvek_pc::startup {

namespace {
bool display_available() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return std::string(driver) != "dummy" && std::string(driver) != "offscreen";
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}
}  // namespace

void show_error(const std::string& message) {
    if (!display_available()) return;
    std::string title(kErrorTitle);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr);
}

Status play(const Args&) { return not_available("play"); }
Status verify(const Args&) { return not_available("verify"); }
Status inspect(const Args&) { return not_available("inspect"); }

}  // namespace morvek_pc::startup
