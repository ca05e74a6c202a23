// The in-game GUI's round trip.
#include "pc/window/application.h"

namespace morvek_pc::window {

void Application::update_overlay() {}

}  // namespace morvek_pc::window
