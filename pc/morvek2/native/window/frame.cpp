// One frame of the native window, the single tick, the gameplay set-up and
// the randomizer switch.
#include <SDL.h>

#include <algorithm>
#include <variant>

#include "assets/format.h"
#include "assets/texture/vram.h"
#include "pc/morvek2/native/configure.h"
#include "pc/morvek2/native/models.h"
#include "pc/morvek2/native/preferences_action.h"
#include "pc/morvek2/native/window/application.h"
#include "pc/startup/disc.h"
#include "pc/startup/dialogs.h"
#include "pc/startup/select.h"
#include "pc/storage/storage.h"
#include "pc/visuals/models/options.h"

namespace morvek_pc::morvek2::native::window {

namespace {

using Clock = std::chrono::steady_clock;

// In seconds; the frame rate is worked out again only once at least this much frame time has
// gathered.
constexpr double kFpsPeriod = 0.5;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
using performance::milliseconds;

// Joins several lambdas in one callable for std::visit; the using declaration is needed so that
// overload resolution sees the call operator of each base.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Deduces the lambda types from the braces, since those types have no names to write out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// Builds the key from the model name in the player's registry entry. The result is empty when the
// content is not gameplay, the world has no player, or the registry has no entry for the player's
// kind, so callers must expect an empty key.
std::string character_key(const campaign::Content& content) {
    const auto* gameplay = std::get_if<campaign::content::Gameplay>(&content.value);
    if (!gameplay) return {};
    const auto* player = gameplay->session.world.player();
    if (!player) return {};
    const auto* entry = gameplay->session.assets.resources.registry.actor(player->kind);
    if (!entry) return {};
    return std::string(kCharacterPrefix) + entry->model;
}

// --- The frame -----------------------------------------------------------------------------

void Application::frame(platform::ActiveEventLoop& loop) {
    // Taken before any work, as both the update time and the performance record are measured from
    // here.
    const Clock::time_point start = clock();
    Timing timing;
    if (std::optional<::morvek_pc::diagnostics::environment::Outcome> saved =
            ::morvek_pc::diagnostics::environment::Save::poll(report_save)) {
        std::visit(Overloaded{
                       [&](const ::morvek_pc::diagnostics::environment::Saved& s) { menu.notice(s.message()); },
                       [&](const ::morvek_pc::diagnostics::environment::Failed& f) {
                           menu.notice("Could not save diagnostic report: " + f.error);
                       },
                       [](const ::morvek_pc::diagnostics::environment::Cancelled&) {},
                   },
                   *saved);
        // All three outcomes, a cancel included, drop held input and restart the clock, so that
        // the time the save took is not made up with ticks.
        controls.clear();
        transport.accumulator = 0;
        last_frame = clock();
    }
    // A benchmark replaces the whole frame: none of the ticks, settings or requests below run
    // while it is on.
    if (menu.benchmarking()) {
        benchmark_frame(loop);
        return;
    }
    const Clock::time_point now = clock();
    const Clock::duration delta = std::max(now - last_frame, Clock::duration::zero());
    last_frame = now;
    const ::morvek_pc::controls::Polled polled = controls.poll(focused);
    menu.controller(polled.menu, settings.circle_confirm);
    controller().pad(polled, focused);
    // Unpausing during a review ends it here, before files are taken and before the ticks, so
    // these work on the resumed state.
    if (!paused && rewind.reviewing)
        if (const auto resumed = rewind.resume(); !resumed.ok()) step_failed(resumed.error());
    // Ticks stay halted unless the conditions below allow them. A pending report, a pause, lost
    // focus, a failure, a quit prompt, a modal, a pausing menu or an editor capture leaves this
    // true; when none applies, the open presets alone decide.
    bool halted = true;
    const bool defocus_pause = !focused && settings.pause_on_defocus;
    const bool menu_pause = settings.pause_in_menu && menu.open();
    controller().take_files();
    if (!report_save) {
        controller().play_rewind(std::chrono::duration_cast<std::chrono::nanoseconds>(delta), focused);
        if (!report_save && !paused && !defocus_pause && !failure && !quit_asked && !menu.modal_open() &&
            !menu.benchmarking() && !menu_pause && !controls.editor.capture)
            halted = presets.open;
    }
    // Settings are applied before the ticks, so the ticks run with the current ones; during a
    // review the content is left as it is.
    if (!rewind.reviewing)
        if (const Status configured = configure_gameplay(); !configured.ok()) step_failed(configured.error());
    host::Tick tick;
    tick.elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(delta);
    tick.input = game_has_input();
    tick.halted = halted;
    tick.focused = focused;
    // Filled with the current graphics and film state first, since a failed advance leaves these
    // values for the audio and drawing steps below.
    host::Ticked ticked;
    ticked.graphics = host::frame_graphics(settings);
    ticked.film = film();
    if (Result<host::Ticked> ran = controller().advance(tick); ran.ok())
        ticked = std::move(ran).value();
    else
        step_failed(ran.error());
    const bool is_film = ticked.film;
    after_ticks(ticked.ran);
    // A death hold pauses the output as a halt does, unless its death scene is still live.
    const bool live_hold = death_hold() && playback.hold.live_death_scene;
    if (audio)
        audio->send(audio::output::Pause{halted || (death_hold() && !live_hold),
                                         settings.music_while_paused && !rewind.reviewing && !is_film});
    fps_time += float(seconds(delta));
    fps_frames += 1;
    // The average is total frames over total time, so a slow frame weighs by its length: 29 frames
    // over 0.58 s give 50. Both counters then restart.
    if (fps_time >= kFpsPeriod) {
        fps = float(fps_frames) / fps_time;
        fps_time = 0;
        fps_frames = 0;
    }
    // Rewind work is booked apart from the update: 5 ms since start with 2 ms of it in rewind
    // gives capture 2 and update 3. The clamp keeps the update from going below zero. Clearing
    // busy afterwards lets the later addition leave out what was booked here.
    timing.capture = milliseconds(rewind.busy);
    rewind.busy = {};
    timing.update = std::max(0.0f, milliseconds(clock() - start) - timing.capture);
    menu.tools.advance(controls, float(seconds(delta)), game_has_input(), settings.navigation);
    const bool models_changed = sync_models();
    // Copied after the models are synced and before the menu is drawn, so that whatever
    // present_settings, the menu or its requests change is noticed further down and written to
    // disk.
    const settings::Settings before = settings;
    if (view) present_settings(models_changed);
    // Keeps its default when there is no view or drawing fails; carry_out runs all the same.
    preferences::Action action;
    const Clock::time_point view_started = clock();
    // current_drawing() is null while the drawing belongs to another content generation, so a
    // stale drawing is not fed the new content's tick results.
    if (view && current_drawing())
        if (const Status s = controller().update_drawing(view->drawing, ticked, view->renderer); !s.ok())
            step_failed(s.error());
    rewind.sync(menu);
    const float geometry_uploads = milliseconds(clock() - view_started);
    if (view) {
        DrawArguments arguments;
        arguments.character = character_key(playback.content);
        arguments.lights = view->drawing.light_count(host::frame_graphics(settings).lighting);
        Result<preferences::Action> drawn = view->draw(*this, arguments, timing);
        if (drawn.ok())
            action = std::move(drawn).value();
        else
            step_failed(drawn.error());
    }
    // Runs before the comparison with the earlier copy, so a setting changed by a request is saved
    // in this same frame.
    carry_out(action, ticked.muted);
    if (!(settings == before)) {
        if (audio) audio->send(audio::output::SetVolume{settings.volume});
        if (const Status s = write_settings(settings, settings_path); !s.ok()) step_failed(s.error());
    }
    if (action.rewind) controller().rewind_command(*action.rewind);
    if (action.state) controller().state(*action.state);
    timing.capture += milliseconds(rewind.busy);
    if (view) {
        performance::CpuFrame measured;
        // The record groups the timings: content 3 ms and paint 1 ms make submit 4 ms, while
        // acquiring and presenting both count as waiting.
        measured.submit = timing.content + timing.paint;
        measured.present_wait = timing.acquire + timing.present;
        measured.simulation_audio = timing.update;
        measured.rewind = timing.capture;
        measured.geometry_uploads = geometry_uploads;
        measured.overlay = timing.upload;
        view->performance.record_at(start, measured,
                                    performance::gpu_sample(view->renderer.timer ? &*view->renderer.timer : nullptr));
    }
    // Left to the end, so the frame that asks to quit still draws and saves changed settings.
    if (exit_requested) loop.exit();
}

// After ticks: the tools follow the content, and the ticks' three flags.
void Application::after_ticks(const transport::Ran& ran) {
    menu.tools.sync(playback.content, playback.generation);
    // An exit already asked for is kept, whatever these ticks report.
    exit_requested = exit_requested || ran.first;
    if (ran.second) {
        menu.settings.open = true;
        controls.clear();
    }
    // Moving last_frame forward keeps the time spent on the change out of the next frame's delta.
    if (ran.changed) last_frame = clock();
}

namespace {

// The native window's models: the cross-game gallery of the disc that
// last-disc.json remembers, whose engine is the donor.
class GalleryModels final : public host::Models {
public:
    // Holds references to the application's gallery, settings and error, so it must not outlive
    // them; sync_models makes a new one for each call.
    GalleryModels(std::optional<models::Gallery>& gallery, const settings::Settings& settings,
                  std::optional<std::string>& error)
        : gallery_(gallery), settings_(settings), error_(error) {
        // The last load error is carried in here and written back by the destructor, which lets it
        // survive from one short-lived source to the next.
        load_error = error_;
    }
    ~GalleryModels() override { error_ = load_error; }

