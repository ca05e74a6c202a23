// The second game hosted in the main window: the routing of every window
// event and the presented frame on the second game's 30 Hz clock.
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <type_traits>
#include <utility>
#include <variant>

#include "assets/format.h"
#include "assets/texture/vram.h"
#include "pc/morvek2/native/benchmark.h"
#include "pc/morvek2/native/campaign/panels.h"
#include "pc/morvek2/native/models.h"
#include "pc/morvek2/native/preferences_action.h"
#include "pc/morvek2/native/screenshot.h"
#include "pc/morvek2/native/window/application.h"
#include "pc/settings_window/picker.h"
#include "pc/visuals/pack/pack.h"
#include "pc/renderer/configuration.h"
#include "pc/startup/dialogs.h"
#include "pc/window/application.h"

namespace morvek_pc::window {

namespace {

namespace m2 = ::morvek_pc::morvek2::native;
namespace ev = platform::event;
using controls::bindings::Key;
using morvek_assets::fail;
using morvek2::native::NativeCommand;

// The hosted second game's name in the main window's title.
constexpr std::string_view kHostedName = "Morvek 2 Japan";
constexpr double kHostedFpsPeriod = 0.5;  // seconds between two frame-rate values
// Left or right in the second game's own pad word.
constexpr uint16_t kPadSideways = 0x00A0;

// The hosted game's models: the main window's appearance library of the
// main game's disc, and a donor game built on the first body override that
// needs it.
class HostedModels final : public m2::host::Models {
public:
    // An instance lives for one redraw. It takes the library error from the session here and hands
    // it back in the destructor, so the error outlasts the object even when the redraw returns
    // early.
    HostedModels(Application& app, morvek2::native::Native& n) : app_(app), n_(n) { load_error = n_.library_error; }
    ~HostedModels() override { n_.library_error = load_error; }

