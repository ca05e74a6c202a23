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

Status morvek2::native::Hosted::start(NativeEntry entry) {
    // 1, 2. Nothing changes before the playback exists.
    const morvek2::native::Launch launch{app_.launcher.menu, app_.campaign.options, app_.campaign.stages, app_.campaign.starting_seed,
                                         app_.disc_path};
    // A failed playback_for returns its error from inside this argument, so enter never runs and
    // the launcher's state stays as it was.
    return enter(
        MORVEK_TRY(morvek2::native::playback_for(entry, launch, app_.morvek2_openers)));
}

// Works in two halves: the application's own recording, pointer, front end and audio are put away
// first, then the hosted state is replaced and the shared flags cleared. It has no failing path of
// its own and returns success.
Status morvek2::native::Hosted::enter(m2::campaign::Playback playback) {
    app_.recording.close();
    app_.performance.reset();
    app_.release_pointer();
    if (app_.frontend) app_.frontend->leave();
    if (app_.audio) {
        app_.audio->fast_forward(false);
        app_.audio->track(std::nullopt);
        app_.audio->output.send(audio::output::ClearEffects{});
        app_.audio->applied_screen.reset();
        // Has to come before the std::move below, because the sound is started from the content
        // still held in this local playback.
        playback.content.start_audio(app_.audio->output);
    }
    // 3.6. A previous hosted state goes.
    session.reset();
    // The new state carries no audio_marker, so the first step resets transport.audio_sync before
    // its tick.
    session.emplace(morvek2::native::Native::create(std::move(playback), app_.settings));
    app_.launcher.menu.connecting = false;
    app_.launcher.menu.importing_title = false;
    app_.controls.clear();
    app_.menu.open = false;
    app_.randomizer.editor.open = false;
    app_.paused = false;
    app_.halted = false;
    app_.pause_diagnostic.reset();
    // Runs last so that it sees paused and halted already cleared.
    app_.sync_pause();
    return {};
}

Result<bool> morvek2::native::Hosted::step() {
    if (!session) return fail(kNotRunning);
    morvek2::native::Native& n = *session;
    // A pending report or a stored error holds the game still: false is returned before rumble,
    // rewind or playback is touched, the same answer as a tick that does not ask to go back.
    if (app_.report_save || n.error) return false;
    app_.controls.stop_rumble();
    if (n.rewind.reviewing)
        if (const auto resumed = n.rewind.resume(); !resumed.ok()) return fail(resumed.error());
    // Stays 0, with the playback left unconfigured, if reviewing is still set after the resume
    // above.
    uint16_t pad = 0;
    if (!n.rewind.reviewing) {
        MORVEK_TRY(n.playback.configure_murreth(app_.assets, app_.settings));
        MORVEK_TRY(n.playback.configure(app_.settings));
        pad = n.menu.tools.input(n.playback.content, app_.controls, app_.settings, app_.focused && !n.menu_busy());
    }
    // The transport's single update: the audio started and sought when the
    // content's marker is stale, the recent input, the tick, the rewind
    // observation, the drawing's tick, the sounds, the audio again.
    const settings::Graphics graphics = m2::host::frame_graphics(app_.settings);
    m2::transport::Campaign steppable{n.playback, graphics};
    // Example: a marker for content 4 while the playback's generation is 5 resets the sync, and so
    // does a marker for 5 that is flagged silenced. An unsilenced marker for 5 leaves it running.
    if (!n.audio_marker || n.audio_marker->silenced || n.audio_marker->content != n.playback.generation)
        n.transport.audio_sync.reset();
    const m2::transport::Host host = controller().tick_host(false);
    const m2::transport::Ran ran =
        MORVEK_TRY(n.transport.frame_step(steppable, pad, app_.audio ? &app_.audio->output : nullptr, host));
    // Written only after frame_step succeeded, with the generation as it stands after the tick. If
    // the tick fails, the old marker remains, and a stale one triggers the reset again on the next
    // step.
    n.audio_marker = morvek2::native::AudioMarker{n.playback.generation, false};
    n.playback.content.clear_feedback();
    if (ran.changed) app_.last_frame = app_.clock();
    // The second flag opens the settings menu, and the controls are cleared so that input gathered
    // for the game does not carry over into it.
    if (ran.second) {
        n.menu.settings.open = true;
        app_.controls.clear();
    }
    return ran.first;
}

// The session is destroyed early, so references into it are dead once this is called, even when it
// returns an error. A failed reload returns before the view and overlay are updated, with the
// launcher screen already selected.
Status morvek2::native::Hosted::leave() {
    app_.controls.stop_rumble();
    session.reset();
    app_.performance.reset();
    app_.controls.close_editor();
    app_.controls.clear();
    app_.menu.subwindow_open = false;
    app_.touch.fingers.clear();
    app_.controls.clear();
    app_.campaign.use_launcher = true;
    app_.campaign.screen = campaign::screen::Launcher{};
    app_.campaign.cursor = campaign::kStartRow;
    MORVEK_TRY(app_.play.reload_game_with_preview(nullptr, false));
    app_.update_view();
    app_.update_overlay();
    return {};
}

