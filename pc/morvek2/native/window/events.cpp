// The native window's events: the routing order, the window kinds and the
// key rules.
#include <iostream>
#include <variant>

#include "pc/morvek2/native/window/application.h"
#include "pc/settings/store.h"
#include "pc/window/view/view.h"

namespace morvek_pc::morvek2::native::window {

namespace ev = platform::event;
using ::morvek_pc::controls::bindings::Key;
using Kind = settings::menu::Item::Kind;

namespace {

// Content tags.
constexpr uint8_t kTitleContent = 0, kSelectionContent = 2, kPrologueContent = 3, kEquipmentContent = 4,
                  kResultsContent = 9, kFailedContent = 10, kCompleteContent = 11;

std::optional<campaign::Action> enter_action(const campaign::Content& content) {
    switch (content.tag()) {
        case kTitleContent:
        case kSelectionContent:
        case kPrologueContent:
        case kEquipmentContent:
        case kResultsContent:
            return campaign::action::Continue{};
        case kFailedContent:
        case kCompleteContent:
            return campaign::action::Retry{};
        default:
            return std::nullopt;
    }
}

}  // namespace

Status write_settings(const settings::Settings& settings, const std::filesystem::path& path) {
    settings::store::Store store(path);
    auto written = store.write(settings);
    if (!written.ok()) return morvek_assets::fail(written.error());
    return {};
}

Status View::resize(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return {};
    configuration.width = width;
    configuration.height = height;
    const renderer::Size size{width, height};
    renderer::configuration::Context context = renderer::configuration::Context::create(renderer, graphics, size);
    render_configuration = context.key;
    std::move(context).build().apply(renderer, graphics, size);
    renderer.resize(size);
    if (surface) surface->configure(renderer.device, configuration);
    return {};
}

void Application::window_event(platform::ActiveEventLoop& loop, platform::WindowId,
                               const platform::WindowEvent& event) {
    if (!view) return;
    if (menu.benchmark.event(event)) return;
    bool consumed = false;
    bool over_gui = false;
    if (view->overlay) {
        consumed = view->overlay->event(view->window ? view->window->sdl() : nullptr, event).consumed;
        over_gui = view->overlay->pointer_over_ui();
    }
    const bool pointer = focused && !menu.open() && !consumed && !menu.diagnostics && !over_gui;
    menu.tools.event(event, pointer, settings.navigation);
    std::visit(
        [&](const auto& kind) {
            using T = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<T, ev::Resized>) {
                if (const Status s = view->resize(kind.width, kind.height); !s.ok()) fail(s.error());
            } else if constexpr (std::is_same_v<T, ev::CloseRequested>) {
                controls.stop_rumble();
                loop.exit();
            } else if constexpr (std::is_same_v<T, ev::Focused>) {
                focused = kind.focused;
                if (!focused) {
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
        if (input.pressed) {
            if (!input.repeat) controls.editor_key(key);
            return;
        }
    } else if (input.pressed && !input.repeat) {
        if (!consumed)
            menu.key_pressed(preferences::KeyPress{
                key, (modifiers & platform::kShift) != 0,
                (modifiers & (platform::kControl | platform::kAlt | platform::kLogo)) != 0});
        switch (key) {
            case Key::F1:
                menu.benchmark.shared.open = false;
                if (menu.randomizer) menu.randomizer->open = false;
                menu.settings.open = !menu.settings.open;
                controls.clear();
                break;
            case Key::F2:
            case Key::F10:
                if (!menu.open()) {
                    const settings::menu::Item item(key == Key::F2 ? Kind::FreeCamera : Kind::CleanPhotoView);
                    if (const Status s = menu.tools.change(item, 1); !s.ok()) menu.notice(s.error());
                    controls.clear();
                }
                break;
            case Key::F3:
                if (rewind.reviewing)
                    rewind_action(rewind::Resume{});
                else
                    paused = !paused;
                break;
            case Key::F4:
                if (paused && !failure)
                    if (const Status s = step(); !s.ok()) fail(s.error());
                break;
            case Key::F6:
                exit_requested = true;
                break;
            case Key::F7:
                if (const Status s = toggle_randomizer(); !s.ok()) menu.notice(s.error());
                break;
            case Key::F8:
                settings.retro = !settings.retro;
                if (const Status s = write_settings(settings, settings_path); !s.ok()) fail(s.error());
                break;
            case Key::F9:
                menu.screenshot = true;
                menu.settings.open = false;
                break;
            case Key::F11:
                state_action(true);
                break;
            case Key::F12:
                if (modifiers & platform::kControl)
                    rewind_action(rewind::PlayBackward{});
                else
                    state_action(false);
                break;
            case Key::Enter:
            case Key::NumpadEnter:
                if (quit_asked && !consumed) {
                    exit_requested = true;
                } else if (failure && !consumed && !menu.open()) {
                    leave_failure();
                } else if (game_has_input() && !consumed) {
                    if (death_hold())
                        playback.action = campaign::action::Continue{};
                    else if (std::optional<campaign::Action> action = enter_action(playback.content))
                        playback.action = std::move(action);
                }
                break;
            case Key::Escape:
                escape();
                break;
            default:
                break;
        }
    }
    // The controls: releases always, presses only for the game.
    const bool enter = key == Key::Enter || key == Key::NumpadEnter;
    if (enter && input.pressed && consumed) return;
    bool pass = !input.pressed;
    if (input.pressed && !consumed && !menu.open()) pass = !menu.modal_open() && !menu.benchmarking();
    if (input.pressed && key == Key::Backspace) pass = pass && game_has_input() && film();
    if (pass) controls.key(key, input.pressed);
    if (exit_requested) loop.exit();
}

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
    } else if (playback.content.tag() == kSelectionContent) {
        playback.action = campaign::action::Leave{};
    } else if (const auto* title = std::get_if<campaign::content::Title>(&playback.content.value);
               title && title->screen.state.notice) {
        playback.action = campaign::action::Continue{};
        controls.clear();
    } else if (quit_asked) {
        quit_asked = false;
        controls.clear();
    } else if (std::holds_alternative<campaign::content::Gameplay>(playback.content.value) && !failure) {
        // Nothing is lost without a question.
        quit_asked = true;
        controls.clear();
    } else {
        exit_requested = true;
    }
}

bool Application::failure_to_title() const { return playback.origin != campaign::Origin::Sequence; }

void Application::leave_failure() {
    if (!failure_to_title()) {
        exit_requested = true;
        return;
    }
    if (const Status shown = playback.show_title(); !shown.ok()) {
        std::cerr << shown.error() << std::endl;
        exit_requested = true;
        return;
    }
    failure.reset();
    paused = false;
    rewind.clear();
    controls.clear();
    transport::Campaign restored{playback, settings.graphics};
    transport.restored(restored, audio ? &*audio : nullptr);
    last_frame = clock();
}

bool Application::game_has_input() const {
    return focused && !menu.open() && !menu.modal_open() && !menu.benchmarking();
}

bool Application::film() const {
    if (transport::in(transport::kCinematicKinds, playback.content.tag())) return true;
    const auto* gameplay = std::get_if<campaign::content::Gameplay>(&playback.content.value);
    return gameplay && gameplay->session.director && gameplay->session.director->director.active();
}

bool Application::death_hold() const { return playback.hold.pending.has_value(); }

}  // namespace morvek_pc::morvek2::native::window
