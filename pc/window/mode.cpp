// The window's side of the interface every mode is given.
#include "pc/window/application.h"

namespace morvek_pc::window {

void Application::notice(std::string text) {
    // The menu gets a copy, since the text is moved into the timed debug notice on the next line.
    menu.notice = text;
    debug.notice = debug::Notice{std::move(text), clock()};
}

void Application::halt(std::string text) { pause_error(std::move(text)); }

void Application::end_recording() {
    recording.flush();
    recording.finish();
}

host::mode::Kind Application::active() const {
    using host::mode::Kind;
    // Several of these states can hold at once, so the order decides: a benchmark, which plays
    // through a showcase player, reports Benchmark because it is asked before Showcase. Play is
    // what remains.
    if (native) return Kind::Morvek2;
    if (benchmarks.running()) return Kind::Benchmark;
    if (tiles.editor.open) return Kind::TileMissions;
    if (studio.editor.active) return Kind::Studio;
    if (launcher.menu.connecting) return Kind::Launcher;
    if (randomizer.editor.open) return Kind::Randomizer;
    if (rewind.playback.playing || rewind.playback.preview) return Kind::Rewind;
    if (showcase.player) return Kind::Showcase;
    return Kind::Play;
}

}  // namespace morvek_pc::window