Status morvek2::native::Hosted::back() {
    if (!session) return fail(kNotRunning);
    // Copied out first, because leave destroys the session this is read from.
    const m2::Content kind = session->content();
    MORVEK_TRY(leave());
    if (kind == m2::Content::Title || kind == m2::Content::TitleMovie) app_.play.open_title();
    return {};
}

// Call it only while session holds a value, since the sequence number is read straight from it.
void morvek2::native::Hosted::failed(const std::string& message) {
    startup::print_line(stderr, morvek_assets::format("JP sequence {}: {}", session->playback.run.sequence, message));
    controller().failed(message);
}

// The main window comes back by two routes: the failure has no title to go to, or showing that
// title fails. In the second case the title's error is only printed, and the caller gets the
// status of leave.
Status morvek2::native::Hosted::leave_failure() {
    m2::host::Controller steps = controller();
    if (!steps.failure_to_title()) return leave();
    // A title that cannot be shown gives the main window back too.
    if (const Status shown = steps.leave_failure(); !shown.ok()) {
        startup::print_line(stderr, shown.error());
        return leave();
    }
    return {};
}

// Cases that break share the tail below, which still uses the session. Cases that end the session
// must return instead.
Status morvek2::native::Hosted::shared_command(NativeCommand command) {
    if (!session) return fail(kNotRunning);
    morvek2::native::Native& n = *session;
    switch (command) {
        case NativeCommand::ToggleMenu:
            n.menu.pending_input = {};
            n.menu.settings.editing.reset();
            n.menu.settings.open = !n.menu.settings.open;
            app_.controls.clear();
            break;
        case NativeCommand::Pause:
            // During a review this key ends the review through rewind_action, and the paused flag
            // is not toggled here.
            if (n.rewind.reviewing)
                rewind_action(m2::rewind::Resume{});
            else
                app_.paused = !app_.paused;
            break;
        // One press undoes one layer, tested in this order. With the menu open and the tools
        // armed, only n.menu.back runs.
        case NativeCommand::Back: {
            auto* title = std::get_if<m2::campaign::content::Title>(&n.playback.content.value);
            if (n.menu.open() || n.menu.modal_open() || n.menu.benchmarking() || n.menu.diagnostics) {
                n.menu.back(app_.controls, app_.presets);
            } else if (n.menu.tools.armed()) {
                n.menu.tools.disarm();
            } else if (n.menu.tools.own_camera()) {
                n.menu.tools.release_camera();
                app_.controls.clear();
            } else if (title && title->screen.state.notice) {
                // Only records the action; nothing in this command ticks the playback.
                n.playback.action = m2::campaign::action::Continue{};
                app_.controls.clear();
            } else if (title && title->screen.state.menu_open && title->screen.state.fade == 0 &&
                       !title->screen.state.finished) {
                // The title's own menu closes first, waiting for the key to be
                // let go as after it opened.
                title->screen.state.menu_open = false;
                title->screen.state.idle = 0;
                title->screen.state.previous = m2::title::kHeld;
                app_.controls.clear();
            } else if (n.content() == m2::Content::MissionSelection) {
                n.playback.action = m2::campaign::action::Leave{};
                app_.controls.clear();
            } else {
                // Reached when no layer is left, and also by a title whose menu is open but still
                // fading. It returns because the tail would read a destroyed session.
                return back();
            }
            break;
        }
        // Changes nothing itself, and serves to run the common tail.
        case NativeCommand::Refresh:
            break;
        case NativeCommand::Leave:
            return leave();
    }
    // The common tail.
    if (!session->menu.open()) {
        app_.controls.close_editor();
        app_.controls.clear();
        app_.menu.subwindow_open = false;
    }
    // Applies to every command that reaches the tail, including a Pause that has just flipped
    // app_.paused.
    app_.sync_pause();
    return {};
}

Status morvek2::native::Hosted::toggle_randomizer() {
    if (!session) return fail(kNotRunning);
    morvek2::native::Native& n = *session;
    morvek_pc::morvek2::native::preferences::Host host{
        n.playback, app_.settings, app_.controls, app_.audio ? &app_.audio->output : nullptr,
        app_.view && app_.view->library ? &*app_.view->library : nullptr, app_.paused};
    // An empty disc path is passed on as no value, so the callee can tell a missing disc from a
    // path.
    std::optional<std::filesystem::path> dravel_disc;
    if (!app_.disc_path.empty()) dravel_disc = app_.disc_path;
    controller().toggle_randomizer(host, dravel_disc);
    return {};
}

}  // namespace morvek_pc::window
