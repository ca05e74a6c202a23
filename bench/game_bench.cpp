// A whole mission: building the kit's full-cast game (30 layout guards) from
// its loaded assets, and stepping it with a scripted pad. The assets are
// copied outside the timed part, since the game consumes them.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets/executable.h"
#include "bench/allocations.h"
#include "bench/restarts.h"
#include "bench/median.h"
#include "core/game/game.h"
#include "core/packets.h"
#include "pc/campaign/campaign.h"
#include "pc/debug/debug.h"
#include "tests/support/mission_kit.h"
#include "tests/support/script_builder.h"
#include "tests/support/share.h"
#include "tests/support/shared_corners.h"

namespace {

using namespace morvek_core;
namespace t = morvek_test;

constexpr uint32_t kSeed = 0x5EED;

// The scripted pad: forward for a second, a turn, a second idle.
uint16_t scripted_pad(uint64_t update) {
    switch ((update / 30) % 4) {
    case 0: return 0x1000;
    case 1: return 0x1000 | 0x2000;
    case 2: return 0x0000;
    default: return 0x4000;
    }
}

void BM_GameWithRandom(benchmark::State& state) {
    const t::MissionKit kit(true);
    const auto assets = kit.mission_assets();
    const auto executable = kit.executable();
    if (!assets.ok() || !executable.ok()) {
        state.SkipWithError("the kit mission does not load");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = *assets;
        state.ResumeTiming();
        auto game = game::Game::with_random(std::move(copy), *executable, 0, random::Random(kSeed));
        if (!game.ok()) {
            state.SkipWithError(game.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(game->player);
    }
}
BENCHMARK(BM_GameWithRandom)->Unit(benchmark::kMicrosecond);

// The update of the full-cast mission. With the argument 1 every actor is
// woken as the activation wakes those near the player, so the whole cast
// runs the actor pass until the first activation pass (clock 30) lays those
// beyond its distances to rest again, within the warm-up; 0 steps the game
// as the stage setup leaves it. The scripted pad walks the hero among the
// guards, who fell him some 600 updates after the warm-up; the game then
// starts again from where the warm-up left it (`Restarts`). The heap allocations of the steady
// state, after a warm-up that grows the lists, are counted and must be none.
void BM_GameStep(benchmark::State& state) {
    const t::MissionKit kit(true);
    auto game = kit.game(kSeed);
    if (!game.ok()) {
        state.SkipWithError(game.error().c_str());
        return;
    }
    if (state.range(0) == 1) {
        for (size_t id : game->roster.live) {
            actor::Actor& a = *game->roster.get_mut(id);
            a.attribute &= uint16_t(~actor::kDormant);
            game->scene.models.at(a.models.front()).flags |= scene::kHasSlot;
        }
    }
    uint64_t update = 0;
    for (; update < 300; ++update) {
        if (auto stepped = game->step(scripted_pad(update)); !stepped.ok()) {
            state.SkipWithError(stepped.error().c_str());
            return;
        }
    }
    const game::Game start = *game;
    const uint64_t first = update;
    uint64_t timed = 0;
    morvek_bench::Restarts restarts;
    const uint64_t before = morvek_bench::allocations.load();
    for (auto _ : state) {
        if (game->events.outcome != game::events::Outcome::Running) {
            restarts.from(state, *game, start);
            update = first;
        }
        auto stepped = game->step(scripted_pad(update++));
        if (!stepped.ok()) {
            state.SkipWithError(stepped.error().c_str());
            return;
        }
        ++timed;
    }
    const uint64_t allocated = morvek_bench::allocations.load() - before - restarts.allocations;
    state.counters["updates"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocations_per_update"] = double(allocated) / double(timed ? timed : 1);
    state.counters["restarts"] = double(restarts.count);
}
BENCHMARK(BM_GameStep)->Arg(0)->Arg(1);

// The hero standing at the start of the full-cast mission with 19 guards
// in view (the game the rewind benchmarks record, 300 updates in): every
// drawn guard's part frames found each update, and counted for the packet
// budget on the update that samples it (one of the 30). The guards soon
// close in and fight, so each iteration plays the 300 updates again from
// the kit's game (untimed: the memos warm as in play) and times the next
// 30 alone, in thread CPU time: `update_us` and
// `updates/s` are the median update, `drawn` the median count of actors
// drawn. With `again`, those 30 updates are first played untimed and the
// game set back to where they began (an assignment keeps the memos), so
// that the timed ones meet every pose a second time, as a cast idling in
// its loop does: beside the first figure it prices the poses met first.
void standing(benchmark::State& state, bool again, const game::Game& from = t::MissionKit::shared(true)) {
    const auto now_us = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
    };
    constexpr int kRun = 30;
    std::vector<double> times, drawn;
    for (auto _ : state) {
        game::Game game = from;
        for (uint32_t i = 0; i < 300; ++i)
            if (auto stepped = game.step(0); !stepped.ok()) return state.SkipWithError(stepped.error().c_str());
        if (again) {
            const game::Game start = game;
            for (int i = 0; i < kRun; ++i)
                if (auto stepped = game.step(0); !stepped.ok()) return state.SkipWithError(stepped.error().c_str());
            game = start;
        }
        double spent = 0;
        for (int i = 0; i < kRun; ++i) {
            const double before = now_us();
            auto stepped = game.step(0);
            const double after = now_us();
            if (!stepped.ok()) return state.SkipWithError(stepped.error().c_str());
            times.push_back(after - before);
            drawn.push_back(double(game.visible_actors.size()));
            spent += after - before;
        }
        state.SetIterationTime(spent / 1e6);
    }
    const double update = morvek_bench::median(times);
    state.counters["update_us"] = update;
    state.counters["updates/s"] = update > 0 ? 1e6 / update : 0;
    state.counters["drawn"] = morvek_bench::median(drawn);
}

void BM_GameStepStanding(benchmark::State& state) { standing(state, false); }
BENCHMARK(BM_GameStepStanding)->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GameStepStandingAgain(benchmark::State& state) { standing(state, true); }
BENCHMARK(BM_GameStepStandingAgain)->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Corners read for each vertex, over the faces the count reads.
double corners_per_vertex(const std::vector<const morvek_assets::model::Geometry*>& models) {
    double corners = 0, vertices = 0;
    for (const auto* g : models) {
        vertices += double(g->vertices.size());
        for (const auto& face : g->faces) {
            if (packets::lit(face)) break;
            corners += double(face.corners.size());
        }
    }
    return vertices > 0 ? corners / vertices : 0;
}

// BM_GameStepStanding with the mission's bodies as an indexed mesh stores
// them, each part's equal vertices one shared by its faces (a player's
// disc may hold such bodies; the kit's faces share no corner): the same
// positions and faces, so each update's packet bytes must be the plain
// run's, which the set-up checks for every update it times.
void BM_GameStepStandingShared(benchmark::State& state) {
    game::Game shared = t::MissionKit::shared(true);
    shared.assets.models = t::share(t::share_corners(*shared.assets.models));
    game::Game plain = t::MissionKit::shared(true), check = shared;
    plain.drawing.counting.every_update = check.drawing.counting.every_update = true;
    for (uint32_t i = 0; i < 330; ++i) {
        auto stepped = plain.step(0);
        if (stepped.ok()) stepped = check.step(0);
        if (!stepped.ok()) return state.SkipWithError(stepped.error().c_str());
        if (plain.drawing.bytes != check.drawing.bytes)
            return state.SkipWithError(("packet bytes differ at update " + std::to_string(i)).c_str());
    }
    standing(state, false, shared);
    std::vector<const morvek_assets::model::Geometry*> models;
    for (const auto& [kind, parts] : *shared.assets.models)
        for (const auto& part : parts)
            for (const auto& g : part.geometry) models.push_back(&g);
    state.counters["corners_per_vertex"] = corners_per_vertex(models);
}
BENCHMARK(BM_GameStepStandingShared)->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The packet count alone of the drawn cast's bodies in the standing run's
// last pose (300 updates in), every part counted under the camera: their
// bodies as the kit has them (0), sharing their corners as in
// BM_GameStepStandingShared (1), and sharing more, their vertices first
// moved onto a grid of 48 or 160 units (2, 3: other counts, but the work of
// bodies of that many corners to a vertex); sixteen lanes at a time where
// the processor has them (1) or eight (0). Each body's pose is new to the
// count.
void BM_DrawnBodiesCount(benchmark::State& state) {
    game::Game game = t::MissionKit::shared(true);
    for (uint32_t i = 0; i < 300; ++i)
        if (auto stepped = game.step(0); !stepped.ok()) return state.SkipWithError(stepped.error().c_str());
    auto models = *game.assets.models;
    const int grid = state.range(0) == 2 ? 48 : state.range(0) == 3 ? 160 : 1;
    if (grid > 1)
        for (auto& [kind, parts] : models)
            for (auto& part : parts)
                for (auto& g : part.geometry)
                    for (auto& v : g.vertices)
                        for (auto& c : v) c = int16_t(c / grid * grid);
    const auto bodies = state.range(0) == 0 ? game.assets.models : t::share(t::share_corners(models));
    struct Drawn {
        const std::vector<morvek_assets::model::Part>* parts;
        std::vector<size_t> which;
        std::vector<math::Matrix> frames;
        bool far;
    };
    std::vector<Drawn> drawn;
    for (const size_t id : game.visible_actors) {
        const actor::Actor& a = *game.roster.get(id);
        const auto found = bodies->find(a.mesh_kind);
        if (found == bodies->end()) return state.SkipWithError("a drawn actor has no body");
        Drawn d{&found->second, {}, *a.part_matrices, a.draw_fog};
        for (size_t i = 0; i < d.parts->size() && i < d.frames.size(); ++i)
            if (!(*d.parts)[i].geometry.empty()) d.which.push_back(i);
        drawn.push_back(std::move(d));
    }
    std::vector<const morvek_assets::model::Geometry*> counted_models;
    for (const Drawn& d : drawn)
        for (const size_t i : d.which) counted_models.push_back(&(*d.parts)[i].geometry.front());
    // The width asked for while this runs, the default again after it.
    struct Lanes {
        explicit Lanes(bool wide) { packets::detail::allow_wide_lanes(wide); }
        ~Lanes() { packets::detail::allow_wide_lanes(true); }
    } lanes(state.range(1) == 1);
    packets::CountMemo memo;
    uint32_t total = 0;
    for (auto _ : state) {
        for (const Drawn& d : drawn) {
            auto counted = memo.parts_tmd(*d.parts, d.which, d.frames, game.camera.view, d.far);
            if (!counted.ok()) return state.SkipWithError(counted.error().c_str());
            total += *counted;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(drawn.size()));
    state.counters["bodies"] = double(drawn.size());
    state.counters["corners_per_vertex"] = corners_per_vertex(counted_models);
}
BENCHMARK(BM_DrawnBodiesCount)->ArgsProduct({{0, 1, 2, 3}, {1, 0}});

// BM_GameStep/0 with the debug tools' refresh after every update, as the
// shell runs it: the difference is the tools' share (one trail sample, the
// rows rewritten in place). A decided mission starts again as there.
void BM_GameStepWithTools(benchmark::State& state) {
    const t::MissionKit kit(true);
    auto game = kit.game(kSeed);
    if (!game.ok()) return state.SkipWithError(game.error().c_str());
    auto tools = morvek_pc::debug::Debug::create(*game);
    if (!tools.ok()) return state.SkipWithError(tools.error().c_str());
    uint64_t update = 0;
    for (; update < 300; ++update) {
        if (auto stepped = game->step(scripted_pad(update)); !stepped.ok())
            return state.SkipWithError(stepped.error().c_str());
        (void)tools->update(*game);
    }
    const game::Game start = *game;
    const uint64_t first = update;
    morvek_bench::Restarts restarts;
    for (auto _ : state) {
        if (game->events.outcome != game::events::Outcome::Running) {
            restarts.from(state, *game, start);
            update = first;
        }
        auto stepped = game->step(scripted_pad(update++));
        if (!stepped.ok()) return state.SkipWithError(stepped.error().c_str());
        auto refreshed = tools->update(*game);
        if (!refreshed.ok()) return state.SkipWithError(refreshed.error().c_str());
    }
    state.counters["updates"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["restarts"] = double(restarts.count);
}
BENCHMARK(BM_GameStepWithTools);

// The same mission's update through the campaign, as the shell runs every
// update: started from the launcher's shop with the benchmark's seed, then
// stepped with the scripted pad. Beside BM_GameStep/0 it prices the
// campaign's own share; the steady state must allocate nothing. As there,
// a mission that ends (the hero felled) starts again from the warmed-up
// campaign.
void BM_CampaignTick(benchmark::State& state) {
    namespace campaign = morvek_pc::campaign;
    const t::MissionKit kit(true);
    const auto assets = kit.game_assets();
    if (!assets.ok()) {
        state.SkipWithError(assets.error().c_str());
        return;
    }
    morvek_pc::session::Options options;
    options.mission = t::MissionKit::kMission;
    options.layout = 0;
    auto made = campaign::Campaign::create(options, *assets, std::nullopt);
    if (!made.ok()) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    campaign::Campaign& run = *made;
    run.starting_seed = kSeed;
    for (const auto command : {campaign::Command::Confirm, campaign::Command::Confirm}) {
        if (auto acted = run.action(command, *assets); !acted.ok()) {
            state.SkipWithError(acted.error().c_str());
            return;
        }
    }
    if (!std::holds_alternative<campaign::screen::Playing>(run.screen)) {
        state.SkipWithError("the mission does not start");
        return;
    }
    uint64_t update = 0;
    for (; update < 300; ++update) {
        if (auto ticked = run.tick(scripted_pad(update)); !ticked.ok()) {
            state.SkipWithError(ticked.error().c_str());
            return;
        }
    }
    const campaign::Campaign start = run;
    const uint64_t first = update;
    uint64_t timed = 0;
    morvek_bench::Restarts restarts;
    const uint64_t before = morvek_bench::allocations.load();
    for (auto _ : state) {
        if (!std::holds_alternative<campaign::screen::Playing>(run.screen)) {
            restarts.from(state, run, start);
            update = first;
        }
        auto ticked = run.tick(scripted_pad(update++));
        if (!ticked.ok()) {
            state.SkipWithError(ticked.error().c_str());
            return;
        }
        ++timed;
    }
    const uint64_t allocated = morvek_bench::allocations.load() - before - restarts.allocations;
    state.counters["updates"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocations_per_update"] = double(allocated) / double(timed ? timed : 1);
    state.counters["restarts"] = double(restarts.count);
}
BENCHMARK(BM_CampaignTick);

// The activation pass of the full-cast mission, once a second: the 30
// guards awake around the player, 3,000 to 16,500 away, the budget at its
// lowest, so every rule runs and the far ones are counted against it.
void BM_GameActivate(benchmark::State& state) {
    const t::MissionKit kit(true);
    auto game = kit.game(kSeed);
    if (!game.ok()) {
        state.SkipWithError(game.error().c_str());
        return;
    }
    const math::Vector3<int32_t> at = game->player_actor().position;
    int32_t offset = 3000;
    for (size_t id : game->roster.live) {
        if (id == game->player) continue;
        actor::Actor& a = *game->roster.get_mut(id);
        a.attribute &= uint16_t(~actor::kDormant);
        game->scene.models.at(a.models.front()).flags |= scene::kHasSlot;
        if (a.kind != t::kGuardKind) continue;
        a.position = {at[0] + offset, at[1], at[2]};
        offset += 450;
    }
    game->drawing.step = drawing::Step::Normal;
    game->drawing.sampled = 65536;
    for (auto _ : state) {
        game->clock = 60;
        if (auto passed = game->activate(); !passed.ok()) {
            state.SkipWithError(passed.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(game->activation.count);
    }
}
BENCHMARK(BM_GameActivate);

// An update of a running scene on stage 10: a 60-byte caption (argument 0
// in the stage font, 1 in Japanese), all six tanka shown, the camera
// turning. A Japanese caption is drawn into video memory when it first
// shows; the check is that later updates never draw it again.
void BM_CinematicUpdate(benchmark::State& state) {
    const bool japanese = state.range(0) == 1;
    std::string caption;
    if (japanese) {
        for (int k = 0; k < 30; ++k) caption += "\x82\xA0";
    } else {
        caption = "The lord of the castle waits in the keep; go quietly, ninja!";
    }
    const t::MissionKit kit;
    auto game = kit.game(kSeed);
    if (!game.ok() || caption.size() != 60) {
        state.SkipWithError(game.ok() ? "the caption is not 60 bytes" : game.error().c_str());
        return;
    }
    game->assets.stage.index = 10;
    game->assets.tanka_images.assign(6, morvek_assets::texture::Image{0x10, 0x7A40, {0, 0}, 48, 120});
    const auto script = t::CadBuilder().sequence(1).record(6, 2, {}, 8).text(caption).wait(32000).bytes();
    if (auto used = t::MissionKit::use_cutscene(*game, script); !used.ok()) {
        state.SkipWithError(used.error().c_str());
        return;
    }
    auto started = game->start_cinematic(1);
    if (!started.ok() || !*started) {
        state.SkipWithError("the scene does not start");
        return;
    }
    game->cinematic.tanka.fill(true);
    for (int n = 0; n < 30; ++n) {
        if (auto stepped = game->step(0); !stepped.ok()) {
            state.SkipWithError(stepped.error().c_str());
            return;
        }
    }
    const uint64_t revision = game->assets.vram.revision;
    for (auto _ : state) {
        game->cinematic.elapsed = 1;
        auto stepped = game->step(0);
        if (!stepped.ok()) {
            state.SkipWithError(stepped.error().c_str());
            return;
        }
    }
    if (game->assets.vram.revision != revision) state.SkipWithError("the caption was drawn again");
    state.counters["sprites"] = double(game->cinematic.sprites.size());
}
BENCHMARK(BM_CinematicUpdate)->Arg(0)->Arg(1);

// The HUD and the open minimap of the full-cast mission, as the update's
// step 25 runs them: a stocked item panel, bandages, the player's gauge,
// five requested gauges and the strain indicator; the map with the
// player's marker. Allocations after the warm-up must be none.
void BM_GameHud(benchmark::State& state) {
    const t::MissionKit kit(true);
    auto game = kit.game(kSeed);
    if (!game.ok()) {
        state.SkipWithError(game.error().c_str());
        return;
    }
    actor::Actor& player = game->player_actor();
    for (size_t k = 0; k < 12; ++k) player.inventory[k] = uint8_t(3 + 20 * k);
    player.bleeding.emplace();
    player.bleeding->settings.enabled = true;
    player.bleeding->bandages = 12;
    const auto once = [&](int32_t clock) {
        for (size_t id = 1; id <= 5; ++id) game->hud.request_life(id, 40, 100);
        const hud::Context shown{game->assets, game->effects, game->math, game->drawing.bytes};
        game->effects.sounds.clear();
        game->drawing.bytes = 0;
        if (auto s = game->hud.step(player, 12000 - clock % 24000, clock, shown); !s.ok()) return s;
        return game->hud.map.step(true, player, game->items, game->scene, game->hud.sprites, shown);
    };
    int32_t clock = 0;
    for (; clock < 30; ++clock)
        if (auto s = once(clock); !s.ok()) {
            state.SkipWithError(s.error().c_str());
            return;
        }
    const uint64_t before = morvek_bench::allocations.load();
    for (auto _ : state) {
        if (auto s = once(clock++); !s.ok()) {
            state.SkipWithError(s.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(game->hud.sprites.data());
    }
    state.counters["sprites"] = double(game->hud.sprites.size());
    state.counters["allocations_per_update"] =
        double(morvek_bench::allocations.load() - before) / double(state.iterations() ? state.iterations() : 1);
}
BENCHMARK(BM_GameHud);

// The update's sound cues: 30 voice requests of the awake cast around the
// player, a few extra sounds and a fire, into the host's reused list.
void BM_GameAudio(benchmark::State& state) {
    const t::MissionKit kit(true);
    auto game = kit.game(kSeed);
    if (!game.ok()) {
        state.SkipWithError(game.error().c_str());
        return;
    }
    const actor::Actor& player = game->player_actor();
    const audio::Listener ears{player.position, player.rotation[1], std::nullopt};
    game->intelligence.voices.clear();
    int32_t offset = 500;
    for (size_t id : game->roster.live) {
        actor::Actor& a = *game->roster.get_mut(id);
        a.attribute &= uint16_t(~actor::kDormant);
        const math::Vector3<int32_t> at{player.position.x + offset, player.position.y, player.position.z - offset};
        offset += 400;
        game->intelligence.voices.push_back({id, int16_t(id % 16), at, ears});
    }
    while (game->intelligence.voices.size() < 30) game->intelligence.voices.push_back(game->intelligence.voices.back());
    game->intelligence.voices.resize(30);
    const std::vector<effects::Sound> extra = {
        {player.position, 11}, {{player.position.x + 3000, 0, player.position.z}, 27}, {player.position, 39}};
    game->effects.damage_flashes = {{player.position.x, player.position.y, player.position.z - 2500}};
    const audio::BurningSound burning;
    std::vector<audio::SourcedSound> out;
    if (auto s = game->audio(out, std::nullopt, extra, burning); !s.ok()) {
        state.SkipWithError(s.error().c_str());
        return;
    }
    const uint64_t before = morvek_bench::allocations.load();
    for (auto _ : state) {
        if (auto s = game->audio(out, std::nullopt, extra, burning); !s.ok()) {
            state.SkipWithError(s.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["sounds"] = double(out.size());
    state.counters["allocations_per_update"] =
        double(morvek_bench::allocations.load() - before) / double(state.iterations() ? state.iterations() : 1);
}
BENCHMARK(BM_GameAudio);

// A tile mission of ten placements on the kit's variant, the player
// standing on a crumbling floor beside a plate, two launchers on the map:
// argument 0 is the whole update, averaged over whole seconds so that the
// activation and the plates count once in 30; argument 1 is the tile
// mission's own work of those updates alone (activation, traps, the timer
// and markers, the finish step), without the rest of the update.
void BM_TileMissionUpdate(benchmark::State& state) {
    const t::MissionKit kit;
    namespace mission = morvek_assets::trial::mission;
    std::vector<mission::Placement> cast;
    for (int16_t k = 0; k < 9; ++k)
        cast.push_back({k % 3 == 0 ? t::kCitizenKind : t::kGuardKind,
                        {int16_t(7 + k), int16_t(4 + k % 3)},
                        {{{int16_t(7 + k), int16_t(4 + k % 3)}, 1, 1}, {{int16_t(7 + k), 12}, 0, 0}}});
    auto setup = t::MissionKit::tile_setup(mission::Objective::EliminateEnemies, cast);
    setup.cell_codes[32 * 5 + 6] = 0xFF;
    setup.cell_codes[32 * 2 + 9] = 0x12;
    setup.cell_codes[32 * 20 + 3] = 0x31;
    setup.ornaments = {{{5, 5}, 0}};
    auto game = kit.tile_game(setup, kSeed);
    if (!game.ok()) {
        state.SkipWithError(game.error().c_str());
        return;
    }
    const bool own_work = state.range(0) == 1;
    const auto update = [&]() -> morvek_assets::Status {
        if (!own_work) return game->step(0);
        if (game->clock % 30 == 0) MORVEK_TRY(game->activate_trial(false));
        game->hud.sprites.clear();
        game->draw_trial_hud();
        MORVEK_TRY(game->trial_traps());
        return game->trial_finish();
    };
    for (int n = 0; n < 60; ++n)
        if (auto s = game->step(0); !s.ok()) {
            state.SkipWithError(s.error().c_str());
            return;
        }
    const game::Game start = *game;
    for (auto _ : state) {
        state.PauseTiming();
        *game = start;
        state.ResumeTiming();
        for (int n = 0; n < 30; ++n)
            if (auto s = update(); !s.ok()) {
                state.SkipWithError(s.error().c_str());
                return;
            }
    }
    state.counters["time_per_update"] =
        benchmark::Counter(double(state.iterations()) * 30, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TileMissionUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
