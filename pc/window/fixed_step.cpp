// The fixed 30 Hz step and the game tick.
#include "pc/window/application.h"

namespace morvek_pc::window {

void Application::advance_simulation(double) {}

bool Application::simulating() const { return false; }

}  // namespace morvek_pc::window
