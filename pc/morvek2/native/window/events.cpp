// The native window's events: the routing order, the window kinds and the
// key rules.
#include <iostream>
#include <variant>

#include "pc/morvek2/native/window/application.h"
#include "pc/settings/store.h"
#include "pc/host/surface.h"

namespace morvek_pc::morvek2::native::window {

namespace ev = platform::event;
using ::morvek_pc::controls::bindings::Key;

Status write_settings(const settings::Settings& settings, const std::filesystem::path& path) {
    settings::store::Store store(path);
    auto written = store.write(settings);
    if (!written.ok()) return morvek_assets::fail(written.error());
    return {};
}

Status View::resize(uint32_t width, uint32_t height) {
    // A size such as 1280 by 0 counts as success and keeps the previous configuration.
    if (width == 0 || height == 0) return {};
    // Checked before any field is written, so a refused size leaves the old configuration whole.
    MORVEK_TRY(gpu::Surface::fits(renderer.device, width, height));
    configuration.width = width;
    configuration.height = height;
    const renderer::Size size{width, height};
    renderer::configuration::Context context = renderer::configuration::Context::create(renderer, built.graphics, size);
    // The key is copied out first because build() consumes the context on the next line.
    render_configuration = context.key;
    std::move(context).build().apply(renderer, built.graphics, size);
    renderer.resize(size);
    if (surface) surface->configure(renderer.device, configuration);
    return {};
}

void Application::window_event(platform::ActiveEventLoop& loop, platform::WindowId,
                               const platform::WindowEvent& event) {
    // Events that arrive before the view exists are dropped, as everything below draws on it.
    if (!view) return;
    // An event the benchmark takes goes no further: neither the GUI, the tools nor the handlers
    // below see it.
    if (menu.benchmark.event(event)) return;
    bool consumed = false;
    bool over_gui = false;
    if (view->overlay) {
        consumed = view->overlay->event(view->window ? view->window->sdl() : nullptr, event).consumed;
        over_gui = view->overlay->pointer_over_ui();
    }
    // The tools receive the event either way; this flag only tells them whether the pointer is
    // theirs, which needs focus, no open menu or diagnostics, and a pointer clear of the GUI.
    const bool pointer = focused && !menu.open() && !consumed && !menu.diagnostics && !over_gui;
    menu.tools.event(event, pointer, settings.navigation);
    std::visit(
        [&](const auto& kind) {
            using T = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<T, ev::Resized>) {
                if (const Status s = view->resize(kind.width, kind.height); !s.ok()) step_failed(s.error());
            } else if constexpr (std::is_same_v<T, ev::CloseRequested>) {
                controls.stop_rumble();
                loop.exit();
            } else if constexpr (std::is_same_v<T, ev::Focused>) {
                focused = kind.focused;
                if (!focused) {
                    // Keys released while another window has the focus may never be reported here,
                    // so held input and modifiers are dropped now rather than left stuck.
                    controls.clear();
                    modifiers = 0;
                }
            } else if constexpr (std::is_same_v<T, ev::ModifiersChanged>) {
                modifiers = kind.modifiers;
            } else if constexpr (std::is_same_v<T, ev::KeyboardInput>) {
                key_event(loop, kind, consumed);
            } else if constexpr (std::is_same_v<T, ev::RedrawRequested>) {
                frame(loop);
            }
        },
        event.kind);
}

void Application::key_event(platform::ActiveEventLoop& loop, const ev::KeyboardInput& input, bool consumed) {
    if (!input.key) return;
    const Key key = *input.key;
    // The binding editor's capture takes a press once; nothing else sees it.
    if (controls.editor.capture) {
        // Repeats are swallowed along with the press, but releases fall through to the controls
        // below, so a key held since before the capture still comes up.
        if (input.pressed) {
            if (!input.repeat) controls.editor_key(key);
            return;
        }
    } else if (input.pressed && !input.repeat) {
        // The consumed flag holds back only the menu here. Escape and the command keys act even
        // when the GUI took the press; carry_out() applies the flag to Enter alone.
        if (!consumed)
            menu.key_pressed(preferences::KeyPress{
                key, (modifiers & platform::kShift) != 0,
                (modifiers & (platform::kControl | platform::kAlt | platform::kLogo)) != 0});
        if (key == Key::Escape) {
            // A running file job takes the Escape for itself; the cascade runs only when there was
            // none to cancel.
            if (!controller().cancel_file_job()) escape();
        } else if (const std::optional<host::Command> command = host::key_command(key, (modifiers & platform::kControl) != 0)) {
            carry_out(*command, consumed);
        }
    }
    // The controls: releases always, presses only for the game.
    const bool enter = key == Key::Enter || key == Key::NumpadEnter;
    if (enter && input.pressed && consumed) return;
    // Releases pass whatever is open, otherwise a key pressed before a menu opened would stay
    // held. A press must clear each condition: Backspace in plain gameplay passes the menu test,
    // then is stopped by the next line because film() is false.
    bool pass = !input.pressed;
    if (input.pressed && !consumed && !menu.open()) pass = !menu.modal_open() && !menu.benchmarking();
    if (input.pressed && key == Key::Backspace) pass = pass && game_has_input() && film();
    if (pass) controls.key(key, input.pressed);
    // Escape and the commands only set the flag; the loop is told to end here, after the controls
    // have had the key.
    if (exit_requested) loop.exit();
}

