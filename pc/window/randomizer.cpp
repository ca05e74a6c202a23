// The randomizer menu, and the reload every newly built game goes through.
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

constexpr std::string_view kFinishModeFirst = "Finish the demo or benchmark first";
constexpr std::string_view kRendererNotReady = "Renderer is not ready";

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

namespace {

// The modes during which the randomizer stays shut.
bool randomizer_blocked(const Application& app) {
    return app.showcase || app.benchmarks.running() || app.tiles.editor.open || app.studio.open() ||
           app.campaign.game.trial;
}

}  // namespace

void Application::toggle_randomizer() {
    if (randomizer_blocked(*this)) return;
    randomizer.open = !randomizer.open;
    if (randomizer.open) {
        menu.open = false;
        controls.clear();
    }
    release_pointer();
    recording.flush();
    sync_pause();
    update_view();
}

void Application::randomizer_action(const randomizer::menu::Event& event) {
    const auto refuse = [&](std::string text) {
        randomizer.notice = std::move(text);
        randomizer.open = true;
        sync_pause();
    };
    if (randomizer_blocked(*this)) return refuse(std::string(kFinishModeFirst));
    if (!view) return refuse(std::string(kRendererNotReady));
    if (const auto* start = std::get_if<randomizer::menu::Event::Start>(&event.change)) {
        if (!view->library)
            if (const Status loaded = view->load_model_library(assets, campaign.game, settings); !loaded.ok())
                return refuse(loaded.error());
        if (!view->library) return refuse(std::string(kRendererNotReady));
        if (const Status started = campaign.start_randomizer(start->run, assets, *view->library); !started.ok())
            return refuse(started.error());
        randomizer.started(start->run);
    } else {
        if (const Status ended = campaign.end_randomizer(assets); !ended.ok()) return refuse(ended.error());
        randomizer.open = false;
    }
    recording.flush();
    recording.finish();
    menu.open = false;
    if (const Result<bool> reloaded = reload_game_with_preview(nullptr, false); !reloaded.ok())
        return refuse(reloaded.error());
    if (!campaign.randomized) open_title();
    // A body the player chose is set aside for the run's: say so.
    if (campaign.randomized && !settings.player_model.empty())
        menu.notice = std::string(visuals::appearance::picker::kRandomizerBody);
    sync_pause();
    update_view();
}

Status Application::native_toggle_randomizer() {
    if (!native) return morvek_assets::fail("Morvek 2 is not running");
    morvek2::native::Native& n = *native;
    morvek_pc::morvek2::native::preferences::Host host{
        n.playback, settings, controls, audio ? &audio->output : nullptr,
        view && view->library ? &*view->library : nullptr, paused};
    std::optional<std::filesystem::path> dravel_disc;
    if (!disc_path.empty()) dravel_disc = disc_path;
    MORVEK_TRY(n.menu.toggle_randomizer(host, dravel_disc));
    controls.clear();
    sync_pause();
    return {};
}

}  // namespace morvek_pc::window
