// The randomizer menu.
#include "pc/window/application.h"

namespace morvek_pc::window {

void Application::toggle_randomizer() { randomizer.open = !randomizer.open; }

void Application::randomizer_action(const randomizer::menu::Event&) {}

}  // namespace morvek_pc::window
