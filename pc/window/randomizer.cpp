// The main game as the randomizer's session, and the reload every newly
// built game goes through.
#include "pc/window/randomizer.h"

#include <cstdio>

#include "assets/format.h"
#include "pc/campaign/sound.h"
#include "pc/startup/select.h"
#include "pc/sheathing/sheathing.h"
#include "pc/settings_window/picker.h"
#include "pc/walking/walking.h"
#include "pc/window/application.h"
#include "pc/window/showcase.h"

namespace morvek_pc::window {

namespace {

constexpr const char* kRendererNotReady = "Renderer is not ready";

using morvek_assets::fail;
using startup::print_line;

}  // namespace

Status Application::apply_gameplay() {
    morvek_core::game::Game& game = campaign.game;
    auto& ai = game.intelligence;
    // A randomizer run plays with its own sight and enemy options.
    if (!campaign.randomized) {
        ai.sight_percent = settings.sight_percent;
        game.roster.keep_all_active = settings.keep_enemies_active;
        game.roster.reinforcement_limit = settings.reinforcement_limit == 0
                                              ? std::nullopt
                                              : std::optional<size_t>(settings.reinforcement_limit);
        game.roster.reinforcement_call = settings.reinforcement_call;
    }
    debug.sight_percent = ai.sight_percent;
    ai.independent_attacks = settings.independent_attacks;
    ai.quick_shuriken_dodge = settings.quick_shuriken_dodge;
    ai.strict_corpse_sight = settings.strict_corpse_sight;
    ai.guard_controls = settings.guard_controls;
    ai.guard_draw = settings.guard_draw;
    ai.circle_action = settings.circle_action;
    MORVEK_TRY(walking::configure(game, assets, settings.walking.enabled));
    MORVEK_TRY(sheathing::configure(game, assets, settings.sheathing));
    showcase::combat_into_game(game, settings);
    return {};
}

Result<bool> Application::reload_game_with_preview(const morvek_core::game::Game* studio_terrain, bool keep_options) {
    rewind.clear(rewind_session);
    release_pointer();
    if (frontend) frontend->leave();
    if (!keep_options) MORVEK_TRY(apply_gameplay());
    MORVEK_TRY(debug.reload(campaign.game));
    // 4. A sound bank that does not load leaves the mission silent, not unplayable.
    if (!studio_terrain && audio) {
        if (const Status reloaded = audio->reload(assets, campaign); !reloaded.ok())
            print_line(stderr, morvek_assets::format("Audio: {}", reloaded.error()));
        audio->screen(campaign::screen_number(campaign));
    }
    // 5. A run forces its plan's body, the default one when it has none.
    bool refreshed = false;
    if (view) {
        view->forced_model = campaign.randomized
                                 ? std::optional<std::string>(campaign.randomized->plan.player_model.value_or(""))
                                 : std::nullopt;
        if (studio_terrain) {
            const Result<bool> in_place = view->refresh_studio_terrain(*studio_terrain, campaign.game, settings);
            refreshed = in_place.ok() && in_place.value();
        }
        if (!refreshed) MORVEK_TRY(view->reload(campaign.game, settings));
    }
    reset_frame_clock();
    paused = false;
    halted = false;
    pause_diagnostic.reset();
    controls.clear();
    return refreshed;
}

bool RandomizerSession::blocked() const {
    return app_.showcase.player || app_.benchmarks.running() || app_.tiles.editor.open || app_.studio_session ||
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
    MORVEK_TRY(app_.reload_game_with_preview(nullptr, false));
    if (!app_.campaign.randomized) app_.open_title();
    // A body the player chose is set aside for the run's: say so.
    if (app_.campaign.randomized && !app_.settings.player_model.empty())
        app_.menu.notice = std::string(visuals::appearance::picker::kRandomizerBody);
    return {};
}

}  // namespace morvek_pc::window
