// The native window of the second game: `play-m2-jp` (and the benchmark on a
// Japanese second-game disc) run the campaign in a window of its own. The
// application owns the playback, the settings, the view with its content
// drawing, the controls, the audio output, the fixed-rate transport, the
// rewind history and the settings menu; the window library drives it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <SDL.h>  // the GUI host keeps SDL events

#include "assets/result.h"
#include "pc/audio/output.h"
#include "pc/controls/controls.h"
#include "pc/diagnostics/environment/save.h"
#include "pc/gpu/gpu.h"
#include "pc/gpu/surface.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/gallery.h"
#include "pc/morvek2/native/host/controller.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/morvek2/native/preferences_action.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/morvek2/native/rewind.h"
#include "pc/morvek2/native/transport.h"
#include "pc/performance/performance.h"
#include "pc/renderer/configuration.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/library.h"
#include "pc/settings/settings.h"
#include "pc/visuals/appearance/library.h"
#include "pc/host/benchmark.h"
#include "pc/host/overlay.h"
#include "pc/host/platform.h"

struct ImGuiContext;

namespace morvek_pc::morvek2::native::window {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::fail;
namespace platform = ::morvek_pc::host::platform;

inline constexpr std::string_view kTitle = "Morvek 2 JP — native integration preview";
inline constexpr uint32_t kWidth = 1280;  // logical pixels
inline constexpr uint32_t kHeight = 720;
inline constexpr std::string_view kNoAdapter = "No graphics adapter";
inline constexpr std::string_view kNoConfiguration = "No surface configuration";
inline constexpr std::string_view kAudioUnavailable = "Audio unavailable: ";

// A benchmark run's request (window size, scene length, offscreen target).
using BenchmarkRequest = ::morvek_pc::host::benchmark::Options;

// The player's character key of a drawn frame: this and the name.
inline constexpr std::string_view kCharacterPrefix = "morvek2-jp:";
inline constexpr std::string_view kMurrethDisc =
    "Open Dravel once with play to connect its disc for Murreth attacks. Brennomar uses the current M2 disc.";
using host::fps_area;
using host::fps_label;
using host::kFpsWindow;
using host::question_area;

// One frame's timing, in milliseconds: the window's shares and the drawing's
// five fields.
struct Timing {
    float capture = 0;  // rewind frames captured
    float update = 0;   // the rest of the frame before drawing
    float acquire = 0;  // the wait for the surface image
    float content = 0;  // the content drawing
    float upload = 0;   // the GUI built and its textures uploaded
    float paint = 0;    // the GUI painted, with a screenshot
    float present = 0;
};

// What the window lends one drawn frame.
struct DrawArguments {
    std::string character;  // the player's character key; empty outside gameplay
    size_t lights = 0;
};

class Application;

// The GPU side of the window.
struct View {
    // Fields, in the order they are released: the drawing and the GUI
    // before the renderer, the renderer before the surface and the window.
    presentation::ContentDrawing drawing;
    std::optional<::morvek_pc::host::overlay::Overlay> overlay;  // the GUI context, its event adapter and painter
    performance::Performance performance;
    renderer::Renderer renderer;
    renderer::configuration::Key render_configuration;  // as last applied
    std::optional<gpu::Surface> surface;
    gpu::SurfaceConfiguration configuration;
    std::shared_ptr<platform::Window> window;  // shared with the surface's context

    // Plain values.
    gpu::AdapterInfo adapter;           // for reports
    host::Built built;                  // the content and graphics the drawing and renderer were last made for
    bool show_performance = false;      // as last applied

    View() = default;
    View(View&&) noexcept = default;
    View& operator=(View&&) = delete;
    // Releases in the order of the fields.
    ~View();
    // The surface and the render configuration for a new size; a side of 0
    // changes nothing.
    Status resize(uint32_t width, uint32_t height);
    // One presented frame (view_draw.cpp): the settings menu's requests of
    // the frame, or the message that ends it. An outdated surface is made
    // again and the frame skipped.
    Result<preferences::Action> draw(Application& app, const DrawArguments& arguments, Timing& timing);

    // The GPU side for `window` showing `content`: waits for the adapter
    // and the device, then builds for the graphics `look` gives for the
    // adapter found.
    using Look = std::function<settings::Graphics(const gpu::AdapterInfo&)>;
    static Result<View> create(std::shared_ptr<platform::Window> window, campaign::Content& content,
                               uint64_t generation, const Look& look);
};

class Application final : public platform::Handler, public host::Window {
public:
    // Fields holding resources, in declaration (and release) order.
    campaign::Playback playback;
    settings::Settings settings;
    std::filesystem::path settings_path;
    std::optional<View> view;
    ::morvek_pc::controls::Controls controls;
    std::optional<audio::output::Output> audio;
    transport::Transport transport;
    rewind::Rewind rewind;
    preferences::Menu menu;
    settings::library::Manager presets;
    std::optional<std::string> failure;
    bool failure_to_title = false;           // Enter leaves the failure for the title
    jobs::Runner files;                      // a rewind export's or import's file work
    std::optional<models::Gallery> gallery;  // character bodies, loaded on first need
    std::optional<std::string> gallery_error;
    std::optional<::morvek_pc::diagnostics::environment::Save> report_save;
    // Plain values.
    std::chrono::steady_clock::time_point last_frame;
    float fps = 0;
    float fps_time = 0;
    uint32_t fps_frames = 0;
    bool paused = false;
    bool focused = true;
    bool exit_requested = false;
    // The modifiers of the last key event (the shell's encoding).
    uint32_t modifiers = 0;
    // The settings came from no file (a new installation): the renderer the
    // view finds chooses the look.
    bool first_run = false;
    // What the window is opened with: the benchmark request's size, else
    // the logical 1280 × 720.
    std::optional<BenchmarkRequest> benchmark;
    // The frame clock; tests drive their own.
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
    // The settings menu's open state and its modal views' at the end of the
    // previous frame: a change releases the held input.
    std::array<bool, 4> menu_views{};
    bool quit_asked = false;  // Escape's question stands over the paused game

