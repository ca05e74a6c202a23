/*
 * Plays a list of short scenes along a moving camera path, times every frame and hands back the
 * run's result. A request waits in the shared state until `frame` starts the run; after that each
 * call draws one frame, moving to the next scene or trial when the frame count is full. `event`
 * does not end a run itself: it leaves a reason in `cancel`, which the next `frame` acts on.
 * `finish` drops what the run held, and `restore` then sets the renderer and drawing up again for
 * the playback, because a run changes the configuration, timing and VRAM they share.
 */
#include "pc/morvek2/native/benchmark.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include <glm/glm.hpp>

#include "assets/texture/vram.h"
#include "pc/morvek2/native/benchmark_stage.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/morvek2/native/window/application.h"
#include "pc/renderer/camera.h"
#include "pc/renderer/configuration.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/library.h"
#include "pc/settings/store.h"
#include "pc/storage/storage.h"
#include "pc/host/overlay.h"

namespace morvek_pc::morvek2::native::benchmark {

namespace {

namespace ev = ::morvek_pc::host::platform::event;
using ::morvek_pc::host::benchmark::Finished;
using ::morvek_pc::host::benchmark::Options;
using ::morvek_pc::host::benchmark::Run;
using Point = std::array<float, 3>;

// Counts in double with fractions kept, so 16,500 microseconds give 16.5; a negative span becomes
// 0.
float milliseconds(Clock::duration d) {
    return d < Clock::duration::zero() ? 0.0f : float(std::chrono::duration<double, std::milli>(d).count());
}

std::string artwork(const settings::Settings& settings) {
    return std::string(settings.graphics.asset_pack ? kReplacementArtwork : kDiscArtwork);
}

// One world step whose sounds nobody hears; a session whose world is not
// running only has its per-frame outputs cleared.
Status step(Session& session) {
    Result<Sounds> sounds = session.step(0);
    if (!sounds.ok()) return morvek_assets::fail(sounds.error());
    return {};
}

// Builds the renderer's configuration for `graphics` at the size it already has. Both `load_scene`
// and `restore` go through here, which is how the player's graphics replace the run's afterwards.
void configure(renderer::Renderer& renderer, const settings::Graphics& graphics) {
    const renderer::Size size = renderer.size;
    renderer::configuration::Context context = renderer::configuration::Context::create(renderer, graphics, size);
    std::move(context).build().apply(renderer, graphics, size);
}

// Mixes each coordinate in a straight line: from 0 to 10 at s = 0.25 gives 0 * 0.75 + 10 * 0.25 =
// 2.5. Without an end point the start point holds for the whole path.
Point blend(const Point& a, const std::optional<Point>& b, float s) {
    if (!b) return a;
    return {a[0] * (1 - s) + (*b)[0] * s, a[1] * (1 - s) + (*b)[1] * s, a[2] * (1 - s) + (*b)[2] * s};
}

// An empty VRAM for content that brings none of its own. It is static, so the pointer `restore`
// takes to it stays valid.
const morvek_assets::texture::Vram& window_vram() {
    static const morvek_assets::texture::Vram empty{};
    return empty;
}

}  // namespace

// Eases the camera in and out: the speed is zero at both ends of a scene. Frame 30 of 120 has s =
// 0.25 and gives (3 - 0.5) * 0.0625 = 0.15625, frame 60 gives 0.5, and frames past the end stay at
// 1. A scene length of 0 is taken as 1, which avoids dividing by zero.
float progress(uint64_t frame, uint64_t frames_per_scene) {
    const float s = std::min(float(frame) / float(std::max<uint64_t>(frames_per_scene, 1)), 1.0f);
    return (3.0f - 2.0f * s) * s * s;
}

// These stand here because benchmark_stage.h is included here: destroying or replacing the owned
// Stage needs its full type.
Benchmarks::Benchmarks() = default;
Benchmarks::Benchmarks(Benchmarks&&) noexcept = default;
Benchmarks& Benchmarks::operator=(Benchmarks&&) noexcept = default;
Benchmarks::~Benchmarks() = default;

Benchmarks Benchmarks::create() {
    Benchmarks benchmarks;
    benchmarks.shared.description = std::string(kDescription);
    benchmarks.shared.target_fps = kTargetFps;
    return benchmarks;
}

// True means that the event is used up and should go no further. The overlay sees each event
// first, whatever is returned, so its own controls keep working while keys, mouse and touch are
// held back from the game.
bool Benchmarks::event(const ::morvek_pc::host::platform::WindowEvent& event) {
    if (!active()) return false;
    if (overlay) (void)overlay->event(window, event);
    return std::visit(
        [&](const auto& kind) {
            using T = std::decay_t<decltype(kind)>;
            (void)kind;
            if constexpr (std::is_same_v<T, ev::Resized>) {
                // The window settling at its size on the first frames is
                // no reason to stop.
                if (shared.run && shared.run->frames >= 2) cancel = std::string(kResized);
                return false;
            } else if constexpr (std::is_same_v<T, ev::Focused>) {
                // An offscreen run measures nothing the display shows.
                const std::optional<Options>& waiting = shared.queued ? shared.queued : shared.request;
                const bool offscreen = shared.run ? shared.run->options.offscreen : waiting && waiting->offscreen;
                if (!kind.focused && !offscreen) cancel = std::string(kLostFocus);
                return false;
            } else if constexpr (std::is_same_v<T, ev::KeyboardInput>) {
                // Only the press of Escape cancels, but every key event, releases included, is
                // used up.
                if (kind.pressed && kind.key == ::morvek_pc::controls::bindings::Key::Escape)
                    cancel = std::string(kCancelledByUser);
                return true;
            } else if constexpr (std::is_same_v<T, ev::ModifiersChanged> || std::is_same_v<T, ev::CursorMoved> ||
                                 std::is_same_v<T, ev::MouseWheel> || std::is_same_v<T, ev::MouseInput> ||
                                 std::is_same_v<T, ev::Touch>) {
                return true;
            } else {
                return false;
            }
        },
        event.kind);
}

// Prepares the scene at `run.scene_index`: a fresh session, the drawing for it, and a camera path
// round the player. It needs a run and a filled clip list, and leaves the new stage in `stage` for
// `frame` to draw.
Status Benchmarks::load_scene(const morvek_assets::morvek2::DiscInput& disc, renderer::Renderer& renderer) {
    if (!shared.run) return morvek_assets::fail(std::string(kNotRunning));
    Run& run = *shared.run;
    if (run.scene_index >= clips.size()) return morvek_assets::fail(std::string(kNoScenes));
    const demo::Clip& clip = clips[run.scene_index];
    run.start_scene(clip.title, artwork(run.settings));
    // The seed is the same for each scene and trial, so repeated trials start from the same world
    // and their timings can be compared.
    Session session = MORVEK_TRY(Session::load(disc, size_t(clip.sequence), kCommandSeed));
    // The warm-up comes before the camera and the player's position are read below, so the path is
    // laid around where they stand once the scene is under way.
    for (size_t i = 0; i < kWarmupSteps; ++i) MORVEK_TRY(step(session));
    const settings::Graphics graphics = preferences::graphics(run.settings);
    MORVEK_TRY(session.interpolate(graphics.interpolation));
    // The view matrix looks down −z: its inverse's third axis points
    // backwards.
    const glm::mat4 inverse = glm::inverse(renderer::view_matrix(session.world.camera.view));
    const glm::vec3 direction = -glm::vec3(inverse[2]);
    // Yaw is measured from +z towards +x: a direction of (0, 0, 1) gives 0 and (1, 0, 0) gives a
    // quarter turn.
    const float yaw = std::atan2(direction.x, direction.z);
    // Used when the world has no player: the same height offset, above the origin.
    Point focus{0, -kFocusHeight, 0};
    if (const auto* player = session.world.player())
        focus = {float(player->position.x), float(player->position.y) - kFocusHeight, float(player->position.z)};
    ::morvek_pc::demo::presentation::Scene framing;
    framing.focus = focus;
    framing.yaw = yaw;
    framing.distance = clip.distance;
    framing.pitch = clip.pitch;
    configure(renderer, graphics);
    MORVEK_TRY(renderer.reset_vram(*session.assets.level.vram));
    // 9, 12. The drawing builds the session's models; its first geometry
    // gives the stage's triangles.
    auto staged = std::make_unique<Stage>();
    staged->content.value = campaign::content::Gameplay{std::move(session)};
    staged->drawing = MORVEK_TRY(presentation::ContentDrawing::create(staged->content, graphics, renderer));
    // `session` was moved into the content above and must not be read again; from here on the
    // session is reached through the stage.
    Session& staged_session = std::get<campaign::content::Gameplay>(staged->content.value).session;
    if (const render::Drawing* drawing = staged->drawing.gameplay()) {
        // The result is dropped because what counts is the change made to `framing`; `eye` below
        // reads the framing after it.
        const render::Geometry geometry = MORVEK_TRY(drawing->models.geometry(
            staged_session.world, staged_session.assets, staged_session.frame, graphics, render::Inputs{}));
        (void)::morvek_pc::demo::framing::unobstructed(framing, geometry.scenery);
    }
    // The eye for yaw `a`, set back from the focus by the framing's distance. With yaw and pitch 0
    // and distance 10 it stands at the focus with z less 10; pitch shortens the level part by its
    // cosine and moves y by its sine.
    const auto eye = [&](float a) {
        const float p = framing.pitch;
        const float d = framing.distance;
        return Point{focus[0] - std::sin(a) * std::cos(p) * d, focus[1] + std::sin(p) * d,
                     focus[2] - std::cos(a) * std::cos(p) * d};
    };
    ::morvek_pc::demo::framing::Path path;
    path.eye = eye(framing.yaw);
    // Start and end differ in yaw alone, so the path swings round a fixed target with the same
    // pitch and distance at both ends. The eye moves along the straight line between the two.
    path.end_eye = eye(framing.yaw + kPathTurn);
    path.target = focus;
    path.fov = kPathFieldOfView;
    MORVEK_TRY(path.validate());
    staged->path = path;
    // The stage changes hands only after the path has passed validation; an earlier failure leaves
    // the previous one in place.
    stage = std::move(staged);
    last_frame.reset();
    return {};
}

// One call is one frame. It first settles a cancellation, then starts a waiting run, then closes a
// full scene, and only then simulates, draws and records. It returns Continue until the run is
// over, when it returns the finished record.
Result<Frame> Benchmarks::frame(campaign::Playback& playback, settings::Settings& settings, FrameContext& context) {
    using morvek_assets::fail;
    // A pending cancellation ends the run before anything else.
    if (cancel) {
        shared.request.reset();
        shared.queued.reset();
        std::string reason = *std::exchange(cancel, std::nullopt);
        // `finish` gets a copy of the reason, since the text is needed again below when there was
        // no run to finish.
        std::optional<Finished> finished = finish(reason);
        // A request cancelled before its run began ends with the reason.
        if (!finished) return fail(std::move(reason));
        return Frame{std::move(*finished)};
    }
    renderer::Renderer& renderer = context.renderer;
    // Starting a run.
    if (!shared.run) {
        const bool command_line = shared.queued.has_value();
        // A command-line request goes before one made in the window, and the window's request is
        // cleared either way, so it cannot start a second run later.
        std::optional<Options> request = command_line ? std::exchange(shared.queued, std::nullopt)
                                                      : std::exchange(shared.request, std::nullopt);
        shared.request.reset();
        if (!request) return fail(std::string(kNotRunning));
        clips = MORVEK_TRY(demo::clips(scenes));
        if (clips.empty()) return fail(std::string(kNoScenes));
        // The origin travels with the run and comes back in the finished record, where `restore`
        // uses it to decide whether settings may be saved.
        shared.run = Run::make(Origin{command_line}, std::move(*request), settings, renderer, context.adapter,
                               {context.configuration.width, context.configuration.height}, artwork(settings));
        shared.open = false;
        last_frame.reset();
        MORVEK_TRY(load_scene(playback.disc, renderer));
        window = context.window.sdl();
        auto made = ::morvek_pc::host::overlay::Overlay::create(window, renderer, context.configuration.format);
        if (!made.ok()) return fail(made.error());
        overlay = std::make_unique<::morvek_pc::host::overlay::Overlay>(std::move(made).value());
        // Immediate presentation does not wait for the display's refresh, which would otherwise
        // cap the frame rate being measured.
        context.configuration.present_mode = gpu::PresentMode::Immediate;
        context.surface.configure(renderer.device, context.configuration);
    }
    Run& run = *shared.run;
    const Clock::time_point now = clock();
    float interval = last_frame ? milliseconds(now - *last_frame) : 0.0f;
    last_frame = now;
    // Tested before the count goes up below, so with 300 frames a scene the 300th is still drawn
    // and recorded, and the following call closes the scene.
    if (run.frames >= run.report.frames_per_scene) {
        if (!run.finish_scene(clips[run.scene_index].id)) return fail(std::string(kNothingMeasured));
        ++run.scene_index;
        if (run.scene_index >= clips.size()) {
            // After the last scene another trial begins again at the first; when none is left the
            // run ends here.
            if (!run.next_trial(std::cout)) {
                std::optional<Finished> finished = finish(std::nullopt);
                if (!finished) return fail(std::string(kNotRunning));
                return Frame{std::move(*finished)};
            }
            run.scene_index = 0;
        }
        MORVEK_TRY(load_scene(playback.disc, renderer));
        // The first frame of a scene has no interval; the next one counts
        // from it.
        interval = 0;
        // Read again after loading, so that the load time does not enter the next frame's
        // interval.
        last_frame = clock();
    }
    if (!stage) return fail(std::string(kNotRunning));
    Stage& s = *stage;
    Session& session = std::get<campaign::content::Gameplay>(s.content.value).session;
    const uint64_t n = ++run.frames;
    const Clock::time_point start = clock();
    const settings::Graphics graphics = preferences::graphics(run.settings);
    // The world moves on every second frame, by count and not by elapsed time, so a slow machine
    // simulates as many steps in a scene as a fast one.
    if (n % 2 == 0) {
        MORVEK_TRY(step(session));
        MORVEK_TRY(s.drawing.tick(s.content, graphics));
    }
    const float simulation = milliseconds(clock() - start);
    renderer.timing = true;
    const float t = progress(n, run.report.frames_per_scene);
    const Point eye = blend(s.path.eye, s.path.end_eye, t);
    const Point look = blend(s.path.target, s.path.end_target, t);
    glm::vec3 direction = glm::vec3(look[0] - eye[0], look[1] - eye[1], look[2] - eye[2]);
    direction = glm::normalize(direction);
    debug::camera::Camera camera;
    camera.position = eye;
    camera.yaw = std::atan2(direction.x, direction.z);
    // Rounding can leave a unit vector's component slightly beyond 1, for which asin gives no
    // number; the clamp prevents that.
    camera.pitch = std::asin(std::clamp(-direction.y, -1.0f, 1.0f));
    camera.fov = s.path.fov;
    s.scene.view.debug.free_camera = camera;
    // Matches the two frames per step: frame 2 steps the world and draws at 0, frame 3 draws the
    // same step at 0.5, frame 4 steps again. Without interpolation the factor stays at 1. Content
    // that offers no factor is left alone.
    if (float* factor = s.drawing.blend()) *factor = graphics.interpolation ? (n % 2 == 1 ? 0.5f : 0.0f) : 1.0f;
    const Clock::time_point geometry_start = clock();
    MORVEK_TRY(s.drawing.update(s.content, renderer, s.scene.view, run.settings));
    const float geometry = milliseconds(clock() - geometry_start);
    const Clock::time_point overlay_start = clock();
    bool asked_to_cancel = false;
    if (overlay)
        overlay->custom(window, renderer, [&](ImGuiContext& gui) {
            s.drawing.paint(s.content, gui);
            asked_to_cancel = shared.show(gui);
        });
    const float overlay_time = milliseconds(clock() - overlay_start);
    float submit = 0;
    float wait = 0;
    if (run.target) {
        const Clock::time_point submit_start = clock();
        MORVEK_TRY(s.drawing.draw(*run.target, s.content, renderer));
        if (overlay) overlay->draw(renderer, *run.target);
        const Clock::time_point wait_start = clock();
        submit = milliseconds(wait_start - submit_start);
        // Offscreen there is no presentation to wait for, so the device is polled until its work
        // is done and that time is recorded as the wait.
        renderer.device.poll(gpu::PollMode::Wait);
        wait = milliseconds(clock() - wait_start);
    } else {
        const Clock::time_point wait_start = clock();
        // Acquiring the image can block until one is free. It is timed apart from drawing and
        // presenting, so that this does not inflate the submit time.
        Result<gpu::Texture> image = context.surface.acquire();
        if (!image.ok()) return fail(image.error());
        const Clock::time_point submit_start = clock();
        wait = milliseconds(submit_start - wait_start);
        const gpu::TextureView target = image.value().create_view();
        MORVEK_TRY(s.drawing.draw(target, s.content, renderer));
        if (overlay) overlay->draw(renderer, target);
        context.surface.present();
        submit = milliseconds(clock() - submit_start);
    }
    performance::CpuFrame cpu;
    cpu.interval = interval;
    cpu.simulation_audio = simulation;
    cpu.rewind = 0;
    cpu.geometry_uploads = geometry;
    cpu.overlay = overlay_time;
    cpu.submit = submit;
    cpu.present_wait = wait;
    run.record(cpu, renderer.timer ? &*renderer.timer : nullptr);
    // The cancelled frame is still recorded and returned as Continue; the run ends on a later
    // call.
    if (asked_to_cancel) cancel_with(std::string(kCancelledByUser));
    return Frame{Continue{}};
}

// Ends the run for whatever reason, with no text meaning that it ran to its end. Waiting requests
// are dropped too, so nothing starts by itself afterwards. The result is empty when there was no
// run, which both callers in `frame` check.
std::optional<Finished> Benchmarks::finish(std::optional<std::string> cancelled) {
    stage.reset();
    overlay.reset();
    window = nullptr;
    cancel.reset();
    last_frame.reset();
    shared.request.reset();
    shared.queued.reset();
    return shared.finish(std::move(cancelled), std::cout);
}

// Applies the run's recommendation if there is one, then sets up renderer and drawing for the
// playback again. A failure does not stop the later steps: the first error is kept and returned at
// the end, so the game gets its picture back as far as possible.
Result<std::string> restore(campaign::Playback& playback, presentation::ContentDrawing& drawing,
                            renderer::Renderer& renderer, settings::Settings& settings,
                            settings::library::Manager& presets, const std::filesystem::path& settings_path,
                            const Finished& finished) {
    std::optional<std::string> error;
    // A run from the command line leaves the settings and the presets
    // as they were.
    const Origin* origin = std::any_cast<Origin>(&finished.saved);
    const bool command_line = origin != nullptr && origin->command_line;
    if (finished.recommendation && !command_line) {
        // The preset is saved first; if that fails, the settings stay unchanged both in memory and
        // on disk.
        const Status saved = presets.save_auto(*finished.recommendation);
        if (!saved.ok()) {
            error = saved.error();
        } else {
            settings.graphics = finished.recommendation->visual.graphics;
            settings.sharp_text = finished.recommendation->visual.sharp_text;
            settings::store::Store store(settings_path);
            auto written = store.write(settings);
            if (!written.ok()) error = written.error();
        }
    }
    // Captured before `replace` and given back after it, so the drawing's state outlasts the
    // change of content.
    std::optional<render::state::State> state = drawing.capture_state();
    const settings::Graphics graphics = preferences::graphics(settings);
    configure(renderer, graphics);
    // `frame` switches timing on for its measurements; here it follows the player's setting again.
    renderer.timing = settings.show_performance;
    const morvek_assets::texture::Vram* vram = &window_vram();
    // The VRAM must belong to the content being shown: the level's for gameplay, the stage's for a
    // story, the empty one for the rest.
    if (auto* gameplay = std::get_if<campaign::content::Gameplay>(&playback.content.value))
        vram = &*gameplay->session.assets.level.vram;
    else if (auto* story = std::get_if<campaign::content::Story>(&playback.content.value))
        vram = &*story->host.stage.vram;
    if (const Status reset = renderer.reset_vram(*vram); !reset.ok() && !error) error = reset.error();
    if (const Status replaced = drawing.replace(playback.content, *vram, graphics, renderer, true);
        !replaced.ok() && !error)
        error = replaced.error();
    if (state)
        if (const Status restored = drawing.restore_state(std::move(*state), playback.content, renderer);
            !restored.ok() && !error)
            error = restored.error();
    if (error) return morvek_assets::fail(*error);
    // A run that failed or was cancelled still counts as restored: its reason is returned as the
    // message, not as a failure.
    if (finished.error) return *finished.error;
    if (finished.cancelled) return *finished.cancelled;
    return std::string(kFinished);
}

// Runs a benchmark from the command line. Settings, disc and first content are loaded before
// `window::run_options` is called, so a failure in any of them is returned without reaching it.
Status command(morvek_assets::morvek2::DiscInput disc, Options request) {
    const std::filesystem::path path = MORVEK_TRY(storage::UserFile::path(storage::UserFile::Settings));
    settings::store::Store store(path);
    settings::Settings settings = MORVEK_TRY(store.load());
    campaign::Playback playback = MORVEK_TRY(campaign::Playback::create(
        std::move(disc), true, kCommandSequence, kCommandDifficulty, kCommandSeed, std::nullopt, std::nullopt));
    MORVEK_TRY(playback.load_current());
    return window::run_options(std::move(playback), std::move(settings), std::move(request), store.take_first_run());
}

}  // namespace morvek_pc::morvek2::native::benchmark
