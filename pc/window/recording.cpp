// The input recording of a run (--record): flushed at pauses, finished when
// play changes into something its replay could not reproduce.
#include "assets/format.h"
#include "pc/startup/select.h"
#include "pc/window/application.h"

namespace morvek_pc::window {

using startup::print_line;

void Application::flush_recording() {
    if (!recording) return;
    if (const Status flushed = recording->flush(); !flushed.ok()) recording_error(flushed.error());
}

void Application::finish_recording() {
    if (!recording) return;
    if (const Status finished = recording->finish(); !finished.ok()) {
        recording_error(finished.error());
        return;
    }
    recording.reset();
}

void Application::recording_error(const std::string& error) {
    print_line(stderr, morvek_assets::format("Recording stopped: {}", error));
    recording.reset();
}

void Application::stop_edited_recording() {
    if (!recording) return;
    finish_recording();
    menu.notice = "Recording ended before gameplay edit";
    print_line(stderr, "Recording ended before gameplay edit; the saved prefix remains replayable.");
}

}  // namespace morvek_pc::window
