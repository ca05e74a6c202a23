/*
 * Builds the application and its window, runs the event loop and hands back the outcome.
 * run_options() assembles the application from playback, settings and an optional benchmark, then
 * starts the loop. The window, renderer and drawing come later, when the loop reports a resume and
 * resumed() has View::create make them. Failures there are stored in the application and end the
 * loop, and run_options() returns them once the loop is over. The view has to be released before
 * the loop object goes.
 */
#include <algorithm>
#include <utility>

#include "assets/texture/vram.h"
#include "pc/gpu/context.h"
#include "pc/morvek2/native/window/application.h"
#include "pc/online/updates.h"
#include "pc/settings/store.h"
#include "pc/startup/select.h"
#include "pc/storage/storage.h"
#include "pc/host/surface.h"

namespace morvek_pc::morvek2::native::window {

// Fills a local view step by step, so an early return on any failure hands nothing half-built to
// the caller. Surface, renderer and overlay share one format and size.
Result<View> View::create(std::shared_ptr<platform::Window> window, campaign::Content& content, uint64_t generation,
                          const Look& look) {
    // One OpenGL context serves the window: the instance and its surface.
    auto instance = gpu::Instance::window(window->sdl());
    if (!instance) return fail(instance.error());
    auto surface = gpu::Surface::create(*instance);
    if (!surface) return fail(surface.error());
    const gpu::Adapter& adapter = instance->adapter();
    if (!adapter) return fail(std::string(kNoAdapter));
    // A window minimised to nothing still gets a 1 × 1 surface.
    const std::array<uint32_t, 2> inner = window->size();
    const std::array<uint32_t, 2> size = {std::max<uint32_t>(inner[0], 1), std::max<uint32_t>(inner[1], 1)};
    const gpu::SurfaceCapabilities capabilities = surface->capabilities();
    std::optional<gpu::SurfaceConfiguration> configured =
        ::morvek_pc::host::surface::default_configuration(size, capabilities);
    if (!configured) return fail(std::string(kNoConfiguration));
    gpu::SurfaceConfiguration configuration = *configured;
    // The format is settled before the renderer is made, because renderer, overlay and surface
    // must agree on it.
    configuration.format = ::morvek_pc::host::surface::surface_format(capabilities.formats, configuration.format);
    // The drawings upload their own texture memory.
    const renderer::Size extent{configuration.width, configuration.height};
    // Called once the adapter is known, so the caller can base the graphics on it; everything
    // built below uses this result.
    const settings::Graphics graphics = look(adapter.info());
    View view;
    view.renderer = MORVEK_TRY(
        renderer::Renderer::create(adapter, extent, configuration.format, morvek_assets::texture::Vram{}));
    // The key is copied out first, as build() is called on the moved context and it must not be
    // read after that.
    renderer::configuration::Context context = renderer::configuration::Context::create(view.renderer, graphics, extent);
    view.render_configuration = context.key;
    std::move(context).build().apply(view.renderer, graphics, extent);
    view.drawing = MORVEK_TRY(presentation::ContentDrawing::create(content, graphics, view.renderer));
    view.surface = std::move(surface).value();
    // Needs the renderer's device, so the surface is configured only after the renderer exists.
    view.surface->configure(view.renderer.device, configuration);
    view.configuration = configuration;
    // The parameter is empty from here on; the overlay below reaches the window through the view.
    view.window = std::move(window);
    // The GUI with the program's fonts, painting in the surface format.
    view.overlay.emplace(MORVEK_TRY(
        ::morvek_pc::host::overlay::Overlay::create(view.window->sdl(), view.renderer, configuration.format)));
    view.adapter = adapter.info();
    // Recording the generation is what lets current_drawing() accept this drawing for the content.
    view.built = host::Built{generation, graphics};
    return view;
}

void Application::resumed(platform::ActiveEventLoop& loop) {
    // The window system may report a resume more than once.
    if (view) return;
    // A benchmark's size is physical pixels; X11 windows have no other.
    uint32_t width = kWidth;
    uint32_t height = kHeight;
    // A benchmark without a size of its own keeps the default width and height.
    if (benchmark && benchmark->size) {
        width = (*benchmark->size)[0];
        height = (*benchmark->size)[1];
    }
    auto created = loop.create_window(kTitle, width, height);
    if (!created) {
        step_failed(created.error());
        loop.exit();
        return;
    }
    std::shared_ptr<platform::Window> window = std::move(created).value();
    // Filled by the callback while the view is being made, and shown only once that has succeeded.
    std::optional<std::string> chosen;
    // The exchange comes first in the condition, so first_run is used up even when a benchmark
    // that names its look keeps the settings unchanged.
    auto made = View::create(std::move(window), playback.content, playback.generation,
                             [&](const gpu::AdapterInfo& found) {
                                 // A new installation's look follows the renderer found.
                                 if (std::exchange(first_run, false) && !(benchmark && benchmark->names_its_look()))
                                     chosen = settings::store::choose_for_renderer(
                                         settings, found.name, found.device_type == gpu::DeviceType::Cpu);
                                 return preferences::graphics(settings);
                             });
    if (!made) {
        step_failed(made.error());
        loop.exit();
        return;
    }
    if (chosen) menu.notice(*chosen);
    if (audio) playback.content.start_audio(*audio);
    view.emplace(std::move(made).value());
    // Restarted last, so the time spent on the window and renderer does not count as the first
    // frame's delta.
    last_frame = std::chrono::steady_clock::now();
}

// Sound is optional: without an output a line is printed and the application runs silent. A
// missing path for the settings or the presets, in contrast, fails the whole call.
Result<std::unique_ptr<Application>> Application::assemble(campaign::Playback playback, settings::Settings settings,
                                          std::optional<BenchmarkRequest> benchmark) {
    // A benchmark run never looks for updates.
    if (!benchmark) online::updates::Updates::instance().start(settings.check_for_updates);
    std::optional<audio::output::Output> audio;
    if (auto opened = audio::output::Output::make(); opened) {
        audio.emplace(std::move(opened).value());
        audio->send(audio::output::SetVolume{settings.volume});
    } else {
        startup::print_line(stderr, std::string(kAudioUnavailable) + opened.error());
    }
    preferences::Menu menu;
    std::filesystem::path settings_path = MORVEK_TRY(storage::UserFile::path(storage::UserFile::Settings));
    controls::Controls controls = controls::Controls::create();
    std::filesystem::path presets_path = MORVEK_TRY(storage::UserFile::path(storage::UserFile::Presets));
    settings::library::Manager presets = settings::library::Manager::make(std::move(presets_path));
    // The settings are moved away here, so the update check and the volume have to read them
    // earlier.
    auto application = std::make_unique<Application>(std::move(playback), std::move(settings), std::move(settings_path),
                                                     std::move(controls), std::move(audio), std::move(menu),
                                                     std::move(presets));
    // The sub-command's request starts the run at the first frame.
    application->menu.benchmark.shared.queued = benchmark;
    // Moved only after the copy into the queue. That it holds a value later tells
    // benchmark_frame() to end the program with the run.
    application->benchmark = std::move(benchmark);
    return application;
}

Status run_options(campaign::Playback playback, settings::Settings settings,
                   std::optional<BenchmarkRequest> benchmark, bool first_run) {
    std::unique_ptr<Application> application =
        MORVEK_TRY(Application::assemble(std::move(playback), std::move(settings), std::move(benchmark)));
    // Must be set before the loop runs, because resumed() reads it while making the view.
    application->first_run = first_run;
    auto loop = platform::EventLoop::create();
    if (!loop) return fail(loop.error());
    // The status is kept and not returned at once, so that the view is released on failure too.
    Status ran = loop->run(*application);
    // The GPU side goes while the window system it draws through is still up.
    application->view.reset();
    // An error of the loop itself takes precedence over a failure stored by the application.
    MORVEK_TRY(std::move(ran));
    if (application->failure) return fail(*application->failure);
    return {};
}

// The plain start: no benchmark, and the stored settings are not treated as those of a first run.
Status run(campaign::Playback playback, settings::Settings settings) {
    return run_options(std::move(playback), std::move(settings), std::nullopt, false);
}

}  // namespace morvek_pc::morvek2::native::window
