// The randomizer menu.
#include "pc/window/application.h"

namespace morvek_pc::window {

void Application::toggle_randomizer() { randomizer.open = !randomizer.open; }

}  // namespace morvek_pc::window
