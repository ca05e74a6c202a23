// Pause, suspension and the menu commands.
#include "assets/format.h"
#include "pc/startup/select.h"
#include "pc/window/application.h"

namespace morvek_pc::window {

bool Application::is_suspended() const { return paused; }

void Application::set_paused(bool on) { paused = on; }

void Application::sync_pause() {}

void Application::sync_audio_pause() {}

void Application::pause_error(std::string text) {
    startup::print_line(stderr, morvek_assets::format("Tick {}: {}. Press F5 to retry.", campaign.game.tick, text));
    paused = true;
    halted = true;
    pause_diagnostic = std::move(text);
}

void Application::toggle_menu() { menu.open = !menu.open; }

void Application::release_pointer() {
    debug.looking = false;
    orbit.mouse_look = false;
    if (!view || !view->window()) return;
    (void)view->window()->set_cursor_grab(platform::Grab::None);
    view->window()->set_cursor_visible(true);
}

void Application::command(controls::MenuInput) {}

}  // namespace morvek_pc::window
