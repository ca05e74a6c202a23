#include "pc/morvek2/native/window/application.h"

namespace morvek_pc::morvek2::native::window {

// Only the close request for now; the frame and the keys come with the
// window's event handling.
void Application::window_event(platform::ActiveEventLoop& loop, platform::WindowId,
                               const platform::WindowEvent& event) {
    if (!view) return;
    if (std::holds_alternative<platform::event::CloseRequested>(event.kind)) {
        controls.stop_rumble();
        loop.exit();
    }
}

}  // namespace morvek_pc::morvek2::native::window
