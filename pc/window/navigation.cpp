// The navigation camera, picking and the actor tools.
#include "pc/window/application.h"

namespace morvek_pc::window {

bool Application::orbit_enabled() const { return false; }

bool Application::orbit_available() const { return false; }

void Application::advance_navigation(double) {}

void Application::pick_debug_target() {}

void Application::recenter_orbit() {}

}  // namespace morvek_pc::window
