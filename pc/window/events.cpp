// The window events: the routing order, the window and pointer kinds, the
// keyboard rules, one redraw frame, raw mouse look and the wait handler.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "assets/format.h"
#include "pc/modal/quit.h"
#include "pc/startup/select.h"
#include "pc/window/application.h"

namespace morvek_pc::window {

namespace ev = platform::event;
using controls::bindings::Key;
using morvek_assets::format;
using startup::print_line;

namespace {

constexpr double kFpsPeriod = 0.5;  // seconds between two frame-rate values

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

touch::Phase phase_of(const ev::Touch& t) { return t.phase; }

}  // namespace

bool Application::capturing() const { return menu.open && controls.editor.capture.has_value(); }

// --- Routing -------------------------------------------------------------------------

void Application::window_event(platform::ActiveEventLoop& loop, platform::WindowId id,
                               const platform::WindowEvent& event) {
    // Each frame is laid out for the window's real size: a resize the
    // window system never announced goes first, to either game.
    if (std::holds_alternative<ev::RedrawRequested>(event.kind) && view && view->window())
        if (const std::optional<ev::Resized> missed = view->window()->missed_resize(view->size))
            window_event(loop, id, platform::WindowEvent{*missed});
    // The hosted second-game session takes every event.
    if (native) {
        const Status handled = hosted.event(event);
        if (exit_requested) loop.exit();
        if (handled.ok()) return;
        controls.stop_rumble();
        if (!native) {
            pause_error(handled.error());
            return;
        }
        hosted.failed(handled.error());
        return;
    }
    // An offline export only listens for cancellation.
    if (showcase.player && showcase.player->exports()) {
        const auto* key = std::get_if<ev::KeyboardInput>(&event.kind);
        const bool escape = key && key->key == Key::Escape;
        if (std::holds_alternative<ev::CloseRequested>(event.kind) || escape)
            end_loop(loop, "Video export cancelled");
        return;
    }
    // Whatever reaches the GUI or the shell's handlers may change the game
    // outside its update: the next rewind frame is whole. Pointer motion
    // over the game alone only turns the camera.
    const bool over_game = std::holds_alternative<ev::CursorMoved>(event.kind) && !menu.open &&
                           !(view && (view->pointer_over_ui() || view->editing()));
    if (!over_game && !std::holds_alternative<ev::RedrawRequested>(event.kind) &&
        !std::holds_alternative<ev::Resized>(event.kind)) {
        rewind.touch();
        outside_input = true;
    }
    // The bindings editor captures every key but F1.
    if (const auto* key = std::get_if<ev::KeyboardInput>(&event.kind); key && capturing() && key->key != Key::F1) {
        if (focused && key->pressed && !key->repeat && !key->synthetic && key->key) controls.editor_key(*key->key);
        return;
    }
    // Touches reach the on-screen controls first.
    if (const auto* t = std::get_if<ev::Touch>(&event.kind); t && view && !studio.editor.active) {
        const double scale = view->window() ? view->window()->scale_factor() : 1.0;
        const touch::EventResult result =
            touch.event(t->id, phase_of(*t), float(t->x / scale), float(t->y / scale));
        controls.touch(touch.sample());
        if (result.tapped) touch_action(*result.tapped);
        if (result.consumed) return;
    }
    // The GUI sees it.
    if (view) view->event(event);
    // Its own handler.
    if (const auto* key = std::get_if<ev::KeyboardInput>(&event.kind)) {
        keyboard(*key);
    } else if (std::holds_alternative<ev::RedrawRequested>(event.kind)) {
        redraw(loop);
    } else {
        window_kind(loop, event);
    }
}

void Application::touch_action(touch::SystemButton button) {
    using touch::SystemButton;
    const bool benchmark = benchmarks.running();
    auto cancel = [this] {
        benchmarks.cancel(benchmarks_session, "Cancelled by user");
    };
    auto menu_action = [this] {
        launcher.menu.connecting = false;
        controls.editor.capture.reset();
        controls.clear();
        toggle_menu();
    };
    switch (button) {
        case SystemButton::Settings:
            if (benchmark)
                cancel();
            else
                menu_action();
            return;
        case SystemButton::Pause:
            if (benchmark) return;
            if (studio.editor.active || launcher.menu.connecting || tiles.editor.open || randomizer.editor.open || (frontend && play.frontend_screen()))
                return;
            if (showcase.player || (play.simulating() && !halted)) set_paused(!paused);
            return;
        case SystemButton::Back:
            if (benchmark) {
                cancel();
            } else if (menu.open) {
                menu_action();
            } else if (tiles.editor.open) {
                tiles.act(tiles_session, trial::Action::Title);
            } else if (launcher.menu.connecting) {
                launcher.act(launcher_session, morvek_pc::morvek2::menu::Action{morvek_pc::morvek2::menu::Action::Close{}});
            } else if (randomizer.editor.open) {
                randomizer.toggle(randomizer_session);
            } else if (showcase.player) {
                exit_requested = true;
            } else if (debug.click_teleport || debug.click_kill) {
                debug.click_teleport = false;
                debug.click_kill = false;
                update_view();
            } else if (debug.free_camera || debug.camera_actor) {
                debug.free_camera.reset();
                debug.camera_actor.reset();
                debug.orbit_camera.reset();
                debug.looking = false;
                sync_pause();
            } else {
                command(campaign::Command::Back);
            }
            return;
        case SystemButton::Center:
            if (benchmark) return;
            if (debug.free_camera) {
                debug.selected_actor = campaign.game.player;
                debug.focus(campaign.game, false);
            } else if (const auto* actor = debug.followed_actor(campaign.game)
                                              ? debug.followed_actor(campaign.game)
                                              : campaign.game.roster.get(campaign.game.player)) {
                orbit.yaw = float(actor->rotation[1]) * 2 * std::numbers::pi_v<float> / 4096 + std::numbers::pi_v<float>;
                orbit.pitch = -0.22f;
            }
            return;
        case SystemButton::Quick:
            if (benchmark || play.in_play()) return;
            campaign.use_launcher = true;
            campaign.screen = campaign::screen::Launcher{};
            if (frontend) {
                frontend->leave();
                frontend->events.push_back(frontend::Event{frontend::Event::QuickLauncher{}});
            }
            sync_pause();
            update_view();
            return;
    }
}

// --- Window and pointer kinds ---------------------------------------------------------

bool Application::may_quit() {
    const std::array<modal::UnsavedWork*, 2> editors{&studio.editor, &tiles.editor};
    for (modal::UnsavedWork* work : editors)
        if (!work->may_quit()) return false;
    return true;
}

void Application::window_kind(platform::ActiveEventLoop& loop, const platform::WindowEvent& event) {
    if (const auto* r = std::get_if<ev::Resized>(&event.kind)) {
        // A benchmark run cancels on a resize once its scene has drawn two
        // frames; the first frame's resize is the run's own.
        if (view) {
            const bool moved = view->size != std::array<uint32_t, 2>{r->width, r->height};
            if (const Status s = view->resize(r->width, r->height); !s.ok()) end_loop(loop, s.error());
            if (moved && benchmarks.running() && benchmarks.state.run->frames >= 2)
                benchmarks.cancel(benchmarks_session, "Cancelled: window size changed");
        }
    } else if (std::holds_alternative<ev::CloseRequested>(event.kind)) {
        // Work typed into an editor is not lost without a question.
        if (may_quit()) loop.exit();
    } else if (const auto* f = std::get_if<ev::Focused>(&event.kind)) {
        if (!f->focused) {
            if (benchmarks.running() && !benchmarks.state.run->options.offscreen) {
                benchmarks.cancel(benchmarks_session, "Cancelled: window lost focus");
            }
            controls.editor.capture.reset();
            modifiers = 0;
            lone_modifier.reset();
            recording.flush();
            release_pointer();
        }
        const controls::Polled polled = controls.poll(false);
        focused = f->focused;
        if (polled.disconnected && play.in_play()) set_paused(true);
        sync_pause();
    } else if (const auto* m = std::get_if<ev::ModifiersChanged>(&event.kind)) {
        modifiers = m->modifiers;
    } else if (const auto* c = std::get_if<ev::CursorMoved>(&event.kind)) {
        cursor = {c->x, c->y};
    } else if (const auto* b = std::get_if<ev::MouseInput>(&event.kind)) {
        mouse_input(*b);
    } else if (const auto* t = std::get_if<ev::Touch>(&event.kind)) {
        cursor = {t->x, t->y};
        const bool over_gui = view && view->pointer_over_ui();
        if (t->phase == touch::Phase::Ended && !menu.open && !tiles.editor.open && !studio.editor.active && !randomizer.editor.open &&
            !showcase.player && focused && (debug.free_camera || debug.click_teleport || debug.click_kill) && !over_gui)
            play.pick_debug_target();
    }
    // The wheel is the GUI's alone.
}

void Application::mouse_input(const ev::MouseInput& input) {
    using platform::MouseButton;
    if (input.button == MouseButton::Right && !input.pressed) {
        release_pointer();
        return;
    }
    if (menu.open || tiles.editor.open || studio.editor.active || randomizer.editor.open || (view && view->pointer_over_ui()) || showcase.player)
        return;
    const bool click_mode = debug.click_teleport || debug.click_kill;
    if (!(debug.free_camera || click_mode || play.orbit_enabled()) || !focused) return;
    if (!input.pressed) return;
    if (input.button == MouseButton::Left && (debug.free_camera || click_mode)) {
        play.pick_debug_target();
    } else if (input.button == MouseButton::Middle && !is_suspended() && play.orbit_available()) {
        play.recenter_orbit();
    } else if (input.button == MouseButton::Right &&
               (debug.free_camera || (play.orbit_enabled() && !is_suspended() && play.orbit_available() && view))) {
        platform::Window* window = view ? view->window() : nullptr;
        const bool grabbed = window && (window->set_cursor_grab(platform::Grab::Locked).ok() ||
                                        window->set_cursor_grab(platform::Grab::Confined).ok());
        if (grabbed) {
            if (debug.free_camera)
                debug.looking = true;
            else
                orbit.mouse_look = true;
            window->set_cursor_visible(false);
        } else {
            debug.looking = false;
            orbit.mouse_look = false;
        }
    }
}

// --- Keyboard -------------------------------------------------------------------------

void Application::keyboard(const ev::KeyboardInput& input) {
    if (!focused || input.synthetic || input.repeat || !input.key) return;
    // Browser Back counts as Escape.
    const Key key = *input.key == Key::BrowserBack ? Key::Escape : *input.key;
    const bool pressed = input.pressed;
    const bool shift = modifiers & platform::kShift;
    const bool control = modifiers & platform::kControl;
    const bool gui_keyboard = view && view->editing();
    // Shift, Control and Alt begin chords (Shift+F10, Ctrl+F12): in menus
    // their pad buttons count only when released with no other key pressed
    // while they were held.
    const bool chord_key = controls::bindings::chord_modifier(key);
    bool released_alone = false;
    if (pressed) {
        lone_modifier = chord_key && !lone_modifier ? std::optional<Key>(key) : std::nullopt;
    } else if (lone_modifier == key) {
        released_alone = true;
        lone_modifier.reset();
    }

    // A file job beside the window takes Escape as its cancel.
    if (file_jobs.busy() && pressed && key == Key::Escape) {
        file_jobs.cancel();
        return;
    }
    // A text field with the keyboard focus takes Escape as its own: the GUI
    // leaves the field with what was typed, and the window around it stays
    // until the next Escape. A benchmark's cancel goes first.
    if (key == Key::Escape && gui_keyboard && active() != host::mode::Kind::Benchmark) return;
    // The mode holding the keys: a benchmark takes only Escape (cancel), the
    // tile-mission editor only Escape (back to the title).
    switch (active()) {
        case host::mode::Kind::Benchmark:
            if (pressed && key == Key::Escape)
                benchmarks.cancel(benchmarks_session, "Cancelled by user");
            return;
        case host::mode::Kind::TileMissions:
            if (pressed && key == Key::Escape) tiles.act(tiles_session, trial::Action::Title);
            return;
        default: break;
    }
    // 3, 4. The studio workspace.
    if (studio.editor.active && showcase.player && key != Key::F9 && showcase.key(showcase_session, key, pressed)) return;
    if (studio.editor.active) {
        if (pressed && key == Key::F9) screenshot_requested = true;
        return;
    }
    // The second-game launcher.
    if (launcher.menu.connecting) {
        if (!pressed) return;
        if (key == Key::Escape ||
            ((key == Key::ArrowLeft || key == Key::ArrowRight) && launcher.menu.importing_title && !gui_keyboard))
            launcher.act(launcher_session, morvek_pc::morvek2::menu::Action{morvek_pc::morvek2::menu::Action::Close{}});
        return;
    }
    // F10 outside play opens an editor.
    if (pressed && key == Key::F10 && !play.in_play()) {
        if (shift) {
            // The press that opens the studio is not its Shift+F10 too.
            if (view) view->hand_over_keys();
            studio.act(studio_session, level_editor::Command{level_editor::Command::Open{}});
        }
        else
            tiles.open(tiles_session);
        return;
    }
    // 7, 8. The randomizer menu.
    if (pressed && key == Key::F7) {
        randomizer.toggle(randomizer_session);
        return;
    }
    if (randomizer.editor.open) {
        if (pressed && (key == Key::F1 || key == Key::Escape)) randomizer.toggle(randomizer_session);
        return;
    }
    // F1: the settings window.
    if (pressed && key == Key::F1) {
        controls.editor.capture.reset();
        controls.clear();
        toggle_menu();
        return;
    }
    // Unreachable: the bindings editor captured the key already.
    if (capturing()) {
        if (pressed) controls.editor_key(key);
        return;
    }
    // F3 while rewind plays.
    if (pressed && key == Key::F3 && (rewind.playback.playing || rewind.playback.preview)) {
        menu.open = false;
        set_paused(false);
        return;
    }
    // Save states and rewind.
    if (pressed && (key == Key::F11 || key == Key::F12)) {
        if (studio.open()) {
            studio.editor.status = "Save the Studio project to keep this mission; playtests restart from that project";
        } else {
            std::optional<std::string> told = host::mode::notice_text(
                control && key == Key::F12 ? rewind.toggle(rewind_session) : play.state_action(key == Key::F12));
            if (told) notice(std::move(*told));
        }
        update_view();
        return;
    }
    // F8: the retro comparison.
    if (pressed && key == Key::F8 && !studio.open()) {
        const settings::Settings previous = settings;
        settings.retro = !settings.retro;
        apply_settings(previous);
        update_view();
        return;
    }
    // F9: a screenshot after the frame.
    if (pressed && key == Key::F9) {
        screenshot_requested = true;
        return;
    }
    // F6: the quick launcher.
    if (pressed && key == Key::F6 && !campaign.randomized && !showcase.player && frontend && !play.in_play()) {
        frontend->quick_launcher();
        play.frontend_events();
        return;
    }
    // The showcase.
    if (showcase.key(showcase_session, key, pressed)) return;
    // The settings window.
    if (menu.open) {
        if (!pressed || menu.editing || menu.subwindow_open || menu.picker_open || menu.campaign_saves.visible ||
            gui_keyboard)
            return;
        if (key == Key::Tab) {
            menu.step_page(shift ? -1 : 1);
        } else if (key == Key::PageDown) {
            menu.step_page(1);
        } else if (key == Key::PageUp) {
            menu.step_page(-1);
        } else if (key == Key::KeyR) {
            reset_selected_setting();
        } else {
            settings_action(controls::keyboard_command(key));
        }
        update_view();
        return;
    }
    // Play keys.
    if (pressed && (key == Key::F2 || key == Key::F3 || key == Key::F4 || key == Key::F10)) {
        using Kind = settings::menu::Item::Kind;
        const Kind kind = key == Key::F2   ? Kind::FreeCamera
                          : key == Key::F3 ? Kind::PauseSimulation
                          : key == Key::F4 ? Kind::AdvanceOneTick
                                           : Kind::CleanPhotoView;
        if (auto notice = host::mode::notice_text(apply_item(kind, 1))) menu.notice = std::move(*notice);
        release_pointer();
        sync_pause();
        update_view();
        return;
    }
    if (pressed && key == Key::Escape && (debug.click_teleport || debug.click_kill)) {
        debug.click_teleport = false;
        debug.click_kill = false;
        release_pointer();
        update_view();
        return;
    }
    if (pressed && key == Key::Escape && (debug.free_camera || debug.camera_actor)) {
        if (debug.looking || debug.teleport_armed || debug.place_actor) {
            release_pointer();
            debug.teleport_armed = false;
            debug.place_actor = false;
        } else {
            debug.toggle_camera(campaign.game);
            controls.clear();
        }
        update_view();
        return;
    }
    // Escape and F5 are never bound, yet they are commands: a new press
    // counts, bound or not.
    const controls::KeyPress press = controls.key(key, pressed);
    const bool menus = !play.in_play() || paused;
    if (released_alone && menus && !debug.free_camera) {
        if (auto input = controls.key_command(key, play.in_play(), paused)) command(*input);
        return;
    }
    if (!press.newly) return;
    if (debug.free_camera) {
        if (key == Key::Escape) command(campaign::Command::Back);
        if (key == Key::F5) command(campaign::Command::Retry);
        return;
    }
    // In gameplay it stays the pad button it is bound to.
    if (chord_key && menus) return;
    if (auto input = controls.key_command(key, play.in_play(), paused)) command(*input);
}

// --- The frame --------------------------------------------------------------------------

void Application::redraw(platform::ActiveEventLoop& loop) {
    // An answered question lets the window go once no other editor asks.
    if ((studio.editor.quit_anyway || tiles.editor.quit_anyway) && may_quit()) {
        loop.exit();
        return;
    }
    const Instant started = clock();
    // The diagnostic report.
    play.poll_diagnostics();
    // A benchmark queued at start-up.
    // The sub-command's request ends the program when it cannot start; the
    // window's leaves a notice.
    if (std::optional<benchmark::Options> asked = benchmarks.take_request()) {
        const bool from_command_line = asked->close_when_done;
        if (const Status s = benchmarks.start(benchmarks_session, std::move(*asked)); !s.ok()) {
            if (from_command_line) {
                end_loop(loop, s.error());
                return;
            }
            menu.notice = s.error();
        }
    }
    // The gamepads and their commands.
    const controls::Polled polled = controls.poll(!benchmarks.running() && focused);
    if (polled.disconnected && play.in_play()) {
        print_line(stderr, "Active controller disconnected; gameplay paused.");
        set_paused(true);
    } else if (focused) {
        const auto pad = controls::gamepad_command(polled.menu, play.in_play(), paused, settings.circle_confirm);
        // A pad command acts outside the game's update.
        if (pad) rewind.touch();
        using controls::bindings::pad_bit;
        using controls::bindings::Target;
        constexpr uint16_t kL1 = pad_bit(Target::L1);
        constexpr uint16_t kR1 = pad_bit(Target::R1);
        if (tiles.editor.open) {
            if (polled.menu & (kL1 | kR1)) tiles.editor.next_tab(polled.menu & kL1 ? -1 : 1);
            if (pad && std::holds_alternative<campaign::Command>(*pad))
                if (const auto asked = tiles.editor.controller(std::get<campaign::Command>(*pad), assets))
                    tiles.act(tiles_session, *asked);
        } else if (menu.open && !controls.editor.capture) {
            if (polled.menu & (kL1 | kR1)) {
                menu.step_page(polled.menu & kL1 ? -1 : 1);
                controls.clear();
                update_view();
            }
            if (pad) settings_action(pad);
        } else if (debug.free_camera) {
            if (polled.menu & controls::bindings::pad_bit(controls::bindings::Target::Start))
                command(controls::Pause{});
        } else if (pad) {
            command(*pad);
        }
    }
    // The frame time.
    const double delta = frame_seconds(clock());
    // 5, 6. The studio preview and navigation.
    // Only a focused window's preview runs on its own; a showcase clip
    // advances it by its frames, whatever the focus.
    if (!showcase.player && focused) studio.advance_preview(studio_session, delta);
    play.advance_navigation(delta);
    // The free camera.
    if (focused && !showcase.player && !studio.editor.active && !menu.open && !randomizer.editor.open && debug.free_camera)
        debug.free_camera->advance(controls, float(delta), float(debug.flight_speed) * 1000.0f);
    // The frame-rate counter.
    const bool fps_changed = count_frame_rate(delta);
    // The simulation timer.
    const bool show_performance = benchmarks.running() || settings.show_performance;
    rewind.playback.update_nanoseconds = 0;
    rewind.playback.busy_nanoseconds = 0;
    // Suspension and the audio.
    const bool suspended = is_suspended();
    sync_audio_pause();
    if (audio) audio->poll();
    const uint64_t tick = campaign.game.tick;
    // Exactly one of benchmark, showcase, front end or game.
    if (benchmarks.running()) {
        if (const Status s = benchmarks.frame(benchmarks_session); !s.ok()) benchmarks_session.failed(s.error());
    } else if (showcase.player) {
        showcase.advance(showcase_session, delta);
    } else if (!tiles.editor.open && frontend && play.frontend_screen() && !rewind.playback.playing) {
        // A rewind started on a mission's results plays back into the
        // mission below: the front end would keep it on its page.
        frontend->narration_ready(audio ? &*audio : nullptr);
        if (const Status s = frontend->advance(delta, suspended, campaign, assets); !s.ok()) pause_error(s.error());
        play.frontend_events();
    } else {
        advance_simulation(delta);
        play.start_ending();
    }
    // The debug tools.
    (void)debug.update(campaign.game);
    // The timings: the rewind recorder's share comes out of the time up
    // to the view update.
    const Instant view_started = clock();
    performance::CpuFrame measured;
    measured.rewind = float(double(rewind.playback.busy_nanoseconds) / 1e6);
    measured.simulation_audio = std::max(0.0f, performance::milliseconds(view_started - started) - measured.rewind);
    // The view refresh, only when something it shows can have changed.
    const bool orbiting = play.orbit_enabled();
    if (showcase.player || campaign.game.tick != tick || rewind.playback.playing || (fps_changed && settings.show_fps) ||
        debug.free_camera || (orbiting && !suspended) ||
        (!orbiting && !suspended && settings.graphics.animated_presentation() && play.simulating()))
        update_view();
    // The GUI round trip.
    const Instant gui_started = clock();
    measured.geometry_uploads = performance::milliseconds(gui_started - view_started);
    update_overlay();
    // What the GUI carried out of this frame's input came after its
    // updates; the menu and the GUI's editors act on the game whenever open.
    if (std::exchange(outside_input, false) || menu.open || (view && (view->pointer_over_ui() || view->editing())))
        rewind.touch();
    if (native) return;
    // Front-end events and the exit checks.
    play.frontend_events();
    if (exit_requested || (showcase.player && showcase.player->exit && showcase.player->halted)) loop.exit();
    measured.overlay = performance::milliseconds(clock() - gui_started);
    // A requested screenshot.
    if (screenshot_requested) save_screenshot();
    if (!view) return;
    (void)show_performance;
    // An offscreen benchmark draws into its run's target and waits for
    // the frame; everything else presents.
    Result<std::optional<view::Times>> drawn = std::optional<view::Times>{};
    // A frame that makes the view's programs (the scene's first, or a
    // settings rebuild between frames) takes that time out of the game's.
    const bool preparing = !view->ready();
    const Instant draw_started = clock();
    if (benchmarks.running() && benchmarks.state.run->target) {
        auto times = view->benchmark_draw(*benchmarks.state.run->target, campaign.game, campaign.screen, debug);
        if (times.ok())
            drawn = std::optional<view::Times>(*times);
        else
            drawn = std::move(times).take_error();
    } else {
        drawn = view->draw(campaign.game, campaign.screen, debug);
    }
    if (!drawn.ok()) {
        end_loop(loop, drawn.error());
        return;
    }
    if (*drawn) {
        ++fps_frames;
        measured.submit = (*drawn)->first;
        measured.present_wait = (*drawn)->second;
    }
    // The performance sample; a benchmark records every drawn frame.
    const renderer::timing::Timer* timer = view->renderer.timer ? &*view->renderer.timer : nullptr;
    performance.record_at(started, measured, performance::gpu_sample(timer));
    if (*drawn && benchmarks.running() && performance.cpu.size() != 0)
        benchmarks.state.run->record(performance.cpu[performance.cpu.size() - 1], timer);
    // Between frames, one piece of the programs the first screens did
    // not wait for.
    view->prepare_later();
    if (preparing) last_frame += clock() - draw_started;
}

// --- Raw motion and the wait -----------------------------------------------------------

double Application::frame_seconds(Instant now) {
    const double delta = now > last_frame ? seconds(now - last_frame) : 0.0;
    last_frame = now;
    return delta;
}

bool Application::count_frame_rate(double delta) {
    fps_seconds += float(delta);
    if (fps_seconds < kFpsPeriod) return false;
    fps = float(fps_frames) / fps_seconds;
    fps_frames = 0;
    fps_seconds = 0;
    return true;
}

void Application::device_event(platform::ActiveEventLoop&, platform::DeviceId, const platform::DeviceEvent& event) {
    if (native || !focused || menu.open) return;
    if (debug.free_camera && debug.looking) {
        debug.free_camera->look(event.dx, event.dy);
        return;
    }
    if (orbit.mouse_look && !is_suspended() && play.orbit_available())
        orbit.mouse(float(event.dx), float(event.dy), settings.navigation);
}

void Application::about_to_wait(platform::ActiveEventLoop& loop) {
    // The file jobs are the hosted game's while it runs (its frame polls
    // them), else rewind's.
    if (!native) rewind.poll_files(rewind_session, file_jobs);
    if (video_export) {
        exporter.frame(loop);
        return;
    }
    if (view && view->window()) view->window()->request_redraw();
}

}  // namespace morvek_pc::window
