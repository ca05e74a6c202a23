// The fixed native benchmark: four built-in gameplay scenes of the Japanese
// second-game disc drawn through the live renderer while the shared
// measurement times every frame. The settings menu owns the runner; the
// window routes its events and frames through it while a run exists or a
// request is queued.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/morvek2/disc_input.h"
#include "assets/result.h"
#include "pc/gpu/gpu.h"
#include "pc/gpu/surface.h"
#include "pc/morvek2/native/demo.h"
#include "pc/host/benchmark.h"
#include "pc/host/platform.h"

struct SDL_Window;

namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::settings::library {
class Manager;
}
namespace morvek_pc::host::overlay {
class Overlay;
}
namespace morvek_pc::morvek2::native::campaign {
struct Playback;
}
namespace morvek_pc::morvek2::native::presentation {
struct ContentDrawing;
}

namespace morvek_pc::morvek2::native::benchmark {

using morvek_assets::Result;
using morvek_assets::Status;
using Clock = std::chrono::steady_clock;

inline constexpr std::string_view kDescription =
    "Run four fixed camera paths in native M2 JP. Native heroes and original gameplay are fixed; your graphics and "
    "artwork settings are measured. The active campaign or randomizer stays paused and untouched.";
inline constexpr uint16_t kTargetFps = 60;
inline constexpr std::string_view kNoScenes = "No native benchmark scenes";
inline constexpr std::string_view kNotRunning = "No native benchmark is running";
inline constexpr std::string_view kNothingMeasured = "No frames were measured; keep the game visible";
inline constexpr std::string_view kDisplayTimeout = "Benchmark interrupted: display timeout";
inline constexpr std::string_view kSurfaceChanged = "Benchmark interrupted: surface changed";
inline constexpr std::string_view kCancelledByUser = "Cancelled by user";
inline constexpr std::string_view kLostFocus = "Cancelled: window lost focus";
inline constexpr std::string_view kResized = "Cancelled: window size changed";
inline constexpr std::string_view kFinished = "Benchmark finished";
inline constexpr std::string_view kReplacementArtwork = "Native M2 JP \xC2\xB7 replacement artwork enabled, disc fallback";
inline constexpr std::string_view kDiscArtwork = "Native M2 JP \xC2\xB7 disc artwork";
// World steps before a scene's first frame.
inline constexpr size_t kWarmupSteps = 30;
// The focus stands this far above the player (negative y is up).
inline constexpr float kFocusHeight = 700.0f;
// How much further round the end eye stands than the start eye.
inline constexpr float kPathTurn = 0.2f;
inline constexpr float kPathFieldOfView = 55.0f;
// The command line's settings and campaign position.
inline constexpr size_t kCommandSequence = 9;
inline constexpr uint8_t kCommandDifficulty = 2;
inline constexpr uint32_t kCommandSeed = 1;

// What one benchmark frame draws with.
struct FrameContext {
    ::morvek_pc::host::platform::Window& window;
    gpu::Surface& surface;
    gpu::SurfaceConfiguration& configuration;
    renderer::Renderer& renderer;
    const gpu::AdapterInfo& adapter;
};

// A frame was measured or the run moved on.
struct Continue {};
using Frame = std::variant<Continue, ::morvek_pc::host::benchmark::Finished>;

// What a run carries to its end in `Run::saved`.
struct Origin {
    bool command_line = false;  // queued by the `benchmark` sub-command
};

// The staged scene: its view state with the free camera, its drawing, its
// camera path and its gameplay content (benchmark_stage.h).
struct Stage;

// The smoothstep of the scene's progress n / N, limited to 1.
float progress(uint64_t frame, uint64_t frames_per_scene);

struct Benchmarks {
    ::morvek_pc::host::benchmark::Benchmarks shared;  // the run, the start request, the window's open flag
    std::unique_ptr<Stage> stage;                        // none between runs
    std::unique_ptr<::morvek_pc::host::overlay::Overlay> overlay;  // while a run is in progress
    std::vector<demo::Clip> clips;
    std::optional<std::string> cancel;  // why a cancellation was asked for
    std::optional<Clock::time_point> last_frame;
    // The list a run parses; the built-in one unless a test gives another.
    std::string_view scenes = demo::kScenes;
    std::function<Clock::time_point()> clock = [] { return Clock::now(); };
    SDL_Window* window = nullptr;  // the overlay's, while it exists

    Benchmarks();
    Benchmarks(Benchmarks&&) noexcept;
    Benchmarks& operator=(Benchmarks&&) noexcept;
    ~Benchmarks();

    static Benchmarks create();

    // A run exists or a start request is queued.
    bool active() const { return shared.running() || shared.request.has_value() || shared.queued.has_value(); }

    // Whether the event is the benchmark's (none reaches the game during a
    // run).
    bool event(const ::morvek_pc::host::platform::WindowEvent& event);
    // One benchmark frame: starts a queued run, draws and measures a frame,
    // or hands back the finished run.
    Result<Frame> frame(campaign::Playback& playback, settings::Settings& settings, FrameContext& context);
    // Stages the clip at the run's scene index.
    Status load_scene(const morvek_assets::morvek2::DiscInput& disc, renderer::Renderer& renderer);
    // The next frame ends the run with `reason`.
    void cancel_with(std::string reason) { cancel = std::move(reason); }
    // Ends the run (`cancelled`: why it stopped early).
    std::optional<::morvek_pc::host::benchmark::Finished> finish(std::optional<std::string> cancelled);
};

// Back to the game after a finished run: the drawing rebuilt for the
// current content; the run's text, or the first error.
Result<std::string> restore(campaign::Playback& playback, presentation::ContentDrawing& drawing,
                            renderer::Renderer& renderer, settings::Settings& settings,
                            settings::library::Manager& presets, const std::filesystem::path& settings_path,
                            const ::morvek_pc::host::benchmark::Finished& finished);

// The `benchmark` sub-command on a Japanese disc: the native window at
// sequence 9 with the request queued.
Status command(morvek_assets::morvek2::DiscInput disc, ::morvek_pc::host::benchmark::Options request);

}  // namespace morvek_pc::morvek2::native::benchmark
