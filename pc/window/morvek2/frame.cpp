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
#include "pc/visuals/appearance/picker.h"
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

constexpr double kHostedFpsPeriod = 0.5;  // seconds between two frame-rate values
// Left or right in the second game's own pad word.
constexpr uint16_t kPadSideways = 0x00A0;

double elapsed_seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The player's body in gameplay, none elsewhere.
std::optional<std::string> body_label(const m2::campaign::Content& content) {
    std::string key = m2::window::character_key(content);
    if (key.empty()) return std::nullopt;
    return key;
}

// The shared command of an on-screen system button.
NativeCommand touch_command(touch::SystemButton button) {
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

Status Application::handle_native_morvek2_event(const platform::WindowEvent& event) {
    morvek2::native::Native& n = *native;
    const auto* key_input = std::get_if<ev::KeyboardInput>(&event.kind);
    // 1.1. A benchmark run takes its events.
    if (view && n.menu.benchmark.event(event)) return {};
    // 1.2. Touches reach the on-screen controls first.
    if (const auto* t = std::get_if<ev::Touch>(&event.kind); t && view) {
        const double scale = view->window() ? view->window()->scale_factor() : 1.0;
        const touch::EventResult result = touch.event(t->id, t->phase, float(t->x / scale), float(t->y / scale));
        controls.touch(touch.sample());
        if (result.tapped) {
            MORVEK_TRY(native_morvek2_touch(touch_command(*result.tapped)));
            if (!native) return {};  // the command left the mode
        }
        if (result.consumed) return {};
    }
    // 1.3. Escape first disarms a waiting practice tool.
    if (key_input && key_input->pressed && key_input->key == Key::Escape && n.menu.tools.armed() && !n.menu_busy()) {
        n.menu.tools.disarm();
        return {};
    }
    bool gui_keyboard = false;
    bool over_gui = false;
    if (view && view->overlay) {
        SDL_Window* window = view->window() ? view->window()->sdl() : nullptr;
        over_gui = view->overlay->pointer_over_ui();
        gui_keyboard = view->overlay->event(window, event).consumed && key_input;
    }
    const bool pointer_game = focused && !n.menu_busy() && !over_gui;
    n.menu.tools.event(event, pointer_game, settings.navigation);
    return std::visit(
        [&]<typename T>(const T& kind) -> Status {
            if constexpr (std::is_same_v<T, ev::Resized>) {
                if (!view) return {};
                return view->resize(kind.width, kind.height);
            } else if constexpr (std::is_same_v<T, ev::Focused>) {
                focused = kind.focused;
                if (!focused) modifiers = 0;
                sync_pause();
                return {};
            } else if constexpr (std::is_same_v<T, ev::CloseRequested>) {
                controls.stop_rumble();
                exit_requested = true;
                return {};
            } else if constexpr (std::is_same_v<T, ev::ModifiersChanged>) {
                modifiers = kind.modifiers;
                return {};
            } else if constexpr (std::is_same_v<T, ev::RedrawRequested>) {
                return native_morvek2_redraw();
            } else if constexpr (std::is_same_v<T, ev::KeyboardInput>) {
                return native_morvek2_key(kind, gui_keyboard);
            } else {
                return {};
            }
        },
        event.kind);
}

Status Application::native_morvek2_key(const platform::event::KeyboardInput& input, bool gui_keyboard) {
    // 3. Only the window's own keys.
    if (!focused || input.synthetic || input.repeat || !input.key) return {};
    morvek2::native::Native& n = *native;
    const Key key = *input.key;
    const m2::Content content = n.content();
    if (input.pressed && key == Key::F10 && (modifiers & platform::kShift) != 0 && content == m2::Content::Title &&
        !n.menu_busy()) {
        studio_action(level_editor::Command{level_editor::Command::Open{}});
        return {};
    }
    if (controls.editor.capture) {
        if (input.pressed) controls.editor_key(key);
        return {};
    }
    // 3.3, 4. Releases always reach the controls.
    if (!input.pressed) {
        controls.key(key, false);
        return {};
    }
    if (!gui_keyboard)
        n.menu.key_pressed(m2::preferences::KeyPress{
            key, (modifiers & platform::kShift) != 0,
            (modifiers & (platform::kControl | platform::kAlt | platform::kLogo)) != 0});
    const bool overlay_focus = n.menu.open() || (n.menu.modal_open() && gui_keyboard);
    if (!overlay_focus && content == m2::Content::Gameplay)
        if (const auto command = controls.key_command(key, true, paused);
            command && std::holds_alternative<controls::Pause>(*command))
            return native_morvek2_touch(NativeCommand::Pause);
    // Like an unbound key: to the controls unless the GUI wants the keys.
    const auto unbound = [&]() -> Status {
        if (!overlay_focus && !gui_keyboard) controls.key(key, true);
        return {};
    };
    if (key == Key::Escape) return native_morvek2_touch(NativeCommand::Back);
    const bool control = (modifiers & platform::kControl) != 0 || controls.held(Key::ControlLeft) ||
                         controls.held(Key::ControlRight);
    morvek2::native::HostedWindow window(*this);
    using m2::host::Command;
    if (const std::optional<Command> command = m2::host::key_command(key, control); command && *command != Command::Enter) {
        switch (*command) {
            case Command::ToggleMenu:
                n.menu.benchmark.shared.open = false;
                return native_morvek2_touch(NativeCommand::ToggleMenu);
            case Command::FreeCamera:
                if (overlay_focus) return {};
                if (const Status s = n.menu.tools.change(settings::menu::Item(settings::menu::Item::Kind::FreeCamera), 1);
                    !s.ok())
                    n.menu.notice(s.error());
                controls.clear();
                return {};
            case Command::Pause:
                return native_morvek2_touch(NativeCommand::Pause);
            case Command::Step: {
                if (!paused || n.error) return unbound();
                const Result<bool> stepped = step_native_morvek2();
                if (!stepped.ok()) return fail(stepped.error());
                if (*stepped) return back_from_native_morvek2();
                return {};
            }
            case Command::Leave:
                return leave_native_morvek2();
            case Command::Randomizer:
                if (const Status toggled = native_toggle_randomizer(); !toggled.ok()) n.menu.notice(toggled.error());
                return {};
            case Command::RetroLook: {
                settings.retro = !settings.retro;
                if (auto written = store.write(settings); !written.ok()) return fail(written.error());
                return unbound();
            }
            case Command::Screenshot:
                n.screenshot = true;
                n.menu.settings.open = false;
                return {};
            case Command::CleanPhoto:
                if (overlay_focus) return {};
                return n.menu.tools.change(settings::menu::Item(settings::menu::Item::Kind::CleanPhotoView), 1);
            case Command::SaveState:
                window.controller().state(true);
                return {};
            case Command::LoadState:
                window.controller().state(false);
                return {};
            case Command::RewindBackward:
                window.controller().rewind_command(m2::rewind::PlayBackward{});
                return {};
            case Command::Enter:
                break;
        }
    }
    // A failed step waits for Enter.
    if (n.error && (key == Key::Enter || key == Key::NumpadEnter) && !n.menu.open()) return leave_native_morvek2_failure();
    if (overlay_focus || n.menu_busy()) return unbound();
    switch (key) {
        case Key::Backspace:
            if (m2::is_film(content) || n.cinematic()) controls.key(key, true);
            return {};
        case Key::Enter:
        case Key::NumpadEnter:
            window.controller().enter();
            return unbound();
        case Key::ArrowLeft:
        case Key::ArrowRight:
            if (content == m2::Content::Title) return back_from_native_morvek2();
            return unbound();
        case Key::ArrowUp:
        case Key::ArrowDown:
            if (content == m2::Content::Title) {
                controls.key(key, true);
                return {};
            }
            return unbound();
        default:
            return unbound();
    }
}

Status Application::native_morvek2_redraw() {
    morvek2::native::Native& n = *native;
    m2::campaign::Playback& playback = n.playback;
    const Instant started = clock();
    audio::output::Output* output = audio ? &audio->output : nullptr;
    // 1. A benchmark run takes the whole frame.
    if (n.menu.benchmarking() && view && view->surface && view->window()) {
        native_morvek2_benchmark_frame();
        return {};
    }
    // 2. The pad.
    morvek2::native::HostedWindow window(*this);
    const controls::Polled polled = controls.poll(focused);
    n.menu.controller(polled.menu, settings.circle_confirm);
    window.controller().pad(polled, focused);
    const Instant now = clock();
    const auto delta = now > last_frame ? now - last_frame : Instant::duration::zero();
    last_frame = now;
    // 4. Unpausing in review plays on from the reviewed position.
    if (!paused && n.rewind.reviewing)
        if (const auto resumed = n.rewind.resume(); !resumed.ok()) return fail(resumed.error());
    if (!report_save)
        window.controller().play_rewind(std::chrono::duration_cast<std::chrono::nanoseconds>(delta), focused);
    sync_audio_pause();
    uint16_t pad = 0;
    const bool input_allowed = focused && !n.menu_busy();
    if (!n.rewind.reviewing) {
        MORVEK_TRY(playback.configure_murreth(assets, settings));
        MORVEK_TRY(playback.configure(settings));
        pad = n.menu.tools.input(playback.content, controls, settings, input_allowed);
    }
    if (n.content() == m2::Content::Title && (pad & kPadSideways) != 0) {
        MORVEK_TRY(leave_native_morvek2());
        open_title();
        return {};
    }
    // Audio silenced for review, or started for other content, starts again.
    if (!n.rewind.reviewing &&
        (!n.audio_marker || n.audio_marker->silenced || n.audio_marker->content != playback.generation))
        n.transport.audio_sync.reset();
    m2::host::Tick tick;
    tick.elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(delta);
    tick.pad = pad;
    tick.halted = is_suspended();
    tick.focused = focused;
    const m2::host::Ticked ticked = MORVEK_TRY(window.controller().advance(tick));
    if (!n.rewind.reviewing) n.audio_marker = morvek2::native::AudioMarker{playback.generation, false};
    const m2::transport::Ran& ran = ticked.ran;
    const m2::transport::Options& options = ticked.options;
    const settings::Graphics& graphics = ticked.graphics;
    const bool cinematic = ticked.film;
    n.menu.tools.sync(playback.content, playback.generation);
    n.menu.tools.advance(controls, float(elapsed_seconds(delta)), input_allowed, settings.navigation);
    if (ran.first) return back_from_native_morvek2();
    if (ran.second) {
        n.menu.settings.open = true;
        controls.clear();
    }
    if (ran.changed) last_frame = clock();
    fps_seconds += float(elapsed_seconds(delta));
    if (fps_seconds >= float(kHostedFpsPeriod)) {
        fps = float(fps_frames) / fps_seconds;
        fps_frames = 0;
        fps_seconds = 0;
    }
    performance::CpuFrame measured;
    measured.rewind = n.frame_samples.rewind;
    n.frame_samples = {};
    measured.simulation_audio = std::max(0.0f, performance::milliseconds(clock() - started) - measured.rewind);
    if (!view) return {};
    // 17. Bodies.
    const Instant graphics_started = clock();
    view->presentation_settings(settings);
    view->renderer.timing = settings.show_performance;
    bool body_changed = std::exchange(n.body_changed, false);
    if (playback.runtime.randomizer) {
        Result<bool> applied = playback.randomizer_models(settings, view->bodies);
        if (applied.ok())
            body_changed = body_changed || applied.value();
        else
            n.menu.notice(applied.error());
    } else {
        using settings::menu::Page;
        const bool body_page = n.menu.open() && (n.menu.settings.page == Page::TeleportActor ||
                                                 n.menu.settings.page == Page::PlayerModel);
        const bool current = playback.content.current_model(playback.run.hero, settings);
        if (!view->library && (body_page || !current)) {
            if (const Status loaded = view->load_model_library(assets, campaign.game, settings); !loaded.ok())
                n.menu.notice(loaded.error());
            else if (current)
                if (auto own = playback.content.embedded_bodies()) view->bodies = std::move(*own);
        }
        if (view->library) {
            const std::shared_ptr<const visuals::pack::Pack>& bodies = view->bodies;
            if (auto* gameplay = std::get_if<m2::campaign::content::Gameplay>(&playback.content.value)) {
                const bool asks = !settings.player_model.empty() || settings.model_moveset ||
                                  !settings.weapon_model.empty() || !settings.voice_model.empty();
                if (asks && !n.donor && !n.donor_error) {
                    if (Result<std::shared_ptr<morvek_core::game::Game>> made = m2::models::donor(assets); made.ok())
                        n.donor = std::move(made.value());
                    else
                        n.menu.notice(*(n.donor_error = made.error()));
                }
                Result<bool> synced = m2::models::Override::sync_optional(gameplay->session, n.donor.get(),
                                                                          *view->library, bodies, settings);
                if (!synced.ok())
                    n.menu.notice(synced.error());
                else if (synced.value())
                    body_changed = true;
                if (body_changed) MORVEK_TRY(gameplay->session.reset_interpolation());
            } else if (auto* story = std::get_if<m2::campaign::content::Story>(&playback.content.value)) {
                Result<bool> synced = m2::models::story::Override::sync(story->host, playback.run.hero,
                                                                        *view->library, bodies, settings);
                if (synced.ok())
                    body_changed = body_changed || synced.value();
                else
                    n.menu.notice(synced.error());
            }
        }
    }
    // 18. The renderer and the drawing only when something they show changed.
    if (!n.drawing) {
        view->renderer.configure(graphics);
        n.drawing = MORVEK_TRY(m2::presentation::ContentDrawing::create(playback.content, graphics, view->renderer));
        n.built = m2::host::Built{playback.generation, graphics};
        last_frame = clock();
        n.frame_samples = {};
    } else if (MORVEK_TRY(window.controller().build_drawing(*n.drawing, n.built, graphics, body_changed,
                                                            view->renderer))) {
        n.frame_samples = {};
    }
    m2::presentation::ContentDrawing& drawing = *n.drawing;
    MORVEK_TRY(window.controller().update_drawing(drawing, ticked, view->renderer));
    measured.geometry_uploads = performance::milliseconds(clock() - graphics_started);
    // 20. The GUI pass.
    const Instant gui_started = clock();
    const morvek2::native::BeforePass before{settings, n.menu_busy(), n.menu.modal_open(), paused};
    const bool suspended_at_start = options.paused;
    m2::preferences::Action action;
    bool open_studio = false;
    if (view->overlay && view->window()) {
        const bool clean = n.menu.tools.clean();
        static const visuals::pack::Pack no_bodies;
        std::optional<visuals::appearance::picker::State> picker;
        if (view->library)
            picker.emplace(std::nullopt, view->picker, view->bodies ? *view->bodies : no_bodies, campaign.game,
                           &*view->library);
        m2::preferences::Services services{nullptr,  view->library ? &*view->library : nullptr,
                                           settings, paused,
                                           controls, presets,
                                           view->renderer.sample_counts,
                                           n.light_count(settings.graphics.lighting).value_or(0),
                                           picker ? &*picker : nullptr,
                                           body_label(playback.content)};
        m2::preferences::Host host{playback, settings, controls, output,
                                   view->library ? &*view->library : nullptr, paused};
        m2::host::GuiPass pass{drawing, services, host, performance};
        pass.gpu_timer = static_cast<bool>(view->renderer.timer);
        pass.fps = fps;
        pass.title_studio = true;
        view->overlay->custom(view->window()->sdl(), view->renderer, [&](ImGuiContext& gui) {
            const m2::host::Gui shown = window.controller().gui(gui, pass);
            action = shown.action;
            open_studio = shown.open_studio;
            uint8_t mode = suspended_at_start ? 2 : 1;
            if (n.menu_busy() || n.menu.tools.debug.inspect_actor || n.menu.tools.inspect_light ||
                n.content() != m2::Content::Gameplay)
                mode = 0;
            else if (n.menu.tools.debug.free_camera)
                mode = 3;
            ImGuiContext* previous = ImGui::GetCurrentContext();
            ImGui::SetCurrentContext(&gui);
            const ImVec2 screen = ImGui::GetIO().DisplaySize;
            ImGui::SetCurrentContext(previous);
            touch.layout(touch::Rect{{0, 0}, {screen.x, screen.y}}, settings.touch, mode, clean, false);
            touch.paint(gui, settings.touch);
        });
    }
    if (open_studio) {
        studio_action(level_editor::Command{level_editor::Command::Open{}});
        return {};
    }
    measured.overlay = performance::milliseconds(clock() - gui_started);
    if (action.reload_artwork) {
        const Instant reload_started = clock();
        const Status rebuilt =
            drawing.replace(playback.content, morvek_assets::texture::Vram{}, graphics, view->renderer, true);
        n.menu.notice(rebuilt.ok() ? std::string("Artwork reloaded") : rebuilt.error());
        measured.geometry_uploads += performance::milliseconds(clock() - reload_started);
    }
    const bool mute = n.rewind.reviewing || options.percentage == 0 ||
                      (cinematic && (options.fast_forward || settings.cutscene_speed != 1));
    MORVEK_TRY(drawing.presentation_audio(playback.content, graphics, mute, output));
    if (view->window())
        view->window()->set_title(morvek_assets::format("Morvek 2 Japan \u00b7 sequence {} \u00b7 tick {}",
                                                        playback.run.sequence, playback.content.tick()));
    auto presented = MORVEK_TRY(view->present([&](const gpu::TextureView& target, renderer::Renderer& r) -> Status {
        return drawing.draw(target, playback.content, r);
    }));
    if (presented) {
        ++fps_frames;
        measured.submit = presented->first;
        measured.present_wait = presented->second;
    }
    if (std::exchange(n.screenshot, false))
        n.menu.screenshot_result(m2::save_screenshot(view->renderer, view->config.width, view->config.height,
                                                     view->config.format, playback.run.sequence, playback.content,
                                                     drawing, view->overlay ? &*view->overlay : nullptr));
    performance.record_at(started, measured,
                          performance::gpu_sample(view->renderer.timer ? &*view->renderer.timer : nullptr));
    // 24. The pass's requests.
    return native_morvek2_requests(action, before);
}

void Application::native_morvek2_benchmark_frame() {
    morvek2::native::Native& n = *native;
    const controls::Polled polled = controls.poll(focused);
    n.menu.controller(polled.menu, settings.circle_confirm);
    controls.clear();
    controls.stop_rumble();
    hold_audio();
    m2::benchmark::FrameContext context{*view->window(), *view->surface, view->config, view->renderer, view->adapter};
    Result<m2::benchmark::Frame> ran = n.menu.benchmark.frame(n.playback, settings, context);
    view->window()->request_redraw();
    std::optional<host::benchmark::Finished> finished;
    if (!ran.ok()) {
        // A run that cannot go on ends with its error as the reason.
        finished = n.menu.benchmark.finish(ran.error());
        n.menu.notice(ran.error());
    } else if (auto* done = std::get_if<host::benchmark::Finished>(&ran.value())) {
        finished = std::move(*done);
    }
    if (!finished || n.menu.benchmarking()) return;
    if (n.drawing) {
        Result<std::string> restored = m2::benchmark::restore(n.playback, *n.drawing, view->renderer, settings,
                                                              presets, store.path(), *finished);
        n.menu.notice(restored.ok() ? restored.value() : restored.error());
    } else {
        n.built.generation.reset();
        n.menu.notice(finished->error.value_or(finished->cancelled.value_or(std::string(m2::benchmark::kFinished))));
    }
    n.built.graphics = m2::host::frame_graphics(settings);
    n.frame_samples = {};
    view->presentation_settings(settings);
    sync_audio_pause();
    last_frame = clock();
    performance.reset();
}

Status Application::native_morvek2_requests(m2::preferences::Action& action,
                                             const morvek2::native::BeforePass& before) {
    morvek2::native::Native& n = *native;
    audio::output::Output* output = audio ? &audio->output : nullptr;
    m2::preferences::Host host{n.playback, settings, controls, output,
                               view && view->library ? &*view->library : nullptr, paused};
    // The pass's own requests, before the after-pass checks.
    if (action.pack && view) {
        view->bodies = *action.pack;
        view->picker.clear();
    }
    if (view && n.drawing) {
        if (action.spawn) n.menu.apply_spawn(host, *action.spawn, view->library ? &*view->library : nullptr);
        if (action.clear_blood) n.drawing->clear_blood();
        if (action.weather) n.drawing->seek_weather(*action.weather, settings.graphics);
        if (action.clear_weather) n.drawing->clear_weather(true);
        if (action.clear_footprints) n.drawing->clear_weather(false);
        n.menu.apply_tools(host, view->config.width, view->config.height);
    }
    n.menu.preview_audio(host, output);
    if (action.mission_selection) {
        n.playback.action = m2::campaign::action::ToMissionSelection{};
        n.menu.settings.open = false;
        paused = false;
    }
    // The after-pass checks: a menu, dialog or pause that changed releases
    // the keys and the pointer; changed settings are kept.
    const bool dialog = n.menu.modal_open();
    const auto pause_settings = [](const settings::Settings& s) {
        return std::pair{s.pause_in_menu, s.pause_on_defocus};
    };
    if (n.menu_busy() != before.busy || dialog != before.dialog || paused != before.paused ||
        pause_settings(settings) != pause_settings(before.settings)) {
        if (!n.menu.open()) {
            controls.close_editor();
            controls.clear();
            menu.subwindow_open = false;
        }
        if (dialog != before.dialog) controls.clear();
        sync_pause();
    }
    if (!(settings == before.settings)) {
        if (audio) audio->master_volume(settings.volume);
        if (auto written = store.write(settings); !written.ok()) return fail(written.error());
    }
    // The requests in their table's order.
    if (action.toggle_randomizer)
        if (const Status toggled = native_toggle_randomizer(); !toggled.ok()) n.menu.notice(toggled.error());
    if (action.campaign) {
        if (const Status selected = n.menu.select_campaign(host, *action.campaign); selected.ok()) {
            n.error.reset();
            n.rewind.clear();
            m2::transport::Campaign steppable{n.playback, n.built.graphics};
            n.transport.restored(steppable, output);
            n.audio_marker = morvek2::native::AudioMarker{n.playback.generation, false};
            controls.clear();
            paused = false;
        } else {
            n.menu.notice(selected.error());
        }
        sync_pause();
    }
    if (action.randomizer) {
        if (const Status acted = n.menu.randomizer_action(host, *action.randomizer); acted.ok()) {
            n.error.reset();
            n.rewind.clear();
            paused = false;
        } else {
            n.menu.notice(acted.error());
        }
        sync_pause();
    }
    if (action.advance && !n.error) {
        const Result<bool> stepped = step_native_morvek2();
        if (!stepped.ok()) return fail(stepped.error());
        if (*stepped) return back_from_native_morvek2();
    }
    if (action.rewind) morvek2::native::HostedWindow(*this).controller().rewind_command(*action.rewind);
    if (action.state) morvek2::native::HostedWindow(*this).controller().state(*action.state);
    if (action.save_diagnostics)
        if (std::optional<std::string> message = save_diagnostics()) n.menu.notice(*message);
    if (action.export_unarmed) {
        n.menu.export_unarmed(host, startup::native_dialogs());
        n.frame_samples = {};
        last_frame = clock();
    }
    if (action.quick_launcher) return leave_native_morvek2();
    return {};
}

}  // namespace morvek_pc::window
