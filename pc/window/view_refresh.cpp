// The view refresh and screenshots.
#include "pc/window/application.h"

namespace morvek_pc::window {

void Application::update_view() {}

void Application::save_screenshot() { screenshot_requested = false; }

}  // namespace morvek_pc::window
