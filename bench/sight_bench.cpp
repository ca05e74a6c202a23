// The guards' sight and profile rules at the size of a busy mission: 30
// guards searched over 32 consecutive updates (so each runs its full test
// once), and the profile gate and combat choice for 30 guards of a mission
// with 200 stage events and 16 story actors. The per-update counter gives one
// update's share. Then the debug tools' sight occluders over the kit's
// stage mesh: built once on first use, and one end-point cast (the sight
// overlay makes 2 × 3 × 65 of them per guard each frame).
#include <benchmark/benchmark.h>

#include "core/actor/sight.h"
#include "core/ai/profiles.h"
#include "core/roster/roster.h"
#include "pc/debug/debug.h"
#include "pc/debug/dravel/overlay.h"
#include "pc/debug/sight.h"
#include "pc/visuals/mesh/stage.h"
#include "tests/support/acm_writer.h"
#include "tests/support/actor_world.h"
#include "tests/support/mission_kit.h"

namespace {

using namespace morvek_core;
namespace t = morvek_test;

constexpr size_t kGuards = 30;
constexpr uint32_t kUpdates = 32;
constexpr size_t kEvents = 200;
constexpr size_t kStoryActors = 16;

// Guards in six columns of five facing along -z toward a target 12,000 units
// ahead of the first row, so every full test walks the line of sight.
std::vector<size_t> post_guards(t::ActorWorld& world) {
    world.use_terrain(t::terrain_map({{100, {t::flat_node(-16000, -16000, 16000, 16000, 0)}}}));
    std::vector<size_t> guards;
    for (size_t i = 0; i < kGuards; ++i) {
        const auto id = world.spawn(t::kGuardKind, {int32_t(i % 6) * 1000 - 2500, 0, -int32_t(i / 6) * 1000});
        if (!id.ok()) std::abort();
        guards.push_back(*id);
    }
    return guards;
}

void BM_SightSearch(benchmark::State& state) {
    t::ActorWorld world;
    const std::vector<size_t> guards = post_guards(world);
    actor::sight::World view{world.assets, world.math, world.scene, world.cursor};
    actor::sight::Sight sight;
    size_t seen = 0;
    for (auto _ : state) {
        for (uint32_t tick = 0; tick < kUpdates; ++tick)
            for (size_t id : guards) {
                const actor::sight::Query q{.active = true,
                                            .target = {0, 0, -12000},
                                            .target_height = t::kHumanHeight,
                                            .target_status = actor::state::State::Normal,
                                            .observer = world.actor(id),
                                            .tick = tick};
                auto answer = sight.search(q, view);
                if (!answer.ok()) {
                    state.SkipWithError(answer.error().c_str());
                    return;
                }
                seen += *answer == actor::sight::Detection::Seen || *answer == actor::sight::Detection::Glimpse;
            }
    }
    benchmark::DoNotOptimize(seen);
    if (seen != kGuards * state.iterations()) state.SkipWithError("not every guard tested once");
    state.counters["per_update"] = benchmark::Counter(kUpdates, benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_SightSearch);

// A mission whose events and story actors name kinds other than the guards'.
morvek_assets::stage::MissionAssets busy_mission() {
    morvek_assets::stage::MissionAssets assets = t::mission_assets();
    assets.stage.mission = 7;
    assets.scripts.edit().events.resize(kEvents);
    for (size_t i = 0; i < kEvents; ++i)
        assets.scripts.edit().events[i].actor = uint8_t(i % 3 == 0 ? 255 : 40 + i % 60);
    assets.story_actors.edit().resize(kStoryActors);
    for (size_t i = 0; i < kStoryActors; ++i) assets.story_actors.edit()[i].kind = int16_t(100 + i);
    return assets;
}

void BM_ProfileMission(benchmark::State& state) {
    const auto assets = busy_mission();
    for (auto _ : state) benchmark::DoNotOptimize(ai::profiles::Mission::of(assets));
}
BENCHMARK(BM_ProfileMission);

void BM_ProfileRules(benchmark::State& state) {
    t::ActorWorld world;
    world.assets = busy_mission();
    const std::vector<size_t> guards = post_guards(world);
    for (size_t id : guards) {
        actor::Actor& g = world.actor(id);
        g.attribute |= actor::kSightOn;
        g.think.combat = ai::programs::Combat::Chase;
        g.health = 40;
    }
    world.player = kGuards;  // the player is none of them
    const ai::profiles::Mission mission = ai::profiles::Mission::of(world.assets);
    ai::profiles::Settings settings;
    settings.enabled = true;
    settings.progression = true;
    size_t steered = 0;
    for (auto _ : state)
        for (size_t id : guards) {
            const actor::Actor& g = world.actor(id);
            if (settings.applies(g, mission, world.player, ai::Difficulty::Normal))
                steered += ai::profiles::combat(settings, g) != ai::profiles::Combat::Original;
        }
    benchmark::DoNotOptimize(steered);
    if (steered != kGuards * state.iterations()) state.SkipWithError("not every guard steered");
}
BENCHMARK(BM_ProfileRules);

const std::vector<morvek_pc::render_mesh::Vertex>& kit_stage() {
    static const auto* mesh = [] {
        const morvek_core::game::Game& game = t::MissionKit::shared();
        return new std::vector<morvek_pc::render_mesh::Vertex>(
            morvek_pc::render_mesh::stage(game, game.math, nullptr));
    }();
    return *mesh;
}

void BM_OccludersCreate(benchmark::State& state) {
    const auto& mesh = kit_stage();
    for (auto _ : state) {
        auto occluders = morvek_pc::debug::sight::Occluders::create(mesh);
        benchmark::DoNotOptimize(occluders);
    }
    state.counters["triangles"] = double(mesh.size() / 3);
}
BENCHMARK(BM_OccludersCreate)->Unit(benchmark::kMicrosecond);

// A guard's sight line across the kit's floor toward its raised block.
void BM_OccluderEndpoint(benchmark::State& state) {
    const auto occluders = morvek_pc::debug::sight::Occluders::create(kit_stage());
    const morvek_pc::debug::sight::Occluders::Point start{2000, -900, -2000}, end{20000, -300, -30000};
    for (auto _ : state) {
        auto at = occluders.endpoint(start, end);
        benchmark::DoNotOptimize(at);
    }
}
BENCHMARK(BM_OccluderEndpoint);

}  // namespace

// The main game's debug overlay of the full-cast kit mission, every frame
// while the tools show: every layer on (each watching guard's sight fan
// casting 2 × 3 × 65 lines into the stage), or every layer off.
void BM_DravelOverlay(benchmark::State& state) {
    const bool on = state.range(0) != 0;
    morvek_core::game::Game game = t::MissionKit::shared(true);
    auto made = morvek_pc::debug::Debug::create(game);
    if (!made) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    morvek_pc::debug::Debug tools = std::move(*made);
    size_t watching = 0;
    for (size_t i : game.roster.live) {
        morvek_core::actor::Actor& a = *game.roster.get_mut(i);
        if (i == game.player || a.kind != t::kGuardKind) continue;
        a.attribute |= morvek_core::actor::kSightOn;
        a.attribute &= uint16_t(~morvek_core::actor::kDormant);
        ++watching;
    }
    for (bool* layer : {&tools.hitboxes, &tools.sight, &tools.collision, &tools.patrols, &tools.events, &tools.labels,
                        &tools.show_trail, &tools.inspect_actor})
        *layer = on;
    // The occluders are built on first use, once per mission.
    size_t vertices = morvek_pc::debug::dravel::overlay::build(tools, game, 16.0f / 9.0f).geometry.vertices.size();
    for (auto _ : state) {
        auto drawn = morvek_pc::debug::dravel::overlay::build(tools, game, 16.0f / 9.0f);
        vertices = drawn.geometry.vertices.size();
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["guards"] = double(on ? watching : 0);
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_DravelOverlay)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
