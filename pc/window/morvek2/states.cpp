// The hosted second game's side of the host steps: what they reach of the
// main window (its renderer, audio, pause and pointer) and of the hosted
// state's drawing, and the main window's save-state and rewind calls.
#include <string>
#include <utility>
#include <vector>

#include "pc/morvek2/native/preferences.h"
#include "pc/window/application.h"
#include "pc/window/morvek2/native.h"

namespace morvek_pc::window {

namespace m2 = ::morvek_pc::morvek2::native;

namespace morvek2::native {

m2::host::Controller Hosted::controller() {
    Native& n = *session;
    return m2::host::Controller(m2::host::Parts{n.playback, app_.settings, n.menu, app_.controls, n.transport, n.rewind,
                                                app_.presets, n.error, n.error_to_title, app_.paused},
                                *this);
}

m2::presentation::ContentDrawing* Hosted::current_drawing() { return session->current_drawing(); }

m2::presentation::ContentDrawing* Hosted::drawing_slot() {
    Native& n = *session;
    return n.drawing ? &*n.drawing : nullptr;
}

renderer::Renderer* Hosted::view_renderer() { return app_.view ? &app_.view->renderer : nullptr; }

audio::output::Output* Hosted::output() { return app_.audio ? &app_.audio->output : nullptr; }

void Hosted::drawing_restored(std::optional<m2::presentation::ContentDrawing> drawing) {
    Native& n = *session;
    if (drawing) n.drawing = std::move(*drawing);
    n.built = m2::host::Built{n.playback.generation, m2::host::frame_graphics(app_.settings)};
    n.audio_marker = AudioMarker{n.playback.generation, false};
    // A restored content that carries its own bodies hands them to the
    // picker, whose cards were made from the bodies before.
    if (app_.view) {
        std::optional<std::shared_ptr<const visuals::pack::Pack>> own = n.playback.content.embedded_bodies();
        if (own) app_.view->bodies = std::move(*own);
        if (own || app_.view->library) app_.view->picker.clear();
    }
    app_.controls.close_editor();
    app_.menu.subwindow_open = false;
    app_.touch.fingers.clear();
}

void Hosted::drawing_outdated() { session->built.generation.reset(); }

void Hosted::pause_changed() {
    Native& n = *session;
    // Review plays silent; the marker makes play start the audio again.
    if (n.rewind.reviewing) {
        n.frame_samples = {};
        n.audio_marker = AudioMarker{n.playback.generation, true};
    }
    app_.release_pointer();
    app_.sync_pause();
    app_.sync_audio_pause();
}

void Hosted::restart_clock() {
    app_.last_frame = app_.clock();
    if (session) session->frame_samples = {};
}

morvek_assets::Result<std::string> Hosted::report() {
    const std::vector<uint8_t> bytes = MORVEK_TRY(app_.play.native_diagnostic_report());
    return std::string(bytes.begin(), bytes.end());
}

std::chrono::steady_clock::time_point Hosted::now() { return app_.clock(); }

jobs::Runner& Hosted::file_jobs() { return app_.file_jobs; }

}  // namespace morvek2::native

Status morvek2::native::Hosted::state_action(bool save) {
    if (!session) return morvek_assets::fail("Open native M2 before using its savestates");
    m2::host::Controller steps = controller();
    Status result = save ? steps.save_state() : steps.load_state();
    restart_clock();
    session->menu.state_result(save, result);
    return result;
}

void morvek2::native::Hosted::rewind_action(const m2::rewind::Action& command) {
    if (!session) return;
    controller().rewind_command(command);
}

void morvek2::native::Hosted::rewind_result(const m2::savestate::Outcome<std::optional<std::string>>& result) {
    if (!session) return;
    controller().rewind_result(result);
}

}  // namespace morvek_pc::window
