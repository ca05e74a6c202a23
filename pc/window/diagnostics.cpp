// The diagnostic report.
#include "pc/window/application.h"

namespace morvek_pc::window {

void Application::poll_diagnostics() {}

}  // namespace morvek_pc::window
