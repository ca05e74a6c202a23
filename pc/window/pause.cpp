// Pause, suspension and halting, and the menu commands routed to the editor,
// menu, front end or game that owns them.
#include "pc/window/pause.h"

#include "assets/format.h"
#include "pc/campaign/sound.h"
#include "pc/startup/select.h"
#include "pc/window/application.h"

namespace morvek_pc::window {

namespace pause {

// The front end's own command thresholds.
bool results_accept(frontend::Page::Tag page, uint64_t ticks) { return ticks >= frontend::command_threshold(page); }

}  // namespace pause

namespace {

// The menu sounds of a real pause transition.
constexpr uint16_t kPauseSound = 9;
constexpr uint16_t kResumeSound = 10;

}  // namespace

// Derives suspension from the current state and stores nothing, so code that changes one of these
// flags has to call `sync_pause` or `sync_audio_pause` for the change to take effect.
bool Application::is_suspended() const {
    if (report_save) return true;
    if (native) {
        if (paused || native->error || native->menu.modal_open() || native->menu.benchmarking()) return true;
        // An open menu suspends only if the setting says so, while a modal dialog or a benchmark
        // above does so regardless.
        if (native->menu.open() && settings.pause_in_menu) return true;
        if (controls.editor.open || presets.open) return true;
    } else {
        if (paused || tiles.editor.open || launcher.menu.connecting) return true;
        // While a showcase plays, the studio and randomizer flags are ignored, and the player's
        // own pause or picker decides instead.
        if (!showcase.player && (studio.editor.active || randomizer.editor.open)) return true;
        if (showcase.player && (showcase.player->paused || showcase.player->picker)) return true;
        if ((menu.open && settings.pause_in_menu) || menu.subwindow_open) return true;
    }
    return !focused && settings.pause_on_defocus;
}

// Changes the pause and brings input, audio and view into line. Asking for the state already held
// is allowed: it repeats the syncing but plays no sound.
void Application::set_paused(bool on) {
    // The game's own pause and resume are no longer the tools' pause.
    debug.pause_view = false;
    if (on) {
        if (rewind.playback.playing) rewind.stop(rewind_session);
        const bool was = paused;
        recording.flush();
        paused = true;
        // Must follow the assignment, because `sync_pause` reads `paused` through `is_suspended`.
        sync_pause();
        if (!was && audio) audio->output.send(audio::output::PlayUi{kPauseSound});
        update_view();
        return;
    }
    if (rewind.playback.playing || rewind.playback.preview) {
        // If the rewind cannot resume, the user is told and `paused` keeps its value, so the game
        // does not run on from a state that was not restored.
        if (const Status resumed = rewind.resume(rewind_session); !resumed.ok()) {
            notice(resumed.error());
            return;
        }
    }
    const bool was = paused;
    paused = false;
    sync_pause();
    // Leaving the pause is not enough for the sound: with the menu open and `pause_in_menu` set
    // the game is still suspended, and nothing is played.
    if (was && audio && !is_suspended()) audio->output.send(audio::output::PlayUi{kResumeSound});
    update_view();
}

// Called after a change of pause or menu state. Held fingers and controls are dropped so that
// input from before the change does not carry over.
void Application::sync_pause() {
    touch.fingers.clear();
    if (is_suspended() || !campaign::on<campaign::screen::Playing>(campaign)) {
        orbit.mouse_look = false;
        debug.looking = false;
        if (view && view->window()) {
            (void)view->window()->set_cursor_grab(platform::Grab::None);
            view->window()->set_cursor_visible(true);
        }
    }
    sync_audio_pause();
    controls.clear();
    // Restarting the clock and emptying the accumulator keeps the time spent paused from being
    // simulated as a burst of steps on resuming.
    last_frame = clock();
    step_accumulator = 0;
    if (view) view->reset_interpolation(campaign.game);
}

void Application::sync_audio_pause() {
    const bool suspend = is_suspended() || (native && native->holds_audio());
    const bool hosted_music =
        !native || (!native->silenced_content() && !native->cinematic() && !native->menu.modal_open());
    // The setting alone does not keep music going: the screen must be one of those listed or
    // native content, and a halt, a rewind or silenced native content overrides it.
    const bool keep_music = settings.music_while_paused &&
                            (campaign::on<campaign::screen::Playing>(campaign) || campaign::on<campaign::screen::DeathHold>(campaign) ||
                             native) &&
                            !halted && !rewind.playback.preview && !rewind.playback.playing && hosted_music;
    if (!audio) return;
    // Repeated calls with an unchanged state send nothing. Otherwise `account` runs first, while
    // the old flags still stand.
    if (audio->paused == suspend && audio->music_while_paused == keep_music) return;
    audio->account();
    audio->paused = suspend;
    audio->music_while_paused = keep_music;
    audio->output.send(audio::output::Pause{suspend, keep_music});
}

// Silences everything, music included, whatever the setting. A pause that still lets music play
// does not count as held, so it goes on to send the stricter one.
void Application::hold_audio() {
    if (!audio || (audio->paused && !audio->music_while_paused)) return;
    audio->account();
    audio->paused = true;
    audio->music_while_paused = false;
    audio->output.send(audio::output::Pause{true, false});
}

// Stops the game on an error. `halted` makes the Pause key inert in `command` and keeps later
// audio syncs from bringing the music back. `text` is moved away only after both messages have
// been built from it.
void Application::pause_error(std::string text) {
    if (frontend) frontend->notice = morvek_assets::format("{} \u2014 F6: quick launcher", text);
    recording.flush();
    startup::print_line(stderr, morvek_assets::format("Tick {}: {}. Press F5 to retry.", campaign.game.tick, text));
    paused = true;
    hold_audio();
    halted = true;
    pause_diagnostic = std::move(text);
    save_failure.reset();
    update_view();
}

// Leftover editing, hover and subwindow state is cleared in both directions. The flip comes before
// `sync_pause`, whose result depends on `menu.open`.
void Application::toggle_menu() {
    menu.subwindow_open = false;
    release_pointer();
    menu.editing.reset();
    menu.hovered.reset();
    menu.open = !menu.open;
    recording.flush();
    sync_pause();
    update_view();
}

// The look flags are cleared even without a window; only the cursor calls need one.
void Application::release_pointer() {
    debug.looking = false;
    orbit.mouse_look = false;
    if (!view || !view->window()) return;
    (void)view->window()->set_cursor_grab(platform::Grab::None);
    view->window()->set_cursor_visible(true);
}

// Offers the input to one owner after another, and the first that is active consumes it, even if
// it does nothing with it. The order of the blocks is therefore the priority.
void Application::command(controls::MenuInput input) {
    using campaign::Command;
    const bool toggle = std::holds_alternative<controls::Pause>(input);
    // `std::get` is evaluated only when the input is not a pause, as it would throw on the other
    // alternative. An empty `code` compares unequal to each command, so the tests below need no
    // extra check.
    const std::optional<Command> code = toggle ? std::nullopt : std::optional(std::get<Command>(input));
    if (studio.editor.active) return;
    // A Back that closes a popup of the in-game GUI does nothing else.
    if (code == Command::Back && view && view->close_popup()) {
        update_view();
        return;
    }
    if (launcher.menu.connecting) {
        const bool sideways = (code == Command::Left || code == Command::Right) && launcher.menu.importing_title;
        if (code == Command::Back || sideways)
            launcher.act(launcher_session, morvek_pc::morvek2::menu::Action{morvek_pc::morvek2::menu::Action::Close{}});
        return;
    }
    if (tiles.editor.open) {
        if (code)
            if (const std::optional<trial::Action> asked = tiles.editor.controller(*code, assets)) tiles.act(tiles_session, *asked);
        return;
    }
    if (randomizer.editor.open) {
        if (code == Command::Back) randomizer.toggle(randomizer_session);
        return;
    }
    if (showcase.player) {
        if (toggle) set_paused(!paused);
        return;
    }
    // A halt by a failed progress save takes only its own two keys.
    if (play.save_failed()) {
        if (code == Command::Retry) play.retry_save();
        if (code == Command::Back) play.skip_save();
        return;
    }
    if (frontend && play.frontend_screen()) {
        // Returning here for a pause is what makes the `*code` uses in this block valid.
        if (toggle) return;
        if (campaign::on<campaign::screen::Results>(campaign)) {
            // Results ignore commands until the page has been up long enough: with a threshold of
            // 30, tick 29 is refused and tick 30 accepted.
            if (pause::results_accept(frontend->page.tag, frontend->page_ticks)) play.action(*code);
        } else {
            play.frontend_action(*code);
        }
        play.frontend_events();
        return;
    }
    if (toggle) {
        // Pause inputs end in this block, so `code` holds a value in everything below.
        if (play.simulating() && !halted) set_paused(!paused);
        return;
    }
    // Back first cancels an armed teleport or actor placement, and only a further Back reaches the
    // game.
    if (*code == Command::Back && !menu.open && (debug.teleport_armed || debug.place_actor)) {
        debug.teleport_armed = false;
        debug.place_actor = false;
        release_pointer();
        update_view();
        return;
    }
    if (*code == Command::Back && campaign::on<campaign::screen::Launcher>(campaign)) {
        play.open_title();
        play.frontend_events();
        return;
    }
    play.action(*code);
}

}  // namespace morvek_pc::window
