// The benchmark run of the main window: what a run takes out of the
// application and what it puts back.
#include "pc/window/benchmark_run.h"

#include <memory>
#include <utility>

#include "pc/campaign/sound.h"
#include "pc/window/application.h"
#include "pc/window/benchmark/saved.h"

namespace morvek_pc::window {

using morvek_assets::fail;


// The refusals come back as text and nothing of the game is exchanged here. A showcase player that
// is already set blocks the start, so put_aside does not overwrite a running demo.
Status BenchmarkSession::may_start() {
    if (app_.studio.open()) return fail("Return from Level Studio before starting a benchmark");
    app_.rewind.clear(app_.rewind_session);
    if (app_.campaign.randomized) return fail("End the randomizer run before starting a benchmark");
    if (app_.showcase.player) return fail("Finish the current demo first");
    return {};
}

// The exchanged state travels inside the returned run as a shared pointer and comes back to
// put_back in the finished record.
Result<benchmark::Run> BenchmarkSession::put_aside(const benchmark::Options& options) {
    // Everything is built before anything is exchanged.
    demo::Player player = MORVEK_TRY(demo::Player::benchmark(options.seconds));
    campaign::Campaign fresh =
        MORVEK_TRY(campaign::Campaign::create(app_.campaign.options, app_.assets, std::nullopt));
    // The tools are made from the fresh game, so this has to come before that campaign is moved
    // into the application.
    debug::Debug tools = MORVEK_TRY(debug::Debug::create(fresh.game));
    if (!app_.view) return fail("Window is not ready");
    view::View& view = *app_.view;
    // The faulted flag stays as it is.
    auto saved = std::make_shared<BenchmarkSaved>();
    saved->campaign = std::exchange(app_.campaign, std::move(fresh));
    saved->debug = std::exchange(app_.debug, std::move(tools));
    // Settings are copied, not exchanged: the run starts from the user's current ones, and the
    // copy undoes whatever changes during it.
    saved->settings = app_.settings;
    saved->fault = std::exchange(app_.pause_diagnostic, std::nullopt);
    saved->recording = std::exchange(app_.recording.recorder, std::nullopt);
    saved->paused = app_.paused;
    saved->menu_open = app_.menu.open;
    if (options.size) {
        if (view.window()) view.window()->request_inner_size((*options.size)[0], (*options.size)[1]);
        MORVEK_TRY(view.resize((*options.size)[0], (*options.size)[1]));
    }
    benchmark::Run run = benchmark::Run::make(std::move(saved), options, app_.settings, view.renderer, view.adapter,
                                              view.size, view.artwork_status());
    // Once set, this player makes may_start refuse a second run, until put_back resets it.
    app_.showcase.player = std::move(player);
    return run;
}

demo::Player* BenchmarkSession::player() { return app_.showcase.player ? &*app_.showcase.player : nullptr; }

Status BenchmarkSession::start_clip() { return app_.showcase.start(app_.showcase_session); }

void BenchmarkSession::run_frames() { app_.showcase.run_frames(app_.showcase_session); }

bool BenchmarkSession::halted() const { return app_.halted; }

std::optional<std::string> BenchmarkSession::fault() const { return app_.pause_diagnostic; }

// Restores the saved state first, then applies a recommendation, and only then reloads the view
// and audio, so that both are rebuilt from the final campaign and settings.
Status BenchmarkSession::put_back(benchmark::Finished finished) {
    Application& app = app_;
    if (app.view) app.view->renderer.timing = finished.timing;
    const bool closes = finished.options.close_when_done;
    if (closes && finished.cancelled) app.exit_error = *finished.cancelled;
    // A recording held now is the run's own: flushed and closed first.
    app.showcase.player.reset();
    app.recording.finish();
    // The pointer form of any_cast gives null for another type instead of throwing, so a record
    // without this saved state skips the restore.
    if (auto* held = std::any_cast<std::shared_ptr<BenchmarkSaved>>(&finished.saved); held && *held) {
        BenchmarkSaved& saved = **held;
        app.campaign = std::move(saved.campaign);
        app.settings = std::move(saved.settings);
        app.debug = std::move(saved.debug);
        app.paused = saved.paused;
        // Halted is derived from the saved fault and must be read before the next line moves that
        // text away.
        app.halted = saved.fault.has_value();
        app.pause_diagnostic = std::move(saved.fault);
        app.menu.open = saved.menu_open;
        app.recording.recorder = std::move(saved.recording);
    }
    // Only an interactive run adopts what it tuned.
    Status pending;
    if (!closes && finished.recommendation) {
        const settings::library::Auto recommendation = *finished.recommendation;
        // A failure to save or write is kept in pending and returned only after the view, audio
        // and controls are back in step. If saving the preset fails, the settings stay as
        // restored.
        pending = app.presets.save_auto(recommendation);
        if (pending.ok()) {
            app.settings.graphics = recommendation.visual.graphics;
            app.settings.sharp_text = recommendation.visual.sharp_text;
            app.settings.retro = false;
            if (auto written = app.store.write(app.settings); !written.ok()) pending = fail(written.error());
        }
    }
    // Set ahead of the fallible reloads, because failed() reads it to choose where an error goes.
    app.exit_requested = closes;
    if (app.view) {
        MORVEK_TRY(app.view->reload(app.campaign.game, app.settings));
        MORVEK_TRY(app.view->settings(app.settings, app.campaign.game));
    }
    if (app.audio) {
        MORVEK_TRY(app.audio->reload(app.assets, app.campaign));
        app.audio->screen(campaign::screen_number(app.campaign));
        app.audio->master_volume(app.audio->fast_forwarding ? 0 : app.settings.volume);
    }
    app.controls.clear();
    app.sync_pause();
    app.update_view();
    MORVEK_TRY(pending);
    // The run's own error is reported last, so a restore or save failure takes precedence over it.
    if (finished.error) return fail(*finished.error);
    return {};
}

void BenchmarkSession::failed(std::string text) {
    // An application about to exit keeps the text as its exit error; otherwise the text goes
    // through pause_error.
    if (app_.exit_requested)
        app_.exit_error = std::move(text);
    else
        app_.pause_error(std::move(text));
}

}  // namespace morvek_pc::window
