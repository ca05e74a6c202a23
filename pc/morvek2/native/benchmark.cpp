#include "pc/morvek2/native/benchmark.h"

#include <sstream>

namespace morvek_pc::morvek2::native::benchmark {

Benchmarks Benchmarks::create() {
    Benchmarks benchmarks;
    benchmarks.shared.description = std::string(kDescription);
    benchmarks.shared.target_fps = kTargetFps;
    return benchmarks;
}

// Until the scenes are built a run never starts, so no event is the
// benchmark's.
bool Benchmarks::event(const ::morvek_pc::window::platform::WindowEvent&) { return false; }

// A queued request is refused visibly: the window shows the text.
Result<Frame> Benchmarks::frame(campaign::Playback&, settings::Settings&, FrameContext&) {
    shared.request.reset();
    shared.queued.reset();
    shared.open = false;
    return morvek_assets::Error{std::string(kUnavailable)};
}

std::optional<::morvek_pc::window::benchmark::Finished> Benchmarks::finish(std::optional<std::string> cancelled) {
    cancel.reset();
    last_frame.reset();
    shared.request.reset();
    std::ostringstream out;
    return shared.finish(std::move(cancelled), out);
}

Result<std::string> restore(campaign::Playback&, presentation::ContentDrawing&, renderer::Renderer&,
                            settings::Settings&, settings::library::Manager&, const std::filesystem::path&,
                            const ::morvek_pc::window::benchmark::Finished& finished) {
    if (finished.cancelled) return *finished.cancelled;
    return std::string(kUnavailable);
}

}  // namespace morvek_pc::morvek2::native::benchmark
