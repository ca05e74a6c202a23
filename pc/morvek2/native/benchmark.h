// The fixed native benchmark: four built-in gameplay scenes of the Japanese
// second-game disc drawn through the live renderer while the shared
// measurement times every frame. The settings menu owns the runner; the
// window routes its events and frames through it while a run exists or a
// request is queued.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "assets/result.h"
#include "pc/gpu/gpu.h"
#include "pc/gpu/surface.h"
#include "pc/window/benchmark.h"
#include "pc/window/platform.h"

namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::settings::library {
class Manager;
}
namespace morvek_pc::morvek2::native::campaign {
struct Playback;
}
namespace morvek_pc::morvek2::native::presentation {
struct ContentDrawing;
}

namespace morvek_pc::morvek2::native::benchmark {

using morvek_assets::Result;

inline constexpr std::string_view kDescription =
    "Run four fixed camera paths in native M2 JP. Native heroes and original gameplay are fixed; your graphics and "
    "artwork settings are measured. The active campaign or randomizer stays paused and untouched.";
inline constexpr uint16_t kTargetFps = 60;
inline constexpr std::string_view kUnavailable = "The native benchmark is not available in this build";

// What one benchmark frame draws with.
struct FrameContext {
    ::morvek_pc::window::platform::Window& window;
    gpu::Surface& surface;
    gpu::SurfaceConfiguration& configuration;
    renderer::Renderer& renderer;
    const gpu::AdapterInfo& adapter;
};

// A frame was measured or the run moved on.
struct Continue {};
using Frame = std::variant<Continue, ::morvek_pc::window::benchmark::Finished>;

struct Benchmarks {
    ::morvek_pc::window::benchmark::Benchmarks shared;  // the run, the start request, the window's open flag
    std::optional<std::string> cancel;                   // why a cancellation was asked for
    std::optional<std::chrono::steady_clock::time_point> last_frame;

    static Benchmarks create();

    // A run exists or a start request is queued.
    bool active() const { return shared.running() || shared.request.has_value() || shared.queued.has_value(); }

    // Whether the event is the benchmark's (none reaches the game during a
    // run).
    bool event(const ::morvek_pc::window::platform::WindowEvent& event);
    // One benchmark frame: starts a queued run, draws and measures a frame,
    // or hands back the finished run.
    Result<Frame> frame(campaign::Playback& playback, settings::Settings& settings, FrameContext& context);
    // Ends the run (`cancelled`: why it stopped early).
    std::optional<::morvek_pc::window::benchmark::Finished> finish(std::optional<std::string> cancelled);
};

// Back to the game after a finished run: the drawing rebuilt for the
// current content; the run's text, or the first error.
Result<std::string> restore(campaign::Playback& playback, presentation::ContentDrawing& drawing,
                            renderer::Renderer& renderer, settings::Settings& settings,
                            settings::library::Manager& presets, const std::filesystem::path& settings_path,
                            const ::morvek_pc::window::benchmark::Finished& finished);

}  // namespace morvek_pc::morvek2::native::benchmark
