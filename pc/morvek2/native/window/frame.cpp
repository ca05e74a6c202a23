#include "pc/morvek2/native/window/application.h"

namespace morvek_pc::morvek2::native::window {

void Application::key_event(platform::ActiveEventLoop&, const platform::event::KeyboardInput&, bool) {}
void Application::frame(platform::ActiveEventLoop&) {}
Status Application::step() { return {}; }
Status Application::configure_gameplay() { return {}; }
Status Application::toggle_randomizer() { return {}; }
bool Application::game_has_input() const { return false; }
bool Application::film() const { return false; }
bool Application::death_hold() const { return false; }

}  // namespace morvek_pc::morvek2::native::window