    Status load() override { return app_.view->load_model_library(app_.assets, app_.campaign.game, app_.settings); }
    // Null means no library is loaded. The view is dereferenced without a test, so an instance may
    // be used only while the view exists; redraw returns before making one otherwise.
    const visuals::appearance::library::Library* library() const override {
        return app_.view->library ? &*app_.view->library : nullptr;
    }
    std::shared_ptr<const visuals::pack::Pack>& bodies() override { return app_.view->bodies; }
    // The donor is built on first need and then kept. A failed build is remembered too: the first
    // call returns the error, and later calls return a null game without trying again.
    Result<morvek_core::game::Game*> donor() override {
        const settings::Settings& s = app_.settings;
        const bool asks = !s.player_model.empty() || s.model_moveset || !s.weapon_model.empty() || !s.voice_model.empty();
        if (!asks || n_.donor || n_.donor_error) return n_.donor.get();
        Result<std::shared_ptr<morvek_core::game::Game>> made = m2::models::donor(app_.assets);
        if (!made.ok()) return fail(*(n_.donor_error = made.error()));
        n_.donor = std::move(made.value());
        return n_.donor.get();
    }

private:
    Application& app_;
    morvek2::native::Native& n_;
};

double elapsed_seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The player's body in gameplay, none elsewhere.
std::optional<std::string> body_label(const m2::campaign::Content& content) {
    std::string key = m2::window::character_key(content);
    if (key.empty()) return std::nullopt;
    return key;
}

// The shared command of an on-screen system button.
NativeCommand touch_command(touch::SystemButton button) {
    // Center has no command of its own and falls through to Refresh.
    switch (button) {
        case touch::SystemButton::Settings: return NativeCommand::ToggleMenu;
        case touch::SystemButton::Pause: return NativeCommand::Pause;
        case touch::SystemButton::Back: return NativeCommand::Back;
        case touch::SystemButton::Quick: return NativeCommand::Leave;
        case touch::SystemButton::Center: break;
    }
    return NativeCommand::Refresh;
}

}  // namespace

// Offers one event to its possible takers in order of priority: benchmark, touch controls,
// Escape's special uses, overlay and tools, then the window's own handling. An early return keeps
// the event from those further down, so moving a block changes who wins. A session must exist on
// entry.
Status morvek2::native::Hosted::event(const platform::WindowEvent& event) {
    morvek2::native::Native& n = *session;
    const auto* key_input = std::get_if<ev::KeyboardInput>(&event.kind);
    // 1.1. A benchmark run takes its events.
    if (app_.view && n.menu.benchmark.event(event)) return {};
    // 1.2. Touches reach the on-screen controls first.
    if (const auto* t = std::get_if<ev::Touch>(&event.kind); t && app_.view) {
        // Touch positions are divided by the window's scale before they reach the controls: x =
        // 600 at scale 2 becomes 300. Without a window the scale counts as 1.
        const double scale = app_.view->window() ? app_.view->window()->scale_factor() : 1.0;
        const touch::EventResult result = app_.touch.event(t->id, t->phase, float(t->x / scale), float(t->y / scale));
        // The controls get the new touch sample before the result is examined, so a touch that is
        // consumed below still updates them.
        app_.controls.touch(app_.touch.sample());
        if (result.tapped) {
            MORVEK_TRY(shared_command(touch_command(*result.tapped)));
            // Leaving destroys the session that `n` refers to, so nothing below may run after it.
            if (!session) return {};  // the command left the mode
        }
        if (result.consumed) return {};
    }
    // A file job beside the window takes Escape as its cancel.
    if (key_input && key_input->pressed && key_input->key == Key::Escape && controller().cancel_file_job()) return {};
    // Escape then disarms a waiting practice tool.
    if (key_input && key_input->pressed && key_input->key == Key::Escape && n.menu.tools.armed() && !n.menu_busy()) {
        n.menu.tools.disarm();
        return {};
    }
    bool gui_keyboard = false;
    bool over_gui = false;
    if (app_.view && app_.view->overlay) {
        SDL_Window* window = app_.view->window() ? app_.view->window()->sdl() : nullptr;
        // The pointer test is made before the overlay handles the event, so it reflects the
        // interface as it stood when the event arrived.
        over_gui = app_.view->overlay->pointer_over_ui();
        // A key the overlay consumed is not dropped here. It goes on with this flag set, and key()
        // decides which uses remain open to it, such as Escape.
        gui_keyboard = app_.view->overlay->event(window, event).consumed && key_input;
    }
    const bool pointer_game = app_.focused && !n.menu_busy() && !over_gui;
    n.menu.tools.event(event, pointer_game, app_.settings.navigation);
    return std::visit(
        [&]<typename T>(const T& kind) -> Status {
            if constexpr (std::is_same_v<T, ev::Resized>) {
                if (!app_.view) return {};
                return app_.view->resize(kind.width, kind.height);
            } else if constexpr (std::is_same_v<T, ev::Focused>) {
                app_.focused = kind.focused;
                // Once focus is lost, the release of a held modifier may go to another window.
                // Clearing the state keeps a Shift held while switching away from counting as down
                // on return.
                if (!app_.focused) app_.modifiers = 0;
                app_.sync_pause();
                return {};
            } else if constexpr (std::is_same_v<T, ev::CloseRequested>) {
                app_.controls.stop_rumble();
                // This just raises a flag; the session stays intact while the event is being
                // handled.
                app_.exit_requested = true;
                return {};
            } else if constexpr (std::is_same_v<T, ev::ModifiersChanged>) {
                app_.modifiers = kind.modifiers;
                return {};
            } else if constexpr (std::is_same_v<T, ev::RedrawRequested>) {
                return redraw();
            } else if constexpr (std::is_same_v<T, ev::KeyboardInput>) {
                return key(kind, gui_keyboard);
            } else {
                // Other kinds, such as pointer events, need nothing more, since the overlay and
                // the tools have already been offered them above.
                return {};
            }
        },
        event.kind);
}

// Decides what one key does, from the strongest claim to the weakest: the studio shortcut, binding
// capture, releases, the menu, the bound pause key, Escape, the host's command keys, and last the
// keys that depend on the content. Presses nobody claims end in `unbound`, which forwards them to
// the game controls.
Status morvek2::native::Hosted::key(const platform::event::KeyboardInput& input, bool gui_keyboard) {
    // Only the window's own keys.
    if (!app_.focused || input.synthetic || input.repeat || !input.key) return {};
    morvek2::native::Native& n = *session;
    const Key key = *input.key;
    const m2::Content content = n.content();
    if (input.pressed && key == Key::F10 && (app_.modifiers & platform::kShift) != 0 && content == m2::Content::Title &&
        !n.menu_busy()) {
        // The press that opens the studio is not its Shift+F10 too.
        if (app_.view) app_.view->hand_over_keys();
        app_.studio.act(app_.studio_session, level_editor::Command{level_editor::Command::Open{}});
        return {};
    }
    // While a binding is being captured, a press becomes the new binding. Neither it nor a release
    // goes on to the game.
    if (app_.controls.editor.capture) {
        if (input.pressed) app_.controls.editor_key(key);
        return {};
    }
    // 3.3, 4. Releases always reach the controls.
    if (!input.pressed) {
        // Releases skip the menu and focus checks below, so a key pressed in play and let go after
        // a menu opened does not stay held.
        app_.controls.key(key, false);
        return {};
    }
    // This offer does not end the handling; the same press continues below. The first flag is
    // Shift alone, the second is set by Control, Alt or the logo key.
    if (!gui_keyboard)
        n.menu.key_pressed(m2::preferences::KeyPress{
            key, (app_.modifiers & platform::kShift) != 0,
            (app_.modifiers & (platform::kControl | platform::kAlt | platform::kLogo)) != 0});
    // An open menu claims the keys outright. A modal dialog does so just for a key the overlay has
    // consumed.
    const bool overlay_focus = n.menu.open() || (n.menu.modal_open() && gui_keyboard);
    if (!overlay_focus && content == m2::Content::Gameplay)
        if (const auto command = app_.controls.key_command(key, true, app_.paused);
            command && std::holds_alternative<controls::Pause>(*command))
            return shared_command(NativeCommand::Pause);
    // Like an unbound key: to the controls unless the GUI wants the keys.
    const auto unbound = [&]() -> Status {
        if (!overlay_focus && !gui_keyboard) app_.controls.key(key, true);
        return {};
    };
    if (key == Key::Escape) return shared_command(NativeCommand::Back);
    // Control counts from the window's modifier state or from either Control key held in the
    // controls, so one source is enough.
    const bool control = (app_.modifiers & platform::kControl) != 0 || app_.controls.held(Key::ControlLeft) ||
                         app_.controls.held(Key::ControlRight);
    using m2::host::Command;
    // Enter is left out because its meaning depends on a failed step and on the content, both
    // handled further down. Its case in the switch is there for completeness.
    if (const std::optional<Command> command = m2::host::key_command(key, control); command && *command != Command::Enter) {
        switch (*command) {
            case Command::ToggleMenu:
                // The benchmark panel is closed before the menu command runs.
                n.menu.benchmark.shared.open = false;
                return shared_command(NativeCommand::ToggleMenu);
            case Command::FreeCamera:
            case Command::CleanPhoto:
                if (!overlay_focus) controller().tool_key(*command);
                return {};
            case Command::Pause:
                return shared_command(NativeCommand::Pause);
            case Command::Step: {
                // Single steps need a paused game without an error. Otherwise the key is treated
                // like an unbound one and may reach the controls.
                if (!app_.paused || n.error) return unbound();
                const Result<bool> stepped = step();
                if (!stepped.ok()) return fail(stepped.error());
                // A true result from a step asks to go back, not merely that the step succeeded.
                if (*stepped) return back();
                return {};
            }
            case Command::Leave:
                return leave();
            case Command::Randomizer:
                return toggle_randomizer();
            case Command::RetroLook: {
                // The setting is flipped and stored at once, and the key then still passes through
                // `unbound`, so a control bound to it also works.
                app_.settings.retro = !app_.settings.retro;
                if (auto written = app_.store.write(app_.settings); !written.ok()) return fail(written.error());
                return unbound();
            }
            case Command::Screenshot:
                // This is a request: redraw takes the picture after its present call, by which
                // time the settings menu closed on the next line is out of the way.
                n.screenshot = true;
                n.menu.settings.open = false;
                return {};
            case Command::SaveState:
                controller().state(true);
                return {};
            case Command::LoadState:
                controller().state(false);
                return {};
            case Command::RewindBackward:
                controller().rewind_command(m2::rewind::PlayBackward{});
                return {};
            case Command::Enter:
                break;
        }
    }
    // A failed step waits for Enter.
    if (n.error && (key == Key::Enter || key == Key::NumpadEnter) && !n.menu.open()) return leave_failure();
    // Content keys do not act behind a menu. `unbound` makes its own test, so a press can still
    // reach the controls when the menu is busy without holding the keyboard.
    if (overlay_focus || n.menu_busy()) return unbound();
    switch (key) {
        case Key::Backspace:
            // Backspace reaches the controls during a film or a cinematic and is swallowed at
            // other times.
            if (m2::is_film(content) || n.cinematic()) app_.controls.key(key, true);
            return {};
        case Key::Enter:
        case Key::NumpadEnter:
            // The controller handles Enter first, then the controls receive the same press for
            // whatever is bound to it.
            controller().enter();
            return unbound();
        case Key::ArrowLeft:
        case Key::ArrowRight:
            if (content == m2::Content::Title) return back();
            return unbound();
        case Key::ArrowUp:
        case Key::ArrowDown:
            // At the title, up and down go straight to the controls, without the keyboard test
            // that `unbound` would make.
            if (content == m2::Content::Title) {
                app_.controls.key(key, true);
                return {};
            }
            return unbound();
        default:
            return unbound();
    }
}

// Runs one frame: poll the pad, advance the game by the elapsed time, bring the drawing up to
// date, build the GUI, present, then carry out what the GUI asked for. Several steps can end the
// mode or change the content, and those return at once, because `n` and `playback` refer into the
// session.
Status morvek2::native::Hosted::redraw() {
    morvek2::native::Native& n = *session;
    m2::campaign::Playback& playback = n.playback;
    const Application::Instant started = app_.clock();
    audio::output::Output* output = app_.audio ? &app_.audio->output : nullptr;
    // A benchmark run takes the whole frame.
    if (n.menu.benchmarking() && app_.view && app_.view->surface && app_.view->window()) {
        // The test above covers the view, surface and window because benchmark_frame dereferences
        // them unchecked.
        benchmark_frame();
        return {};
    }
    // The pad.
    const controls::Polled polled = app_.controls.poll(app_.focused);
    n.menu.controller(polled.menu, app_.settings.circle_confirm);
    controller().pad(polled, app_.focused);
    const Application::Instant now = app_.clock();
    // The difference is clamped to zero if the clock did not move forward, so the game is not
    // advanced by a negative time.
    const auto delta = now > app_.last_frame ? now - app_.last_frame : Application::Instant::duration::zero();
    app_.last_frame = now;
    // Unpausing in review plays on from the reviewed position.
    if (!app_.paused && n.rewind.reviewing)
        if (const auto resumed = n.rewind.resume(); !resumed.ok()) return fail(resumed.error());
    controller().take_files();
    if (!app_.report_save)
        controller().play_rewind(std::chrono::duration_cast<std::chrono::nanoseconds>(delta), app_.focused);
    app_.sync_audio_pause();
    const bool input_allowed = app_.focused && !n.menu_busy();
    // During review the playback keeps its configuration; settings are applied again once the game
    // plays on.
    if (!n.rewind.reviewing) {
        MORVEK_TRY(playback.configure_murreth(app_.assets, app_.settings));
        MORVEK_TRY(playback.configure(app_.settings));
    }
    // Audio silenced for review, or started for other content, starts again.
    if (!n.rewind.reviewing &&
        (!n.audio_marker || n.audio_marker->silenced || n.audio_marker->content != playback.generation))
        n.transport.audio_sync.reset();
    m2::host::Tick tick;
    tick.elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(delta);
    tick.input = input_allowed;
    tick.halted = app_.is_suspended();
    tick.focused = app_.focused;
    // The content is noted before advancing, which can replace it. The press is judged against the
    // screen it was made on.
    const bool at_title = n.content() == m2::Content::Title;
    const m2::host::Ticked ticked = MORVEK_TRY(controller().advance(tick));
    // The pad's left or right at the title leaves for the main game's.
    if (at_title && (ticked.pads & kPadSideways) != 0) {
        // The mask 0x00A0 joins the bits 0x0080 and 0x0020, so either one alone brings us here.
        // leave() ends the session, hence the immediate return after the main game's title opens.
        MORVEK_TRY(leave());
        app_.play.open_title();
        return {};
    }
    // The marker ties the running audio to the content's generation. If it holds 3 and the
    // playback later reports 4, the check before the next advance resets the audio sync.
    if (!n.rewind.reviewing) n.audio_marker = morvek2::native::AudioMarker{playback.generation, false};
    const m2::transport::Ran& ran = ticked.ran;
    const m2::transport::Options& options = ticked.options;
    const settings::Graphics& graphics = ticked.graphics;
    n.menu.tools.sync(playback.content, playback.generation);
    n.menu.tools.advance(app_.controls, float(elapsed_seconds(delta)), input_allowed, app_.settings.navigation);
    if (ran.first) return back();
    if (ran.second) {
        // The second flag opens the settings menu, and the keys are cleared so those held at that
        // moment do not stay down behind it.
        n.menu.settings.open = true;
        app_.controls.clear();
    }
    // Changing content can take long. Restarting the clock keeps that time out of the next frame's
    // delta, which would otherwise push the new content ahead.
    if (ran.changed) app_.last_frame = app_.clock();
    app_.fps_seconds += float(elapsed_seconds(delta));
    // The rate is refreshed once at least half a second has gathered, dividing by the time really
    // passed: 16 frames in 0.53 s show about 30.2, not 32.
    if (app_.fps_seconds >= float(kHostedFpsPeriod)) {
        app_.fps = float(app_.fps_frames) / app_.fps_seconds;
        app_.fps_frames = 0;
        app_.fps_seconds = 0;
    }
    performance::CpuFrame measured;
    // The rewind time must be read before the samples are cleared on the next line.
    measured.rewind = n.frame_samples.rewind;
    n.frame_samples = {};
    // Rewind work falls inside the measured span and is taken out again: 9 ms in total with 2 ms
    // of rewind leaves 7 ms. The floor of zero covers differences between the two measurements.
    measured.simulation_audio = std::max(0.0f, performance::milliseconds(app_.clock() - started) - measured.rewind);
    // Without a view the game has still advanced and played its audio; just the drawing, GUI and
    // requests are skipped.
    if (!app_.view) return {};
    // Bodies.
    const Application::Instant graphics_started = app_.clock();
    app_.view->presentation_settings(app_.settings);
    app_.view->renderer.timing = app_.settings.show_performance;
    HostedModels models(app_, n);
    const bool body_changed = MORVEK_TRY(controller().sync_bodies(models));
    // The renderer and the drawing only when something they show changed.
    if (!n.drawing) {
        // The renderer is configured first because the drawing is created with it. `built` then
        // records the generation and graphics used, which later frames hand to build_drawing.
        app_.view->renderer.configure(graphics);
        n.drawing = MORVEK_TRY(m2::presentation::ContentDrawing::create(playback.content, graphics, app_.view->renderer));
        n.built = m2::host::Built{playback.generation, graphics};
        // Building the first drawing is kept out of the next frame's elapsed time, like a change
        // of content above.
        app_.last_frame = app_.clock();
        n.frame_samples = {};
    } else if (MORVEK_TRY(controller().build_drawing(*n.drawing, n.built, graphics, body_changed,
                                                            app_.view->renderer))) {
        n.frame_samples = {};
    }
    m2::presentation::ContentDrawing& drawing = *n.drawing;
    MORVEK_TRY(controller().update_drawing(drawing, ticked, app_.view->renderer));
    measured.geometry_uploads = performance::milliseconds(app_.clock() - graphics_started);
    // The GUI pass.
    const Application::Instant gui_started = app_.clock();
    // This is the state before the GUI can alter it. requests() compares against it after the
    // pass, so it has to be taken ahead of the overlay.
    const morvek2::native::BeforePass before{app_.settings, n.menu_busy(), n.menu.modal_open(), app_.paused};
    const bool suspended_at_start = options.paused;
    m2::preferences::Action action;
    bool open_studio = false;
    if (app_.view->overlay && app_.view->window()) {
        const bool clean = n.menu.tools.clean();
        // An empty pack is given to the picker while no bodies are loaded. It is static, so a
        // reference to it stays valid beyond this block.
        static const visuals::pack::Pack no_bodies;
        std::optional<visuals::appearance::picker::State> picker;
        if (app_.view->library)
            picker.emplace(std::nullopt, app_.view->picker, app_.view->bodies ? *app_.view->bodies : no_bodies, app_.campaign.game,
                           &*app_.view->library);
        // The services hold a pointer to `picker` and references into the application, so `picker`
        // has to be declared outside the callback and live until the overlay call returns.
        m2::preferences::Services services{nullptr,  app_.view->library ? &*app_.view->library : nullptr,
                                           app_.settings, app_.paused,
                                           app_.controls, app_.presets,
                                           app_.view->renderer.sample_counts,
                                           n.light_count(m2::host::frame_graphics(app_.settings).lighting).value_or(0),
                                           picker ? &*picker : nullptr,
                                           body_label(playback.content)};
        m2::preferences::Host host{playback, app_.settings, app_.controls, output,
                                   app_.view->library ? &*app_.view->library : nullptr, app_.paused};
        m2::host::GuiPass pass{drawing, services, host, app_.performance};
        pass.gpu_timer = static_cast<bool>(app_.view->renderer.timer);
        pass.fps = app_.fps;
        pass.title_studio = true;
        pass.failure_leave = m2::host::kFailureToLauncher;
        // The callback writes `action` and `open_studio` by reference, and the code after this
        // block reads them, so it relies on the callback having run by then.
        app_.view->overlay->custom(app_.view->window()->sdl(), app_.view->renderer, [&](ImGuiContext& gui) {
            const m2::host::Gui shown = controller().gui(gui, pass);
            action = shown.action;
            open_studio = shown.open_studio;
            // The touch layout gets 0 for a busy menu, an inspection or content other than
            // gameplay, then 3 for the free camera, then 2 when paused and 1 in play. A paused
            // game with the free camera gives 3. The menu is read after the GUI ran, so one opened
            // in this pass counts already.
            uint8_t mode = suspended_at_start ? 2 : 1;
            if (n.menu_busy() || n.menu.tools.debug.inspect_actor || n.menu.tools.inspect_light ||
                n.content() != m2::Content::Gameplay)
                mode = 0;
            else if (n.menu.tools.debug.free_camera)
                mode = 3;
            // GetIO works on the current ImGui context, so the overlay's is made current just to
            // read its size, and the earlier one is put back before other code can draw into the
            // wrong context.
            ImGuiContext* previous = ImGui::GetCurrentContext();
            ImGui::SetCurrentContext(&gui);
            const ImVec2 screen = ImGui::GetIO().DisplaySize;
            ImGui::SetCurrentContext(previous);
            app_.touch.layout(touch::Rect{{0, 0}, {screen.x, screen.y}}, app_.settings.touch, mode, clean, false);
            app_.touch.paint(gui, app_.settings.touch);
        });
    }
    if (open_studio) {
        // Opening the studio ends the frame here, with nothing presented and the other requests of
        // this pass not carried out.
        app_.studio.act(app_.studio_session, level_editor::Command{level_editor::Command::Open{}});
        return {};
    }
    measured.overlay = performance::milliseconds(app_.clock() - gui_started);
    // The pass's requests of the drawing, before it is presented.
    if (action.pack) {
        // The picker was built from the previous pack, so the swap waits until its block has
        // ended. Its stored state is cleared along with the pack it belonged to.
        app_.view->bodies = *action.pack;
        app_.view->picker.clear();
    }
    {
        const Application::Instant requests_started = app_.clock();
        m2::preferences::Host host{playback, app_.settings, app_.controls, output,
                                   app_.view->library ? &*app_.view->library : nullptr, app_.paused};
        m2::host::Requests requests{host, &drawing, &app_.view->renderer, app_.view->config.width,
                                    app_.view->config.height, ticked.muted};
        // These requests need the drawing and the renderer, so they run before the frame is
        // presented and their effect shows in it.
        MORVEK_TRY(controller().drawing_requests(action, requests));
        // The time is charged to uploads just for an artwork reload; other requests leave the
        // figure alone.
        if (action.reload_artwork) measured.geometry_uploads += performance::milliseconds(app_.clock() - requests_started);
    }
    if (app_.view->window())
        app_.view->window()->set_title(m2::host::window_title(kHostedName, playback));
    auto presented = MORVEK_TRY(app_.view->present([&](const gpu::TextureView& target, renderer::Renderer& r) -> Status {
        return drawing.draw(target, playback.content, r);
    }));
    // Presenting may yield no frame without being an error. Such a pass is not counted in the
    // frame rate and adds no submit or wait times.
    if (presented) {
        ++app_.fps_frames;
        measured.submit = presented->first;
        measured.present_wait = presented->second;
    }
    // The flag is cleared as it is read, so one key press makes one attempt even if saving fails.
    // The menu receives the result either way.
    if (std::exchange(n.screenshot, false))
        n.menu.screenshot_result(m2::save_screenshot(app_.view->renderer, app_.view->config.width, app_.view->config.height,
                                                     app_.view->config.format, playback.run.sequence, playback.content,
                                                     drawing, app_.view->overlay ? &*app_.view->overlay : nullptr));
    // Recorded after presenting so that the submit and wait times are included; the requests below
    // fall outside the sample.
    app_.performance.record_at(started, measured,
                          performance::gpu_sample(app_.view->renderer.timer ? &*app_.view->renderer.timer : nullptr));
    // The pass's requests.
    return requests(action, before);
}

// Gives the frame to the benchmark in place of the normal redraw. While the run lasts it just
// requests the next frame; when it ends, the player's settings, drawing and timing are brought
// back so that ordinary play can go on.
void morvek2::native::Hosted::benchmark_frame() {
    morvek2::native::Native& n = *session;
    const controls::Polled polled = app_.controls.poll(app_.focused);
    n.menu.controller(polled.menu, app_.settings.circle_confirm);
    // The pad was polled for the menu's sake. Clearing the controls keeps its buttons and held
    // keys from carrying over into the game.
    app_.controls.clear();
    app_.controls.stop_rumble();
    app_.hold_audio();
    m2::benchmark::FrameContext context{*app_.view->window(), *app_.view->surface, app_.view->config, app_.view->renderer, app_.view->adapter};
    Result<m2::benchmark::Frame> ran = n.menu.benchmark.frame(n.playback, app_.settings, context);
    // The next frame is requested from here, so the run continues without waiting for input.
    app_.view->window()->request_redraw();
    std::optional<host::benchmark::Finished> finished;
    if (!ran.ok()) {
        // A run that cannot go on ends with its error as the reason.
        finished = n.menu.benchmark.finish(ran.error());
        n.menu.notice(ran.error());
    } else if (auto* done = std::get_if<host::benchmark::Finished>(&ran.value())) {
        finished = std::move(*done);
    }
    // Until a run has finished the frame ends here. The restoring below happens once, after the
    // benchmark has let go of the frame.
    if (!finished || n.menu.benchmarking()) return;
    if (n.drawing) {
        Result<std::string> restored = m2::benchmark::restore(n.playback, *n.drawing, app_.view->renderer, app_.settings,
                                                              app_.presets, app_.store.path(), *finished);
        n.menu.notice(restored.ok() ? restored.value() : restored.error());
    } else {
        // With no drawing to restore, the recorded generation is dropped. The notice shows the
        // error if there is one, else the reason for cancelling, else the finished text.
        n.built.generation.reset();
        n.menu.notice(finished->error.value_or(finished->cancelled.value_or(std::string(m2::benchmark::kFinished))));
    }
    // The graphics are derived from the settings after the restore, so the record matches what the
    // next redraw will compare with.
    n.built.graphics = m2::host::frame_graphics(app_.settings);
    n.frame_samples = {};
    app_.view->presentation_settings(app_.settings);
    app_.sync_audio_pause();
    // Without this the next redraw would take the time since its last normal frame, the whole run
    // included, as one step.
    app_.last_frame = app_.clock();
    app_.performance.reset();
}

// Carries out what the GUI asked for, after the frame is presented. Campaign requests come first,
// then the reaction to changed menus, pause and settings, then the single actions. An action that
// leaves or goes back returns at once, since the session may be gone.
Status morvek2::native::Hosted::requests(m2::preferences::Action& action,
                                             const morvek2::native::BeforePass& before) {
    morvek2::native::Native& n = *session;
    audio::output::Output* output = app_.audio ? &app_.audio->output : nullptr;
    m2::preferences::Host host{n.playback, app_.settings, app_.controls, output,
                               app_.view && app_.view->library ? &*app_.view->library : nullptr, app_.paused};
    // The host passes on the settings, controls and pause state, so changes made by these requests
    // are seen by the comparisons below.
    controller().campaign_requests(action, host);
    // The after-pass checks: a menu, dialog or pause that changed releases
    // the keys and the pointer; changed settings are kept.
    const bool dialog = n.menu.modal_open();
    // These two settings decide when the game pauses. Switching one inside an open menu alters
    // neither the menu nor the dialog, yet the pause has to be worked out again.
    const auto pause_settings = [](const settings::Settings& s) {
        return std::pair{s.pause_in_menu, s.pause_on_defocus};
    };
    if (n.menu_busy() != before.busy || dialog != before.dialog || app_.paused != before.paused ||
        pause_settings(app_.settings) != pause_settings(before.settings)) {
        // While the menu stays open, its binding editor and sub-window are left alone; they are
        // closed once the menu is gone.
        if (!n.menu.open()) {
            app_.controls.close_editor();
            app_.controls.clear();
            app_.menu.subwindow_open = false;
        }
        // A dialog that opened or closed clears the keys even with the menu still open, which the
        // block above skips.
        if (dialog != before.dialog) app_.controls.clear();
        app_.sync_pause();
    }
    // The whole settings are compared, so the file is written in the frame where something changed
    // and not on every redraw.
    if (!(app_.settings == before.settings)) {
        if (app_.audio) app_.audio->master_volume(app_.settings.volume);
        if (auto written = app_.store.write(app_.settings); !written.ok()) return fail(written.error());
    }
    if (action.toggle_randomizer) MORVEK_TRY(toggle_randomizer());
    // The same step as the keyboard's, refused after an error. If it asks to go back, the
    // remaining actions are dropped.
    if (action.advance && !n.error) {
        const Result<bool> stepped = step();
        if (!stepped.ok()) return fail(stepped.error());
        if (*stepped) return back();
    }
    if (action.rewind) controller().rewind_command(*action.rewind);
    if (action.state) controller().state(*action.state);
    // Failing to save diagnostics becomes a notice in the menu, so the game goes on rather than
    // ending with an error.
    if (action.save_diagnostics)
        if (const Status saved = app_.play.save_diagnostics(); !saved.ok()) n.menu.notice(saved.error());
    // Leaving comes last because it ends the session that the actions above still work on.
    if (action.quick_launcher) return leave();
    return {};
}

}  // namespace morvek_pc::window
