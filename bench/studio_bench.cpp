// Level Studio in the main window on the kit: what a player waits for after
// F5 (the project built into a game, a tile mission and a campaign stage),
// and the studio's own work beside every playtest update (the defeated
// flags and the event runtime over 64 events), next to that update.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "pc/window/application.h"
#include "tests/support/application_builder.h"
#include "tests/support/mission_kit.h"
#include "tests/support/studio_project.h"

namespace {

using morvek_pc::level_editor::Command;
using morvek_pc::window::Application;
namespace project = morvek_pc::level_editor::project;
namespace triggers = morvek_pc::level_editor::project::triggers;
namespace actions = morvek_pc::level_editor::project::actions;
namespace studio = morvek_test::studio;

// The kit's title with Level Studio open on its first-start tile project,
// changed by `change`, or none with the benchmark skipped.
std::unique_ptr<Application> studio_on(benchmark::State& state, morvek_test::ApplicationBuilder& b,
                                       const std::function<void(project::Project&)>& change) {
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    (void)quiet;
    auto app = b.built();
    if (!app) {
        state.SkipWithError("The kit did not build");
        return nullptr;
    }
    app->studio.act(app->studio_session, Command{Command::Open{}});
    if (!app->studio.open()) {
        state.SkipWithError(app->studio.editor.status.c_str());
        return nullptr;
    }
    project::Project p = app->studio.editor.project;
    change(p);
    if (const auto selected = app->studio.editor.select(p, app->assets); !selected.ok()) {
        state.SkipWithError(std::string(selected.error()).c_str());
        return nullptr;
    }
    return app;
}

// The campaign project on the kit's own stage.
void kit_campaign(project::Project& p) {
    p = studio::campaign_project();
    p.campaign->source = morvek_pc::level_editor::campaign::sources::Morvek{morvek_test::kKitStage, 1};
    p.campaign->terrain.clear();
}

// Arg 0: the tile mission; 1: the campaign stage.
void BM_StudioBuildPlaytest(benchmark::State& state) {
    morvek_test::ApplicationBuilder b;
    auto app = studio_on(state, b, state.range(0) ? kit_campaign : [](project::Project&) {});
    if (!app) return;
    for (auto _ : state) {
        auto built = app->studio.build(app->studio_session, false);
        if (!built.ok()) {
            state.SkipWithError(std::string(built.error()).c_str());
            return;
        }
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_StudioBuildPlaytest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The tile project with 64 events that wait the whole playtest: on a flag,
// on a late tick and on the player entering a far corner; each with two
// cues.
void waiting_project(project::Project& p) {
    for (uint64_t e = 0; e < 64; ++e) {
        project::Trigger trigger;
        switch (e % 3) {
            case 0: trigger = triggers::Flag{"never", true}; break;
            case 1: trigger = triggers::AfterTicks{100'000}; break;
            default: trigger = triggers::Enter{{-320000, -320000, -320000}, {-319000, -319000, -319000}}; break;
        }
        studio::add_event(p, trigger,
                          {studio::cue(actions::Flag{"seen", true}), studio::cue(actions::Message{"Seen", 30}, 5)});
    }
}

// Starts the playtest again when it has ended; `timed` inside the measured
// loop, where the restart is left out of the figure (the harness refuses a
// pause outside it).
bool testing(benchmark::State& state, Application& app, bool timed) {
    if (app.studio.editor.testing) return true;
    if (timed) state.PauseTiming();
    app.studio.act(app.studio_session, Command{Command::Playtest{}});
    if (timed) state.ResumeTiming();
    if (app.studio.editor.testing) return true;
    state.SkipWithError(app.studio.editor.status.c_str());
    return false;
}

// The studio's tick alone, a fresh game tick each time (the runtime skips a
// tick it has seen): the defeated flags of the tracked actors and the 64
// triggers, none of which fires. The game itself does not run; only its
// tick counter advances, back to the playtest's first tick with the events'
// state of a fresh playtest well before the late tick's event is due.
void BM_StudioTick64Events(benchmark::State& state) {
    morvek_test::ApplicationBuilder b;
    auto app = studio_on(state, b, waiting_project);
    if (!app || !testing(state, *app, false)) return;
    uint64_t& tick = app->campaign.game.tick;
    const uint64_t first = tick;
    for (auto _ : state) {
        if (tick - first >= 50'000) {
            state.PauseTiming();
            tick = first;
            app->studio.editor.runtime = {};
            state.ResumeTiming();
        }
        ++tick;
        if (const auto ticked = app->studio.tick(app->studio_session); !ticked.ok()) {
            state.SkipWithError(std::string(ticked.error()).c_str());
            return;
        }
    }
    if (app->studio.editor.runtime.last_tick != tick || !app->studio.editor.runtime.queue.empty()) {
        state.SkipWithError("The studio's tick skipped a tick or fired an event");
        return;
    }
    state.counters["tracked"] = double(app->studio.opened->actor_slots.size());
}
BENCHMARK(BM_StudioTick64Events)->Unit(benchmark::kMicrosecond);

// One whole playtest update, the studio's tick included: the tick's share
// is the figure above over this one.
void BM_StudioPlaytestUpdate(benchmark::State& state) {
    morvek_test::ApplicationBuilder b;
    auto app = studio_on(state, b, waiting_project);
    if (!app || !testing(state, *app, false)) return;
    for (auto _ : state) {
        if (!testing(state, *app, true)) return;
        benchmark::DoNotOptimize(app->play.game_tick(0));
    }
}
BENCHMARK(BM_StudioPlaytestUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
