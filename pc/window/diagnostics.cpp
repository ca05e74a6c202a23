// The diagnostic report.
#include "pc/window/application.h"

namespace morvek_pc::window {

void Application::poll_diagnostics() {}

void Application::save_diagnostics() {}

}  // namespace morvek_pc::window
