// The second game hosted in the main window: entering, the single tick, the
// shared commands and leaving.
#include <utility>

#include "assets/format.h"
#include "pc/startup/select.h"
#include "pc/window/application.h"
#include "pc/window/morvek2/entry.h"

namespace morvek_pc::window {

namespace {

namespace m2 = ::morvek_pc::morvek2::native;
using morvek_assets::fail;
using morvek2::native::NativeCommand;
using morvek2::native::NativeEntry;

constexpr const char* kNotRunning = "Morvek 2 is not running";

}  // namespace

Status Application::start_native_morvek2(NativeEntry entry) {
    // 1, 2. Nothing changes before the playback exists.
    const morvek2::native::Launch launch{morvek2_menu, campaign.options, campaign.stages, campaign.starting_seed,
                                         disc_path};
    return enter_native_morvek2(
        MORVEK_TRY(morvek2::native::playback_for(entry, launch, morvek2_openers)));
}

Status Application::enter_native_morvek2(m2::campaign::Playback playback) {
    if (recording) {
        if (const Status flushed = recording->flush(); !flushed.ok()) recording_error(flushed.error());
        recording.reset();
    }
    performance.reset();
    release_pointer();
    if (frontend) frontend->leave();
    if (audio) {
        audio->fast_forward(false);
        audio->track(std::nullopt);
        audio->output.send(audio::output::ClearEffects{});
        audio->applied_screen.reset();
        playback.content.start_audio(audio->output);
    }
    // 3.6. A previous hosted state goes.
    native.reset();
    native.emplace(morvek2::native::Native::create(std::move(playback), settings));
    morvek2_menu.connecting = false;
    morvek2_menu.importing_title = false;
    controls.clear();
    menu.open = false;
    randomizer.open = false;
    paused = false;
    halted = false;
    pause_diagnostic.reset();
    sync_pause();
    return {};
}

Result<bool> Application::step_native_morvek2() {
    if (!native) return fail(kNotRunning);
    morvek2::native::Native& n = *native;
    if (report_save || n.error) return false;
    controls.stop_rumble();
    if (n.rewind.reviewing)
        if (const auto resumed = n.rewind.resume(); !resumed.ok()) return fail(resumed.error());
    uint16_t pad = 0;
    if (!n.rewind.reviewing) {
        MORVEK_TRY(n.playback.configure_murreth(assets, settings));
        MORVEK_TRY(n.playback.configure(settings));
        pad = n.menu.tools.input(n.playback.content, controls, settings, focused && !n.menu_busy());
    }
    // The transport's single update: the audio started and sought when the
    // content's marker is stale, the recent input, the tick, the rewind
    // observation, the drawing's tick, the sounds, the audio again.
    const settings::Graphics graphics = m2::host::frame_graphics(settings);
    m2::transport::Campaign steppable{n.playback, graphics};
    if (!n.audio_marker || n.audio_marker->silenced || n.audio_marker->content != n.playback.generation)
        n.transport.audio_sync.reset();
    morvek2::native::HostedWindow window(*this);
    const m2::transport::Host host = window.controller().tick_host(false);
    const m2::transport::Ran ran =
        MORVEK_TRY(n.transport.frame_step(steppable, pad, audio ? &audio->output : nullptr, host));
    n.audio_marker = morvek2::native::AudioMarker{n.playback.generation, false};
    n.playback.content.clear_feedback();
    if (ran.changed) last_frame = clock();
    if (ran.second) {
        n.menu.settings.open = true;
        controls.clear();
    }
    return ran.first;
}

Status Application::leave_native_morvek2() {
    controls.stop_rumble();
    native.reset();
    performance.reset();
    controls.close_editor();
    controls.clear();
    menu.subwindow_open = false;
    touch.fingers.clear();
    controls.clear();
    campaign.use_launcher = true;
    campaign.screen = campaign::screen::Launcher{};
    campaign.cursor = campaign::kStartRow;
    MORVEK_TRY(reload_game_with_preview(nullptr, false));
    update_view();
    update_overlay();
    return {};
}

Status Application::back_from_native_morvek2() {
    if (!native) return fail(kNotRunning);
    const m2::Content kind = native->content();
    MORVEK_TRY(leave_native_morvek2());
    if (kind == m2::Content::Title || kind == m2::Content::TitleMovie) open_title();
    return {};
}

void Application::native_morvek2_failed(const std::string& message) {
    startup::print_line(stderr, morvek_assets::format("JP sequence {}: {}", native->playback.run.sequence, message));
    morvek2::native::HostedWindow window(*this);
    window.controller().failed(message);
}

Status Application::leave_native_morvek2_failure() {
    morvek2::native::HostedWindow window(*this);
    m2::host::Controller steps = window.controller();
    if (!steps.failure_to_title()) return leave_native_morvek2();
    // A title that cannot be shown gives the main window back too.
    if (const Status shown = steps.leave_failure(); !shown.ok()) {
        startup::print_line(stderr, shown.error());
        return leave_native_morvek2();
    }
    return {};
}

Status Application::native_morvek2_touch(NativeCommand command) {
    if (!native) return fail(kNotRunning);
    morvek2::native::Native& n = *native;
    switch (command) {
        case NativeCommand::ToggleMenu:
            n.menu.pending_input = {};
            n.menu.settings.editing.reset();
            n.menu.settings.open = !n.menu.settings.open;
            controls.clear();
            break;
        case NativeCommand::Pause:
            if (n.rewind.reviewing)
                native_rewind_action(m2::rewind::Resume{});
            else
                paused = !paused;
            break;
        case NativeCommand::Back: {
            auto* title = std::get_if<m2::campaign::content::Title>(&n.playback.content.value);
            if (n.menu.open() || n.menu.modal_open() || n.menu.benchmarking() || n.menu.diagnostics) {
                n.menu.back(controls, presets);
            } else if (n.menu.tools.armed()) {
                n.menu.tools.disarm();
            } else if (n.menu.tools.own_camera()) {
                n.menu.tools.release_camera();
                controls.clear();
            } else if (title && title->screen.state.notice) {
                n.playback.action = m2::campaign::action::Continue{};
                controls.clear();
            } else if (title && title->screen.state.menu_open && title->screen.state.fade == 0 &&
                       !title->screen.state.finished) {
                // The title's own menu closes first, waiting for the key to be
                // let go as after it opened.
                title->screen.state.menu_open = false;
                title->screen.state.idle = 0;
                title->screen.state.previous = m2::title::kHeld;
                controls.clear();
            } else if (n.content() == m2::Content::MissionSelection) {
                n.playback.action = m2::campaign::action::Leave{};
                controls.clear();
            } else {
                return back_from_native_morvek2();
            }
            break;
        }
        case NativeCommand::Refresh:
            break;
        case NativeCommand::Leave:
            return leave_native_morvek2();
    }
    // The common tail.
    if (!native->menu.open()) {
        controls.close_editor();
        controls.clear();
        menu.subwindow_open = false;
    }
    sync_pause();
    return {};
}

}  // namespace morvek_pc::window
