// The navigation camera, picking and the actor tools.
#include "pc/window/application.h"

namespace morvek_pc::window {

bool Application::orbit_enabled() const { return false; }

bool Application::orbit_available() const { return false; }

std::optional<debug::camera::Camera> Application::navigation_camera(float) { return std::nullopt; }

void Application::advance_navigation(double) {}

void Application::pick_debug_target() {}

void Application::recenter_orbit() {}

std::optional<std::string> Application::teleport() {
    return std::string("The actor tools are not available in this build");
}

std::optional<std::string> Application::edit_actor(settings::menu::Item::Kind) {
    return std::string("The actor tools are not available in this build");
}

}  // namespace morvek_pc::window