    // Start-up before any window: the update check (not for a benchmark),
    // the audio output ("Audio unavailable: " and the reason on standard
    // error without one), the settings menu, the settings and presets
    // paths, the controls.
    // On the heap: the application is large and the event loop holds it
    // by reference for the whole run.
    static Result<std::unique_ptr<Application>> assemble(campaign::Playback playback, settings::Settings settings,
                                                         std::optional<BenchmarkRequest> benchmark);

    Application(campaign::Playback playback, settings::Settings settings, std::filesystem::path settings_path,
                ::morvek_pc::controls::Controls controls, std::optional<audio::output::Output> audio, preferences::Menu menu,
                settings::library::Manager presets);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    // The view, then the audio output (its stream stops with it) and the
    // other held resources, in the order of the fields.
    ~Application() override;

    // Creates the window and the view once.
    void resumed(platform::ActiveEventLoop& loop) override;
    void window_event(platform::ActiveEventLoop& loop, platform::WindowId window,
                      const platform::WindowEvent& event) override;
    void device_event(platform::ActiveEventLoop& loop, platform::DeviceId device,
                      const platform::DeviceEvent& event) override;
    // A redraw requested whenever a view exists.
    void about_to_wait(platform::ActiveEventLoop& loop) override;
    // Rumble stopped.
    void exiting(platform::ActiveEventLoop& loop) override;

    // The host steps over this window's parts.
    host::Controller controller() {
        return host::Controller(host::Parts{playback, settings, menu, controls, transport, rewind, presets, failure,
                                            failure_to_title, paused},
                                *this);
    }
    // A failed step: reported on standard error, play stopped with the
    // message shown (the first one kept).
    void step_failed(std::string_view message);

    // What the host steps reach of this window.
    presentation::ContentDrawing* current_drawing() override;
    presentation::ContentDrawing* drawing_slot() override;
    renderer::Renderer* view_renderer() override;
    audio::output::Output* output() override;
    void drawing_restored(std::optional<presentation::ContentDrawing> drawing) override;
    void drawing_outdated() override;
    void pause_changed() override;
    void restart_clock() override;
    Result<std::string> report() override;
    std::chrono::steady_clock::time_point now() override;
    jobs::Runner& file_jobs() override { return files; }

    // The frame and the keys (events.cpp, frame.cpp).
    // One key event after the benchmark, the GUI and the tools saw it;
    // `consumed`: the GUI took it.
    void key_event(platform::ActiveEventLoop& loop, const platform::event::KeyboardInput& key, bool consumed);
    // One redraw.
    void frame(platform::ActiveEventLoop& loop);
    // Exactly one fixed tick (F4, the menu's advance).
    Status step();
    // The gameplay settings into the playback before ticks.
    Status configure_gameplay();
    // F7 or the menu's row: the randomizer's setup opened or shut; a
    // refusal is the notice.
    void toggle_randomizer();
    // The focused window with the menu, its modals and the benchmark
    // closed.
    bool game_has_input() const;
    // The content is a movie, the prologue, the introduction, a 3-D
    // cutscene or a first-game cinematic.
    bool film() const;
    // The playback holds a death hold.
    bool death_hold() const;
    // The Escape cascade.
    void escape();
    // A key's command; `consumed`: the GUI took the key.
    void carry_out(host::Command command, bool consumed);
    // Enter on a failed step: the title (the failure cleared), else the
    // window ends with the failure kept; a title that cannot be shown ends
    // it too.
    void leave_failure();
    // Parts of a frame (frame.cpp): the player models (whether any changed),
    // the settings applied to the window and the renderer, the menu's
    // requests carried out, and a frame while a benchmark runs.
    bool sync_models();
    void after_ticks(const transport::Ran& ran);
    void present_settings(bool models_changed);
    void carry_out(preferences::Action& action, bool muted);
    void benchmark_frame(platform::ActiveEventLoop& loop);

    // Save states, rewind and the diagnostic report (states.cpp, report.cpp).
    // The report's bytes; `suspended` goes into its runtime section.
    Result<std::string> diagnostic_report(bool suspended);
    // Starts the asynchronous save; the error text of the report otherwise.
    std::optional<std::string> save_diagnostics(bool suspended);
};

// The player's character key on the gameplay content, else empty.
std::string character_key(const campaign::Content& content);
// `settings.json` written.
Status write_settings(const settings::Settings& settings, const std::filesystem::path& path);

// The whole window session for a ready playback; returns when the event
// loop ends, with the failure recorded by then. `first_run`: the settings
// are a new installation's (no file was found).
Status run_options(campaign::Playback playback, settings::Settings settings,
                   std::optional<BenchmarkRequest> benchmark, bool first_run);
Status run(campaign::Playback playback, settings::Settings settings);

}  // namespace morvek_pc::morvek2::native::window
