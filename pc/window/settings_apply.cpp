// Settings application and the settings-menu items.
#include "pc/window/application.h"

namespace morvek_pc::window {

void Application::settings_action(std::optional<controls::MenuInput>) {}

void Application::reset_selected_setting() {}

std::optional<std::string> Application::apply_item(const settings::menu::Item&) { return std::nullopt; }

std::optional<std::string> Application::apply_settings(const settings::Settings&) { return std::nullopt; }

}  // namespace morvek_pc::window