    // On failure the macro returns before the assignment, so a gallery that is already loaded
    // stays.
    Status load() override {
        gallery_ = MORVEK_TRY(models::Gallery::remembered(settings_.model_directory));
        return {};
    }
    const visuals::appearance::library::Library* library() const override {
        return gallery_ ? &gallery_->library : nullptr;
    }
    // Callers get a reference they can assign through, so without a gallery none_ takes its place;
    // what is stored there goes away with this object.
    std::shared_ptr<const visuals::pack::Pack>& bodies() override { return gallery_ ? gallery_->bodies : none_; }
    // Having no gallery is not an error: the result succeeds with a null pointer, which the caller
    // has to check.
    Result<morvek_core::game::Game*> donor() override { return gallery_ ? gallery_->game.get() : nullptr; }

private:
    std::optional<models::Gallery>& gallery_;
    const settings::Settings& settings_;
    std::optional<std::string>& error_;
    std::shared_ptr<const visuals::pack::Pack> none_;
};

}  // namespace

// Step 17: the randomizer's and the settings' player models; whether any
// changed.
bool Application::sync_models() {
    // A failure is reported and counts as no change, so present_settings is told that no model
    // changed.
    GalleryModels source(gallery, settings, gallery_error);
    Result<bool> synced = controller().sync_bodies(source);
    if (synced.ok()) return synced.value();
    step_failed(synced.error());
    return false;
}

// Step 18: what the settings ask of the window and the renderer.
void Application::present_settings(bool models_changed) {
    // The view must exist; frame() checks it before the call.
    View& v = *view;
    v.show_performance = settings.show_performance;
    if (v.window && v.window->sdl()) {
        SDL_Window* window = v.window->sdl();
        // The real window state is read each frame, so a switch that SDL refused is tried again on
        // the next one.
        const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (settings.fullscreen != fullscreen)
            (void)SDL_SetWindowFullscreen(window, settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    // Fifo waits for the display's refresh, Immediate does not. The surface is configured again
    // only when the mode differs from the stored one.
    const gpu::PresentMode mode = settings.vsync ? gpu::PresentMode::Fifo : gpu::PresentMode::Immediate;
    if (v.configuration.present_mode != mode) {
        v.configuration.present_mode = mode;
        if (v.surface) v.surface->configure(v.renderer.device, v.configuration);
    }
    // v.built records the content generation and graphics the drawing was built from.
    // drawing_outdated() clears the generation, which makes current_drawing() null until a new one
    // is recorded.
    const Result<bool> built =
        controller().build_drawing(v.drawing, v.built, host::frame_graphics(settings), models_changed, v.renderer);
    if (!built.ok()) step_failed(built.error());
}

// Step 20: the menu's requests.
void Application::carry_out(preferences::Action& action, bool muted) {
    preferences::Host host{playback, settings, controls, audio ? &*audio : nullptr,
                           gallery ? &gallery->library : nullptr, paused};
    // The picker is emptied along with the swap, since its cards were made from the earlier
    // bodies.
    if (action.pack && gallery) {
        gallery->bodies = *action.pack;
        gallery->picker.clear();
    }
    // Without a view the drawing, renderer and size keep their defaults.
    host::Requests requests{host};
    if (view) {
        requests.drawing = &view->drawing;
        requests.renderer = &view->renderer;
        requests.width = view->configuration.width;
        requests.height = view->configuration.height;
    }
    requests.muted = muted;
    if (const Status s = controller().drawing_requests(action, requests); !s.ok()) step_failed(s.error());
    if (action.quick_launcher) exit_requested = true;
    if (action.advance && !failure)
        if (const Status s = step(); !s.ok()) step_failed(s.error());
    // Taken before campaign_requests, while menu.open() is asked again after it. With the menu
    // closed, input is released if the menu was open at the end of the last frame or one of the
    // other three windows changed: menu_views {true, false, false, false} and a menu now closed
    // gives a release.
    const std::array<bool, 4> views{menu.open(), menu.settings.subwindow_open, menu.randomizer_open(),
                                    menu.benchmark.shared.open};
    bool release = action.mission_selection;
    controller().campaign_requests(action, host);
    if (!menu.open() && (menu_views[0] || (views[1] != menu_views[1]) || (views[2] != menu_views[2]) ||
                         (views[3] != menu_views[3])))
        release = true;
    if (release) {
        // A release ends a capture, closes the editor and drops held input. Closing the presets
        // matters too, because frame() halts the ticks while they are open.
        controls.editor.capture.reset();
        controls.close_editor();
        controls.clear();
        presets.open = false;
    }
    menu_views = {menu.open(), menu.settings.subwindow_open, menu.randomizer_open(), menu.benchmark.shared.open};
    // A message comes back only if the report could not be built. The clock restarts either way,
    // which keeps the time spent building it out of the next delta.
    if (action.save_diagnostics) {
        if (std::optional<std::string> message = save_diagnostics(false)) menu.notice(*message);
        last_frame = clock();
    }
    if (action.toggle_randomizer) toggle_randomizer();
}

// --- The benchmark frame -------------------------------------------------------------------

void Application::benchmark_frame(platform::ActiveEventLoop& loop) {
    const ::morvek_pc::controls::Polled polled = controls.poll(focused);
    menu.controller(polled.menu, settings.circle_confirm);
    // The pad has already reached the menu; the controls are cleared so that nothing held stays
    // for the game.
    controls.clear();
    controls.stop_rumble();
    if (audio) audio->send(audio::output::Pause{true, false});
    if (!view || !view->surface || !view->window) return;
    benchmark::FrameContext context{*view->window, *view->surface, view->configuration, view->renderer, view->adapter};
    Result<benchmark::Frame> ran = menu.benchmark.frame(playback, settings, context);
    // Set in two ways: by finish() after a failed frame, or by a frame that returns Finished
    // itself. It stays empty while the run goes on.
    std::optional<::morvek_pc::host::benchmark::Finished> finished;
    if (!ran.ok()) {
        finished = menu.benchmark.finish(ran.error());
        menu.notice(ran.error());
        // The sub-command's run that could not begin ends the program.
        if (!finished && benchmark) {
            exit_requested = true;
            failure = ran.error();
        }
    } else if (auto* done = std::get_if<::morvek_pc::host::benchmark::Finished>(&ran.value())) {
        finished = std::move(*done);
    }
    if (finished && !menu.benchmarking()) {
        // A benchmark requested at start ends the program with its run; otherwise the window
        // carries on with normal frames.
        const bool quit = benchmark.has_value();
        if (quit) {
            exit_requested = true;
            // Later assignments win: the frame's own error replaces the one in finished, and a
            // failed restore below replaces both.
            if (finished->error) failure = finished->error;
            // A run that failed ends the program with its error.
            if (!ran.ok()) failure = ran.error();
        }
        Result<std::string> restored = benchmark::restore(playback, view->drawing, view->renderer, settings, presets,
                                                          settings_path, *finished);
        const std::string text = restored.ok() ? restored.value() : restored.error();
        menu.notice(text);
        if (quit && !restored.ok()) failure = text;
        // The recorded graphics, the present mode and the surface follow the settings as they
        // stand after the restore.
        view->built.graphics = host::frame_graphics(settings);
        view->configuration.present_mode = settings.vsync ? gpu::PresentMode::Fifo : gpu::PresentMode::Immediate;
        view->surface->configure(view->renderer.device, view->configuration);
        // New statistics, no leftover time and a restarted clock keep the run's frames out of the
        // normal ones.
        view->performance = performance::Performance{};
        transport.accumulator = 0;
        last_frame = clock();
    }
    // A run from the command line ends the program with it.
    if (exit_requested) {
        loop.exit();
        return;
    }
    view->window->request_redraw();
}

// --- One tick, the gameplay set-up, the randomizer -------------------------------------------

Status Application::step() {
    // A pending report save makes the step a no-op that succeeds.
    if (report_save) return {};
    if (rewind.reviewing)
        if (const auto resumed = rewind.resume(); !resumed.ok()) return morvek_assets::fail(resumed.error());
    controls.stop_rumble();
    MORVEK_TRY(configure_gameplay());
    const uint16_t pad = menu.tools.input(playback.content, controls, settings, game_has_input());
    const settings::Graphics graphics = host::frame_graphics(settings);
    transport::Campaign steppable{playback, graphics};
    const transport::Host host = controller().tick_host(false);
    const transport::Ran ran = MORVEK_TRY(transport.frame_step(steppable, pad, audio ? &*audio : nullptr, host));
    // The single tick gets the same follow-up as the ticks of a frame: exit, settings menu and
    // clock restart.
    after_ticks(ran);
    return {};
}

// Applies the settings to the content, and first loads the Murreth assets from the remembered disc
// if the session wants that unarmed style. Failing to load them does not fail the call; the plain
// configure at the end still runs.
Status Application::configure_gameplay() {
    using morvek_core::game::sheathing::UnarmedStyle;
    auto* gameplay = std::get_if<campaign::content::Gameplay>(&playback.content.value);
    if (gameplay && configure::unarmed_wanted(gameplay->session, settings.sheathing, UnarmedStyle::Murreth)) {
        // Inside the lambda MORVEK_TRY leaves only the lambda, so a disc that is missing or cannot
        // be opened ends up in this status and can be handled below.
        const Status murreth = [&]() -> Status {
            const std::filesystem::path file = MORVEK_TRY(storage::UserFile::path(storage::UserFile::LastDisc));
            const std::optional<std::filesystem::path> disc = startup::remembered_path(file);
            if (!disc) return morvek_assets::fail(std::string(kMurrethDisc));
            const morvek_assets::game::GameAssets assets = MORVEK_TRY(startup::open(*disc));
            return playback.configure_murreth(assets, settings);
        }();
        if (!murreth.ok()) {
            // Saved here because frame() calls this before it copies the settings for comparison,
            // and so would not notice the change.
            settings.sheathing.unarmed = false;
            MORVEK_TRY(write_settings(settings, settings_path));
            menu.notice(murreth.error());
        }
    }
    return playback.configure(settings);
}

void Application::toggle_randomizer() {
    preferences::Host host{playback, settings, controls, audio ? &*audio : nullptr, gallery ? &gallery->library : nullptr, paused};
    // The first-game disc last-disc.json remembers, while that file is there.
    std::optional<std::filesystem::path> disc;
    // Having no path at all ends the toggle with a notice, while a path whose file is absent only
    // leaves the disc empty.
    const Result<std::filesystem::path> file = storage::UserFile::path(storage::UserFile::LastDisc);
    if (!file.ok()) {
        menu.notice(file.error());
        return;
    }
    // The error_code overload does not throw; a check that fails counts as an absent file.
    if (std::error_code missing; std::filesystem::exists(file.value(), missing)) disc = startup::remembered_path(file.value());
    controller().toggle_randomizer(host, disc);
}

}  // namespace morvek_pc::morvek2::native::window
