/*
 * Assembles the window's application from parts built beforehand, keeps redraws coming and fixes
 * the order of teardown. Both destructors release by hand because C++ destroys members in reverse
 * order of declaration, the opposite of the order wanted here.
 */
#include "pc/morvek2/native/window/application.h"

#include <iostream>
#include <utility>

#include "assets/format.h"
#include "pc/online/updates.h"
#include "pc/storage/storage.h"

namespace morvek_pc::morvek2::native::window {

Application::Application(campaign::Playback playback_, settings::Settings settings_,
                         std::filesystem::path settings_path_, controls::Controls controls_,
                         std::optional<audio::output::Output> audio_, preferences::Menu menu_,
                         settings::library::Manager presets_)
    : playback(std::move(playback_)),
      settings(std::move(settings_)),
      settings_path(std::move(settings_path_)),
      controls(std::move(controls_)),
      audio(std::move(audio_)),
      menu(std::move(menu_)),
      presets(std::move(presets_)),
      last_frame(std::chrono::steady_clock::now()) {}

Application::~Application() {
    view.reset();
    audio.reset();
    gallery.reset();
    report_save.reset();
}

// The drawing and the renderer are not optionals, so each is released by assigning an empty one in
// its place.
View::~View() {
    drawing = presentation::ContentDrawing{};
    overlay.reset();
    renderer = renderer::Renderer{};
    surface.reset();
    window.reset();
}

void Application::about_to_wait(platform::ActiveEventLoop&) {
    // Asking again before each wait keeps frames running without input; the request comes back as
    // a RedrawRequested event.
    if (view) view->window->request_redraw();
}

void Application::exiting(platform::ActiveEventLoop&) { controls.stop_rumble(); }

void Application::device_event(platform::ActiveEventLoop&, platform::DeviceId, const platform::DeviceEvent&) {}

}  // namespace morvek_pc::morvek2::native::window
