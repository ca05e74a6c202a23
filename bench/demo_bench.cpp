// The showcase scene set-ups, once per clip start: the tracking demo is
// dominated by its 90 settling updates on the kit mission.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <string_view>
#include <vector>

#include "core/game/game.h"
#include "pc/debug/debug.h"
#include "pc/demo/catalog.h"
#include "pc/demo/framing.h"
#include "pc/demo/player.h"
#include "pc/demo/scripts.h"
#include "pc/settings/settings.h"
#include "pc/window/demo/remake.h"
#include "pc/visuals/models/models.h"
#include "pc/window/demo/setups.h"
#include "pc/window/application.h"
#include "tests/support/application_builder.h"
#include "tests/support/mission_kit.h"
#include "tests/support/vertex_builder.h"

namespace {

using morvek_core::game::Game;

// The kit's game with two sword guards.
const Game& two_guards() {
    static const Game game = [] {
        morvek_test::MissionKit kit;
        kit.set_sword_guards(2);
        auto made = kit.game();
        if (!made.ok()) std::abort();
        return std::move(made).value();
    }();
    return game;
}

template <auto Setup>
void BM_DemoSetup(benchmark::State& state) {
    const Game& start = two_guards();
    for (auto _ : state) {
        state.PauseTiming();
        Game game = start;
        morvek_pc::demo::presentation::Scene scene;
        state.ResumeTiming();
        if (!Setup(game, scene).ok()) {
            state.SkipWithError("the set-up failed");
            break;
        }
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(BM_DemoSetup<morvek_pc::window::demo::behavior::setup>)->Name("BM_DemoBehaviorSetup")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoSetup<morvek_pc::window::demo::tracking::setup>)->Name("BM_DemoTrackingSetup")->Unit(benchmark::kMillisecond);

// The plant search of a stage of 500 model instances: every instance
// visited, the keyed ones boxed from their faces, ranked and framed.
void BM_DemoPlantSearch(benchmark::State& state) {
    namespace remake = morvek_pc::window::demo::remake;
    Game game = two_guards();
    const auto p = game.player_actor().position;
    game.assets.placements.edit().clear();
    for (int i = 0; i < 500; ++i) {
        const int32_t x = (i * 7919) % 40000 - 20000, z = (i * 104729) % 40000 - 20000;
        game.assets.placements.edit().push_back({.part = uint32_t(i % 2), .position = {p.x + x, p.y, p.z + z}});
    }
    const std::string key = "stages/" + game.assets.stage.folder + "/objects/1";
    const std::string_view keys[] = {key};
    const morvek_pc::visuals::models::Models models;
    for (auto _ : state) {
        morvek_pc::demo::presentation::Scene scene;
        if (!remake::stage_plants(morvek_pc::demo::remake::Feature::TreeVariation, keys, game, scene, models, {})
                 .ok()) {
            state.SkipWithError("no plant");
            break;
        }
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(BM_DemoPlantSearch)->Unit(benchmark::kMillisecond);

// The built-in showcase catalog, parsed at every use.
void BM_DemoCatalogParse(benchmark::State& state) {
    const auto text = morvek_pc::demo::catalog::builtin_text(morvek_pc::demo::catalog::Builtin::Showcase);
    for (auto _ : state) {
        auto clips = morvek_pc::demo::catalog::parse(text);
        if (!clips.ok()) {
            state.SkipWithError("the catalog failed");
            break;
        }
        benchmark::DoNotOptimize(clips);
    }
}
BENCHMARK(BM_DemoCatalogParse)->Unit(benchmark::kMillisecond);

// The framing search's worst case: 50,000 triangles, every candidate view
// blocked by a box around the focus that comes last in the list.
void BM_DemoFramingBlocked(benchmark::State& state) {
    morvek_test::VertexBuilder builder;
    for (int i = 0; i < 49988; ++i) {
        const float x = float(i % 200) * 500.0f + 40000.0f, z = float(i / 200) * 500.0f + 40000.0f;
        builder.triangle({x, 0, z}, {x + 400, 0, z}, {x, 0, z + 400});
    }
    const float h = 1000;
    builder.quad({-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h})
        .quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h})
        .quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h})
        .quad({h, -h, -h}, {h, -h, h}, {h, h, h}, {h, h, -h})
        .quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h})
        .quad({-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h});
    const auto triangles = builder.build();
    for (auto _ : state) {
        morvek_pc::demo::presentation::Scene scene;
        scene.distance = 3000;
        if (morvek_pc::demo::framing::unobstructed_area(scene, triangles, 200)) {
            state.SkipWithError("a view was found");
            break;
        }
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(BM_DemoFramingBlocked)->Unit(benchmark::kMillisecond);

// One clip tick of the clock and its scripted buttons.
void BM_DemoTick(benchmark::State& state) {
    auto clips = morvek_pc::demo::catalog::builtin();
    if (!clips.ok()) std::abort();
    morvek_pc::demo::Player player = morvek_pc::demo::Player::create(std::move(clips).value());
    player.reset(33);  // the simulation clip: its speed follows its sections
    uint64_t mask = 0;
    for (auto _ : state) {
        player.clock += 1'000'000'000;
        const auto n = player.step(false);
        mask += player.buttons(player.updates) + n.value_or(0);
        if (player.ticks > 60 * 14) player.reset(33);
    }
    benchmark::DoNotOptimize(mask);
}
BENCHMARK(BM_DemoTick)->Unit(benchmark::kNanosecond);

// A frame of a clip of each feature: its script, camera and readout.
void BM_DemoFrame(benchmark::State& state) {
    namespace catalog = morvek_pc::demo::catalog;
    const auto feature = catalog::Feature::Name(state.range(0));
    catalog::Clip clip;
    clip.id = "clip";
    clip.title = "Clip";
    clip.seconds = 20;
    clip.feature.name = feature;
    clip.shot = catalog::Shot::Wide;
    if (feature == catalog::Feature::Name::Cinematics) clip.shot = catalog::Shot::Cinematic;
    morvek_pc::demo::Player player = morvek_pc::demo::Player::create({clip});
    const Game& game = two_guards();
    morvek_pc::settings::Settings settings;
    morvek_pc::debug::Debug tools = morvek_pc::debug::Debug::defaults();
    state.SetLabel(std::string(enum_names(catalog::Feature::Name{})[size_t(feature)]));
    for (auto _ : state) {
        player.ticks = (player.ticks + 7) % 1200;
        morvek_pc::demo::presentation::animate(player, settings, &tools);
        auto camera = morvek_pc::demo::presentation::camera(player, game, true);
        auto readout = morvek_pc::demo::presentation::readout(player, settings, &tools);
        benchmark::DoNotOptimize(camera);
        benchmark::DoNotOptimize(readout);
    }
}
BENCHMARK(BM_DemoFrame)->DenseRange(0, 80)->Unit(benchmark::kMicrosecond);

// What a clip change waits for: a plain clip's game and its settling second.
void BM_DemoLoadGame(benchmark::State& state) {
    static const auto assets = morvek_test::MissionKit().game_assets();
    if (!assets.ok()) std::abort();
    morvek_pc::demo::catalog::Clip clip;
    clip.id = "clip";
    clip.title = "Clip";
    clip.seconds = 10;
    clip.mission = morvek_test::MissionKit::kMission;
    clip.feature.name = morvek_pc::demo::catalog::Feature::Name::Moon;
    morvek_pc::demo::Player player = morvek_pc::demo::Player::create({clip});
    for (auto _ : state) {
        auto loaded = player.load_game(*assets, std::nullopt, nullptr);
        if (!loaded.ok()) {
            state.SkipWithError("the clip did not load");
            break;
        }
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_DemoLoadGame)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Standard output sent to /dev/null for the object's life: each clip start
// prints its line.
struct Quiet {
    int saved = -1;
    Quiet() {
        std::fflush(stdout);
        saved = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~Quiet() {
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
    }
};

// The kit's application with its view (software GL) and a showcase of one
// guard clip; `body` runs inside the loop's first resume.
void with_showcase(benchmark::State& state, const std::function<void(morvek_pc::window::Application&)>& body) {
    namespace catalog = morvek_pc::demo::catalog;
    morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    morvek_test::ApplicationBuilder b;
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    auto built = b.build();
    if (!built.ok()) {
        state.SkipWithError(built.error().c_str());
        return;
    }
    auto app = std::move(built).value();
    catalog::Clip clip;
    clip.id = "blood";
    clip.title = "Blood";
    clip.seconds = 60000;  // longer than any measured run
    clip.mission = 1;
    clip.feature.name = catalog::Feature::Name::Blood;
    clip.shot = catalog::Shot::Guard;
    bool ran = false;
    morvek_test::deliver(*app, {}, [&](morvek_pc::host::platform::ActiveEventLoop&) {
        if (!app->view) return;
        ran = true;
        app->showcase.player = morvek_pc::demo::Player::create({clip});
        const Quiet quiet_out;
        if (const auto started = app->showcase.start(app->showcase_session); !started.ok()) {
            state.SkipWithError(started.error().c_str());
        } else {
            body(*app);
        }
        app->view.reset();
    }, KMOD_NONE, true, true);
    (void)quiet;
    if (!ran) state.SkipWithError("No view");
}

}  // namespace

// The pause a viewer sees between clips: a guard clip started on the kit.
void BM_DemoStartClip(benchmark::State& state) {
    with_showcase(state, [&](morvek_pc::window::Application& app) {
        for (auto _ : state) {
            if (const auto started = app.showcase.start(app.showcase_session); !started.ok()) {
                state.SkipWithError(started.error().c_str());
                break;
            }
        }
    });
}
BENCHMARK(BM_DemoStartClip)->Unit(benchmark::kMillisecond);

// One displayed frame of the guard clip: one clip tick (an update every
// second tick) at 100 %; 16 ticks (8 updates and 16 ticks of scripts) stand
// for the 8 updates a frame runs at 1600 %.
void BM_DemoRunFrames(benchmark::State& state) {
    const unsigned ticks = unsigned(state.range(0));
    with_showcase(state, [&](morvek_pc::window::Application& app) {
        for (auto _ : state) {
            app.showcase.player->clock += (unsigned __int128)ticks * 1'000'000'000u;
            app.showcase.run_frames(app.showcase_session);
            if (app.halted) {
                state.SkipWithError(app.pause_diagnostic.value_or("paused").c_str());
                break;
            }
            // A clip that ran out costs nothing a frame.
            if (app.showcase.player->halted) {
                state.SkipWithError("the clip ended");
                break;
            }
        }
        state.SetLabel(std::to_string(app.showcase.player->updates) + " updates");
    });
}
BENCHMARK(BM_DemoRunFrames)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