void Application::carry_out(host::Command command, bool consumed) {
    using host::Command;
    switch (command) {
        case Command::ToggleMenu:
            menu.benchmark.shared.open = false;
            if (menu.randomizer) menu.randomizer->open = false;
            menu.settings.open = !menu.settings.open;
            controls.clear();
            break;
        case Command::FreeCamera:
        case Command::CleanPhoto:
            controller().tool_key(command);
            break;
        case Command::Pause:
            // While a rewind is under review the pause key resumes from it and leaves the paused
            // flag to that command.
            if (rewind.reviewing)
                controller().rewind_command(rewind::Resume{});
            else
                paused = !paused;
            break;
        case Command::Step:
            // A single tick makes sense only with the clock stopped, and a failed step must not be
            // run past.
            if (paused && !failure)
                if (const Status s = step(); !s.ok()) step_failed(s.error());
            break;
        case Command::Leave:
            exit_requested = true;
            break;
        case Command::Randomizer:
            toggle_randomizer();
            break;
        case Command::RetroLook:
            // The look stays switched for this session even if writing the file fails; that
            // failure is then shown like a failed step.
            settings.retro = !settings.retro;
            if (const Status s = write_settings(settings, settings_path); !s.ok()) step_failed(s.error());
            break;
        case Command::Screenshot:
            menu.screenshot = true;
            menu.settings.open = false;
            break;
        case Command::SaveState:
            controller().state(true);
            break;
        case Command::LoadState:
            controller().state(false);
            break;
        case Command::RewindBackward:
            controller().rewind_command(rewind::PlayBackward{});
            break;
        case Command::Enter:
            if (consumed) break;
            // The quit question is answered before a failure is considered, and the game gets
            // Enter only when neither applies.
            if (quit_asked) {
                exit_requested = true;
            } else if (failure && !menu.open()) {
                leave_failure();
            } else if (game_has_input()) {
                controller().enter();
            }
            break;
    }
}

// Each press takes only the first branch that matches, so the order is the rule. In gameplay with
// no tool active, one press puts up the quit question and the next withdraws it.
void Application::escape() {
    if (menu.open()) {
        menu.back(controls, presets);
    } else if (menu.tools.armed()) {
        menu.tools.disarm();
    } else if (menu.diagnostics || menu.modal_open() || menu.benchmarking()) {
        menu.back(controls, presets);
    } else if (menu.tools.own_camera()) {
        menu.tools.release_camera();
        controls.clear();
    } else if (playback.content.kind() == Content::MissionSelection) {
        // Only recorded here as the playback's next action; the content does not change within
        // this call.
        playback.action = campaign::action::Leave{};
    } else if (const auto* title = std::get_if<campaign::content::Title>(&playback.content.value);
               title && title->screen.state.notice) {
        playback.action = campaign::action::Continue{};
        controls.clear();
    } else if (quit_asked) {
        // Tested before the gameplay branch, which would otherwise match again and ask the
        // question anew.
        quit_asked = false;
        controls.clear();
    } else if (std::holds_alternative<campaign::content::Gameplay>(playback.content.value) && !failure) {
        // Nothing is lost without a question.
        quit_asked = true;
        controls.clear();
    } else {
        // Reached by content with no step of its own to go back, and by gameplay stopped on a
        // failure, which ends without a question.
        exit_requested = true;
    }
}

void Application::leave_failure() {
    host::Controller steps = controller();
    // With no way to the title, the failure stays set so the session can return it after the loop
    // ends.
    if (!steps.failure_to_title()) {
        exit_requested = true;
        return;
    }
    if (const Status shown = steps.leave_failure(); !shown.ok()) {
        std::cerr << shown.error() << std::endl;
        exit_requested = true;
    }
}

// Pause, failure and the quit question are not looked at here, so callers that care test them
// first, as the Enter command does.
bool Application::game_has_input() const {
    return focused && !menu.open() && !menu.modal_open() && !menu.benchmarking();
}

// Gameplay can turn into a film without changing its content kind, so its director is asked as
// well; a session without one is not a film.
bool Application::film() const {
    if (is_film(playback.content.kind())) return true;
    const auto* gameplay = std::get_if<campaign::content::Gameplay>(&playback.content.value);
    return gameplay && gameplay->session.director && gameplay->session.director->director.active();
}

bool Application::death_hold() const { return playback.hold.pending.has_value(); }

}  // namespace morvek_pc::morvek2::native::window
