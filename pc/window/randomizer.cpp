// The main game as the randomizer's session: a run given to the campaign or
// taken back, and the game reloaded after it.
#include "pc/window/randomizer.h"

#include <string>

#include "pc/settings_window/picker.h"
#include "pc/window/application.h"

namespace morvek_pc::window {

namespace {

constexpr const char* kRendererNotReady = "Renderer is not ready";

using morvek_assets::fail;

}  // namespace

bool RandomizerSession::blocked() const {
    return app_.showcase.player || app_.benchmarks.running() || app_.tiles.editor.open || app_.studio.open() ||
           app_.campaign.game.trial;
}

void RandomizerSession::opened() {
    app_.menu.open = false;
    app_.controls.clear();
}

void RandomizerSession::flush_recording() { app_.recording.flush(); }

Status RandomizerSession::start_run(const morvek_pc::randomizer::generate::Run& run) {
    if (!app_.view) return fail(kRendererNotReady);
    view::View& view = *app_.view;
    if (!view.library) MORVEK_TRY(view.load_model_library(app_.assets, app_.campaign.game, app_.settings));
    if (!view.library) return fail(kRendererNotReady);
    return app_.campaign.start_randomizer(run, app_.assets, *view.library);
}

Status RandomizerSession::end_run() {
    if (!app_.view) return fail(kRendererNotReady);
    return app_.campaign.end_randomizer(app_.assets);
}

Status RandomizerSession::reinstall() {
    app_.recording.flush();
    app_.recording.finish();
    app_.menu.open = false;
    MORVEK_TRY(main_game().reload_game_with_preview(nullptr, false));
    if (!app_.campaign.randomized) main_game().open_title();
    // A body the player chose is set aside for the run's: say so.
    if (app_.campaign.randomized && !app_.settings.player_model.empty())
        app_.menu.notice = std::string(visuals::appearance::picker::kRandomizerBody);
    return {};
}

}  // namespace morvek_pc::window
