// What the host steps reach of the native window: its drawing, renderer and
// audio, what a restore resets in the view, and the pause's audio.
#include <iostream>
#include <utility>

#include "assets/format.h"
#include "pc/morvek2/native/window/application.h"

namespace morvek_pc::morvek2::native::window {

presentation::ContentDrawing* Application::current_drawing() {
    return view && view->built.generation == playback.generation ? &view->drawing : nullptr;
}

presentation::ContentDrawing* Application::drawing_slot() { return view ? &view->drawing : nullptr; }

renderer::Renderer* Application::view_renderer() { return view ? &view->renderer : nullptr; }

audio::output::Output* Application::output() { return audio ? &*audio : nullptr; }

void Application::drawing_restored(std::optional<presentation::ContentDrawing> drawing) {
    if (!view) return;
    if (drawing) view->drawing = std::move(*drawing);
    view->built = host::Built{playback.generation, host::frame_graphics(settings)};
    // A restored content that carries its own bodies hands them to the
    // gallery, whose cards were made from the bodies before.
    if (gallery)
        if (std::optional<std::shared_ptr<const visuals::pack::Pack>> own = playback.content.embedded_bodies()) {
            gallery->bodies = std::move(*own);
            gallery->picker.clear();
        }
    exit_requested = false;
}

void Application::drawing_outdated() {
    if (view) view->built.generation.reset();
}

void Application::pause_changed() {
    if (audio) audio->send(audio::output::Pause{paused, settings.music_while_paused && !rewind.reviewing && !film()});
}

void Application::restart_clock() { last_frame = clock(); }

Result<std::string> Application::report() { return diagnostic_report(true); }

std::chrono::steady_clock::time_point Application::now() { return clock(); }

void Application::step_failed(std::string_view message) {
    std::cerr << morvek_assets::format("Native JP sequence {}, tick {}: {}", playback.run.sequence, playback.content.tick(),
                                       message)
              << std::endl;
    controller().failed(std::string(message));
}

}  // namespace morvek_pc::morvek2::native::window
