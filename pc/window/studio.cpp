/*
 * Lets the level studio borrow the running application: the main game is put aside, a preview game
 * takes its place, and the main game is later restored. put_aside and bring_back form the pair
 * that does this, with `aside` holding the main game in between; it is empty at other times. The
 * remaining methods pass the studio's requests on to the campaign, view, audio, menus and debug
 * tools. The view and audio may be absent, and the methods that use them allow for that.
 */
#include "pc/window/studio.h"

#include <utility>

#include "pc/trial/mode.h"
#include "pc/visuals/appearance/library.h"
#include "pc/window/application.h"

namespace morvek_pc::window {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_core::game::Game;

Status StudioSession::open_for_showcase() {
    if (!app_.studio.open()) {
        // The clip starts from default settings, keeping just the model directory and the volume,
        // so other options chosen by the user do not change how it looks.
        settings::Settings fresh;
        fresh.model_directory = app_.settings.model_directory;
        fresh.volume = app_.settings.volume;
        app_.settings = std::move(fresh);
        app_.studio.editor = level_editor::Editor::for_showcase();
        // Open refuses while a showcase runs.
        std::optional<demo::Player> player = std::exchange(app_.showcase.player, std::nullopt);
        Status opened = app_.studio.apply(*this, level_editor::Command{level_editor::Command::Open{}});
        app_.showcase.player = std::move(player);
        // Tested after the showcase player is back in place, so a failed open does not lose the
        // running clip.
        MORVEK_TRY(opened);
    }
    // Runs for later clips too, so each starts from the freshly loaded example even when the
    // studio was already open.
    return app_.studio.editor.load_showcase(app_.assets);
}

const morvek_assets::game::GameAssets& StudioSession::disc() const { return app_.assets; }

bool StudioSession::may_open() const { return !app_.showcase.player && !app_.benchmarks.running() && !app_.tiles.editor.open; }

// The notice goes to the frontend while there is one, otherwise to the in-game menu.
void StudioSession::refuse(std::string text) {
    if (app_.frontend)
        app_.frontend->notice = std::move(text);
    else
        app_.menu.notice = std::move(text);
}

Game& StudioSession::game() { return app_.campaign.game; }

settings::Settings& StudioSession::settings() { return app_.settings; }

debug::Debug& StudioSession::debug() { return app_.debug; }

::morvek_pc::audio::Audio* StudioSession::audio() { return app_.audio ? &*app_.audio : nullptr; }


// Loads the library at most once per view; with no view there is nothing to load and that counts
// as success.
Status StudioSession::load_library() {
    if (app_.view && !app_.view->library)
        MORVEK_TRY(app_.view->load_model_library(app_.assets, app_.campaign.game, app_.settings));
    return {};
}

const visuals::appearance::library::Library* StudioSession::library() const {
    return app_.view && app_.view->library ? &*app_.view->library : nullptr;
}

void StudioSession::set_scenery(std::vector<visuals::models::Scenery> materials) {
    if (app_.view) app_.view->scenery_materials = std::move(materials);
}

Result<morvek_assets::morvek2::DiscInput> StudioSession::open_second_game(const std::filesystem::path& disc) {
    return app_.morvek2_openers.second_game(disc);
}

// Swaps the preview in for the main game. The new campaign and debug tools are built first because
// those steps can fail, and at that point the application is still untouched.
Status StudioSession::put_aside(Game preview, int16_t character) {
    Application& app = app_;
    campaign::Campaign fresh = MORVEK_TRY(campaign::Campaign::create(app.campaign.options, app.assets, std::nullopt));
    fresh.game = std::move(preview);
    fresh.options.character = character;
    fresh.screen = campaign::screen::Playing{};
    fresh.pending.reset();
    debug::Debug tools = MORVEK_TRY(debug::Debug::create(fresh.game));
    // The recording and the rewind history belong to the outgoing game, so they are ended before
    // it is swapped out.
    app.recording.finish();
    app.rewind.clear(app.rewind_session);
    // Settings are copied, not moved, because the preview goes on using them; native and the
    // frontend are emptied for the time the studio is open.
    Aside held{
        .campaign = std::exchange(app.campaign, std::move(fresh)),
        .native = std::exchange(app.native, std::nullopt),
        .debug = std::exchange(app.debug, std::move(tools)),
        .frontend = std::exchange(app.frontend, std::nullopt),
        .view_state = std::nullopt,
        .settings = app.settings,
        .pause_diagnostic = std::exchange(app.pause_diagnostic, std::nullopt),
        .audio_state = std::nullopt,
        .paused = app.paused,
    };
    if (app.view) held.view_state = app.view->capture_state();
    if (app.audio) held.audio_state = app.audio->capture_state();
    app.halted = false;
    aside = std::move(held);
    app.menu.open = false;
    app.randomizer.editor.open = false;
    app.launcher.menu.connecting = false;
    return {};
}

// Does nothing when no game is aside, so a second call is harmless.
Status StudioSession::bring_back() {
    if (!aside) return {};
    Application& app = app_;
    Aside held = std::move(*aside);
    // Emptied before the restore begins, so an error further down does not leave a moved-from game
    // to be brought back again.
    aside.reset();
    app.campaign = std::move(held.campaign);
    app.settings = std::move(held.settings);
    app.frontend = std::move(held.frontend);
    app.debug = std::move(held.debug);
    app.paused = held.paused;
    app.pause_diagnostic = std::move(held.pause_diagnostic);
    // Not stored in Aside but derived: the main game is halted exactly when it had a pause
    // diagnostic.
    app.halted = app.pause_diagnostic.has_value();
    if (app.view) {
        app.view->scenery_materials.clear();
        app.view->preview_time.reset();
        // The campaign and settings must be back by now, since the view reloads from them. The
        // captured view state goes in last, on top of the reloaded game.
        MORVEK_TRY(app.view->reload(app.campaign.game, app.settings));
        MORVEK_TRY(app.view->settings(app.settings, app.campaign.game));
        if (held.view_state) app.view->restore_state(std::move(*held.view_state), app.campaign.game);
    }
    if (app.audio) {
        MORVEK_TRY(app.audio->reload(app.assets, app.campaign));
        app.audio->restore_playback(app.campaign, held.audio_state);
    }
    app.native = std::move(held.native);
    // Native gets the audio output, or null without audio, so this follows the audio's own reload.
    if (app.native) app.native->restore_after_studio(app.audio ? &app.audio->output : nullptr);
    // Clears the leftover step time and the frame clock, so the time spent in the studio is not
    // made up in a burst of game steps.
    app.step_accumulator = 0;
    app.reset_frame_clock();
    return {};
}

// Points into `aside`, so it is valid until bring_back empties it; null means the main game is not
// put aside.
const settings::Settings* StudioSession::main_settings() const { return aside ? &aside->settings : nullptr; }

void StudioSession::playing(int16_t character) {
    app_.campaign.options.character = character;
    app_.campaign.screen = campaign::screen::Playing{};
    app_.campaign.pending.reset();
}

void StudioSession::close_menus() {
    app_.menu.open = false;
    app_.controls.clear();
}

Result<bool> StudioSession::reload(const Game* previous, bool keep_options) {
    return main_game().reload_game_with_preview(previous, keep_options);
}

void StudioSession::hold(bool on) {
    app_.paused = on;
    app_.debug.pause_view = on;
}

// Applies the settings on each call, but restarts the preview just for a fresh build. A playtest
// clears the preview time; otherwise it is set to 0 for the studio to control through
// preview_time().
Status StudioSession::show(bool playtest, bool fresh) {
    Application& app = app_;
    if (!app.view) return {};
    MORVEK_TRY(app.view->settings(app.settings, app.campaign.game));
    if (!fresh) return {};
    if (playtest)
        app.view->preview_time.reset();
    else
        app.view->preview_time = 0.0f;
    app.view->prewarm_weather(app.campaign.game, app.settings, app.debug, 2);
    return {};
}

void StudioSession::preview_tick(uint64_t tick) {
    if (app_.view) app_.view->studio_preview_tick(tick, app_.campaign.game, app_.settings, app_.debug);
}

void StudioSession::preview_time(float seconds) {
    if (app_.view) app_.view->preview_time = seconds;
}

void StudioSession::seek_weather(uint16_t seconds, uint64_t tick) {
    if (app_.view) app_.view->seek_weather(seconds, tick, app_.campaign.game, app_.settings, app_.debug);
}

bool StudioSession::records_eligible() const {
    return trial::records_eligible(app_.settings, app_.debug, app_.campaign.game);
}

}  // namespace morvek_pc::window
