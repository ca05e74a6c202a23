// Save states from the shell.
#include "pc/window/application.h"

namespace morvek_pc::window {

// The argument is ignored: either value returns this message, and no state is saved or loaded.
std::optional<std::string> Application::state_action(bool) {
    return std::string("Save states are not available in this build");
}

std::optional<std::string> Application::state_tools_available() const { return std::nullopt; }

// Replaces the notice already in the menu.
void Application::state_notice(std::string notice) { menu.notice = std::move(notice); }

}  // namespace morvek_pc::window
