/*
 * Lets the rewind controller read and steer the running application. It keeps no copy of the game:
 * queries read the application directly, captures take a snapshot through main_game(), and restore
 * decodes a frame and applies it the same way. The hold and playback methods set the pause, debug
 * and sound state around that.
 */
#include "pc/window/rewind.h"

#include "assets/sha256.h"
#include "pc/window/application.h"
#include "pc/window/savestate/state.h"

namespace morvek_pc::window {

uint64_t RewindSession::tick() const { return app_.campaign.game.tick; }

morvek_assets::Status RewindSession::tools_available() const { return main_game().state_tools_available(); }

// Recording needs a mission in play or its death hold, and stops while the game is halted, a
// showcase or benchmark runs, or an editor is open.
bool RewindSession::records() const {
    const bool running = campaign::on<campaign::screen::Playing>(app_.campaign) ||
                         campaign::on<campaign::screen::DeathHold>(app_.campaign);
    return running && !app_.halted && !app_.showcase.player && !app_.benchmarks.running() && !app_.studio.open() &&
           !app_.tiles.editor.open && !app_.randomizer.editor.open;
}

uint16_t RewindSession::seconds() const { return app_.settings.rewind_seconds; }

// Turns rewind off through the setting itself, so seconds() returns 0 from then on.
void RewindSession::disable(std::string reason) {
    app_.settings.rewind_seconds = 0;
    app_.notice(std::move(reason));
}

morvek_assets::Status RewindSession::capture(morvek_pc::rewind::capture::Recorder& recorder) const {
    const savestate::LiveState state = MORVEK_TRY(main_game().snapshot());
    return state.capture(recorder);
}

morvek_assets::Status RewindSession::capture_part(morvek_pc::rewind::capture::Recorder& recorder) const {
    const savestate::LiveState state = MORVEK_TRY(main_game().snapshot());
    // The qualification is needed: inside the class, the plain name finds this method and not the
    // free function.
    return window::capture_part(state, recorder);
}

morvek_assets::Status RewindSession::restore(const morvek_pc::rewind::Snapshot& frame) {
    // Decoding comes first, so an unreadable frame fails before the application is touched.
    savestate::State state = MORVEK_TRY(frame.decode<savestate::State>());
    const settings::Settings kept = app_.settings;
    // The history is the application's: held apart while the state is applied.
    morvek_pc::rewind::History history = std::move(app_.rewind.history);
    const morvek_assets::Status restored = main_game().restore_snapshot(std::move(state), true);
    // The history goes back whether or not the restore worked; the settings are put back only
    // after a failure.
    app_.rewind.history = std::move(history);
    if (!restored.ok()) app_.settings = kept;
    return restored;
}

void RewindSession::hold(const std::optional<morvek_pc::rewind::recording::Input>& shown, bool recorded) {
    debug::Debug& debug = app_.debug;
    // The tools' pause: the frame in view, not the game's pause screen.
    debug.pause_view = true;
    // The shown frame is no step after the one drawn before it.
    if (app_.view) app_.view->reset_interpolation(app_.campaign.game);
    // Without a recording the debug camera and light stay as they are. With one but no input
    // shown, all three overrides are cleared.
    if (recorded) {
        debug.free_camera = shown ? shown->camera : std::nullopt;
        debug.camera_actor = shown ? shown->subject : std::nullopt;
        debug.light = shown ? shown->light : std::nullopt;
    }
}

void RewindSession::hold_game() { app_.paused = true; }

void RewindSession::drop_step() { app_.debug.steps_requested = 0; }

void RewindSession::start_playback() {
    app_.debug.pause_view = true;
    app_.controls.stop_rumble();
}

void RewindSession::give_back_audio(const std::optional<audio::State>& held) {
    if (app_.audio && held) app_.audio->restore_playback(app_.campaign, held);
    // Runs even when there is no audio or nothing was held, so the sound's pause state is still
    // brought up to date.
    app_.sync_audio_pause();
}

// The disc identity recordings carry: the main executable's SHA-256, which
// start-up verified against the supported build's.
std::string RewindSession::disc_identity() const {
    return morvek_assets::sha256::hex_digest(app_.assets.main_executable());
}

std::optional<uint64_t> RewindSession::mission() const { return app_.campaign.options.mission; }

morvek_assets::Result<std::string> RewindSession::report() const {
    const std::vector<uint8_t> fresh = MORVEK_TRY(main_game().diagnostic_report());
    return std::string(fresh.begin(), fresh.end());
}

void RewindSession::progress(std::string line) { app_.menu.notice = std::move(line); }

}  // namespace morvek_pc::window
