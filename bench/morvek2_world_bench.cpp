// Second-game world records in a save state and every rewind frame: the AI
// part (64 agents in their running states and the AI system), building a new
// agent, which the world does for every actor it creates, and the stage-side
// records (busy values of all of them together, and an effect pool holding
// its full 62 entries); and the whole World of 64 agents and 300 scene nodes
// on a 64 x 64 stage grid: cloned by every live edit, encoded by save states
// and captured by every rewind frame; a main-game stage imported into the
// second game's assets, and the floor query on such a stage, which every
// actor makes five times per step. Activation over 64 actors, in the frames
// where its pass runs and in the others, and posing one actor on screen,
// both inside every step; and the world's audio cues: one positioned sound
// request (its listener parameters and cue) and the ambient call, which a
// frame makes a handful of times and once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "assets/codec.h"
#include "assets/morvek2/executable.h"
#include "bench/allocations.h"
#include "bench/morvek2_full_cast.h"
#include "bench/record_codec.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/audio.h"
#include "core/morvek2/dismemberment.h"
#include "core/morvek2/terrain/dravel.h"
#include "core/morvek2/world/activation.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/frame.h"
#include "core/morvek2/world/world.h"
#include "tests/support/acm_writer.h"
#include "tests/support/capture.h"
#include "tests/support/math_tables.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/peak_memory.h"

namespace {


namespace codec = morvek_assets::codec;
using namespace morvek_core::morvek2::ai;

struct AiState {
    std::vector<runtime::Agent> agents;
    runtime::System system;
    MORVEK_FIELDS(agents, system)
};

AiState sixty_four_agents() {
    AiState s;
    const std::vector<behavior::Active> states = morvek_test::every_active_state();
    for (size_t i = 0; i < 64; ++i) s.agents.push_back(morvek_test::agent_in(states[i % states.size()]));
    s.system = runtime::System::create({{9000, 6000, 12000}, {4000, 3000, 8000}});
    s.system.global.radar = status::ki::Nearby{40};
    s.system.reinforcements.alive = {true, false, true};
    return s;
}

void BM_Morvek2AiEncode64Agents(benchmark::State& state) {
    const AiState ai = sixty_four_agents();
    size_t bytes = 0;
    for (auto _ : state) {
        const auto out = codec::encode(ai);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Morvek2AiEncode64Agents);

void BM_Morvek2AiDecode64Agents(benchmark::State& state) {
    const auto bytes = codec::encode(sixty_four_agents());
    for (auto _ : state) {
        auto decoded = codec::decode<AiState>(bytes);
        if (!decoded.ok()) state.SkipWithError("refused");
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Morvek2AiDecode64Agents);

void BM_Morvek2AgentNew(benchmark::State& state) {
    const morvek_core::morvek2::actor::Actor actor = morvek_test::ai_actor();
    const auto waypoints = morvek_test::ai_waypoints();
    for (auto _ : state) {
        auto agent = runtime::Agent::create(actor, 3, 4000, waypoints);
        benchmark::DoNotOptimize(agent);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2AgentNew);


namespace m2 = morvek_core::morvek2;

// The stage records as the world holds them, in its order.
struct StageRecords {
    m2::tutorial::Training training = morvek_test::busy_training();
    m2::audio::Audio audio = morvek_test::busy_audio();
    m2::effects::Effects effects = morvek_test::busy_effects();
    m2::camera::Camera camera = morvek_test::busy_camera();
    m2::environment::Environment environment = morvek_test::busy_environment();
    m2::terrain::Cursor cursor = morvek_test::busy_cursor();
    m2::physics::Water water = morvek_test::busy_water();
    m2::terrain::probe::Options terrain_options = morvek_test::busy_probe_options();
    m2::hud::Hud hud = morvek_test::busy_hud();
    m2::mission::Mission mission = morvek_test::busy_mission();

    MORVEK_FIELDS(training, audio, effects, camera, environment, cursor, water, terrain_options, hud, mission)
    bool operator==(const StageRecords&) const = default;
};

using morvek_bench::full_effect_pool;

using morvek_bench::decode_bench;
using morvek_bench::encode_bench;

void BM_Morvek2StageRecordsEncode(benchmark::State& state) { encode_bench(state, StageRecords{}); }
void BM_Morvek2StageRecordsDecode(benchmark::State& state) { decode_bench(state, StageRecords{}); }
void BM_Morvek2FullEffectPoolEncode(benchmark::State& state) { encode_bench(state, full_effect_pool()); }
void BM_Morvek2FullEffectPoolDecode(benchmark::State& state) { decode_bench(state, full_effect_pool()); }

// 64 agents, 300 scene nodes and a grid of 20 surfaces a cell, as the
// largest disc stages.
const m2::world::World& crowded() {
    static const m2::world::World world = [] {
        m2::world::World w = morvek_test::crowded_world(64, 300);
        morvek_test::StageGrid grid{.columns = 64, .rows = 64, .cell_size = 64};
        for (int16_t r = 0; r < 64; ++r) {
            for (int16_t c = 0; c < 64; ++c) {
                std::vector<morvek_assets::terrain::Node>& cell = grid.cells.emplace_back();
                for (int16_t k = 0; k < 20; ++k) {
                    const int16_t x0 = int16_t(c * 64 + k), z0 = int16_t(r * 64 + k);
                    cell.push_back(morvek_test::flat_node(x0, z0, int16_t(x0 + 40), int16_t(z0 + 40),
                                                          int16_t(k * 20), morvek_test::kPlainFloor));
                }
            }
        }
        w.stage_collision = morvek_test::stage_grid(grid);
        return w;
    }();
    return world;
}

void BM_Morvek2WorldClone(benchmark::State& state) {
    const m2::world::World& world = crowded();
    for (auto _ : state) {
        m2::world::World copy = world;
        benchmark::DoNotOptimize(copy);
    }
}

void BM_Morvek2WorldEncode(benchmark::State& state) { encode_bench(state, crowded()); }
void BM_Morvek2WorldDecode(benchmark::State& state) { decode_bench(state, crowded()); }

// A rewind frame of an unchanged World: its shared parts compared with the
// previous frame's (the values are not encoded by this recorder).
void BM_Morvek2WorldFrameCaptureUnchanged(benchmark::State& state) {
    const m2::world::World& world = crowded();
    morvek_test::FrameCapture frames;
    if (!world.capture(frames).ok()) state.SkipWithError("capture");
    for (auto _ : state) {
        frames.next_frame();
        auto status = world.capture(frames);
        benchmark::DoNotOptimize(status);
    }
}

// The stage collision's share of it.
void BM_Morvek2WorldStageCollisionFrameCapture(benchmark::State& state) {
    const m2::world::World& world = crowded();
    morvek_test::FrameCapture frames;
    if (!world.stage_collision.capture(frames).ok()) state.SkipWithError("capture");
    for (auto _ : state) {
        frames.next_frame();
        auto status = world.stage_collision.capture(frames);
        benchmark::DoNotOptimize(status);
    }
}

// The values of that frame written through the frame writer, which copies
// what did not change from the previous frame. This recorder writes shared
// parts whole, so they are left out: the grid is the one-cell stand-in and
// there is no training course.
void BM_Morvek2WorldMemoValuesUnchanged(benchmark::State& state) {
    m2::world::World world = crowded();
    world.stage_collision = m2::world::empty_stage_collision();
    world.training.reset();
    morvek_test::MemoCapture frames;
    if (!world.capture(frames).ok()) state.SkipWithError("capture");
    for (auto _ : state) {
        frames.next_frame();
        auto status = world.capture(frames);
        benchmark::DoNotOptimize(status);
    }
    state.counters["bytes"] = double(frames.bytes().size());
}

// The kit's mission (its full cast) on the area fixture's assets: 0.134 ms
// (median of three, as below).
void BM_Morvek2ImportStage(benchmark::State& state) {
    const morvek_core::game::Game& game = morvek_test::MissionKit::shared(true);
    auto area = morvek_test::Morvek2Area{}.assets();
    if (!area.ok()) {
        state.SkipWithError(area.error().c_str());
        return;
    }
    for (auto _ : state) {
        morvek_core::morvek2::world::assets::Assets a = *area;
        auto status = a.import_stage(game);
        if (!status.ok()) state.SkipWithError(status.error().c_str());
        benchmark::DoNotOptimize(a);
    }
}

// Scattered points over the layered map (4,095 layers of 16 surfaces over
// the same 1,000 x 1,000 tenths; argument 0) or the kit's stage (1), with
// water bottoms 4,000 down. On one core, load 7-15 on 15 cores: 15 to 24 us
// a query on the layered map (six runs; each cell lists thousands of
// surfaces for the query to walk), 0.08 us on the kit's stage (median of
// three).
void BM_Morvek2ImportedFloorQuery(benchmark::State& state) {
    namespace terrain = morvek_core::morvek2::terrain;
    const bool kit = state.range(0) != 0;
    auto grid = terrain::Collision::from_dravel(kit ? morvek_test::MissionKit::shared().assets.terrain
                                                    : morvek_test::layered_map());
    if (!grid.ok() || !grid->set_dravel_water_depth(4000).ok()) {
        state.SkipWithError("imported terrain");
        return;
    }
    std::vector<morvek_core::math::Vector3<int32_t>> points;
    uint32_t seed = 7;
    const auto next = [&] { return int32_t((seed = seed * 1103515245u + 12345u) >> 16 & 0x7FFF); };
    for (int i = 0; i < 4096; ++i)
        points.push_back(kit ? morvek_core::math::Vector3<int32_t>{next() * 2 % 64000, -(next() % 2000), -(next() * 2 % 64000)}
                             : morvek_core::math::Vector3<int32_t>{next() % 10000, next() % 160000 - 80000, next() % 10000});
    terrain::Cursor cursor;
    size_t i = 0;
    for (auto _ : state) {
        auto answer = terrain::dravel::level(*grid, cursor, points[i++ & 4095], terrain::Lookup::Cached);
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// 61 guards around the eye at (0, 0, 0) looking down -z, from 2,000 to
// 30,000 away, beside the control world's three actors; the first pass has
// already settled who sleeps.
morvek_test::ControlWorld activation_cast() {
    std::vector<morvek_core::math::Vector3<int32_t>> guards;
    for (int32_t i = 0; i < 61; ++i) {
        const int32_t reach = 2000 + i * 470;
        guards.push_back({(i % 2 ? reach : -reach) / 3, 0, -reach});
    }
    morvek_test::ControlWorld w = morvek_test::activation_world(guards);
    w.world.tick = 30;
    if (!w.world.update_activation({}, {0, 0, -1000}, 6, w.assets).ok()) std::abort();
    return w;
}

void BM_Morvek2UpdateActivation(benchmark::State& state) {
    morvek_test::ControlWorld w = activation_cast();
    w.world.tick = uint32_t(state.range(0));
    for (auto _ : state) {
        const auto s = w.world.update_activation({}, {0, 0, -1000}, 6, w.assets);
        benchmark::DoNotOptimize(s.ok());
    }
    state.counters["actors"] = double(w.world.agents.size());
}

// One guard of 15 joints on screen: root, view test, motion frame, pose,
// both feet and the head.
void BM_Morvek2AnimateVisibleActor(benchmark::State& state) {
    morvek_test::ControlWorld w = morvek_test::activation_world({{0, 0, -3000}});
    w.world.camera.view = morvek_core::math::Matrix{morvek_core::math::kIdentityRotation, {0, 0, 4000}};
    constexpr size_t kGuard = morvek_test::kFirstPlacedGuard;
    if (!w.world.animate_actor(kGuard, w.assets).ok()) std::abort();
    if (!(w.world.agents[kGuard].actor.flags & morvek_core::morvek2::world::activation::kOnScreen)) std::abort();
    for (auto _ : state) {
        const auto s = w.world.animate_actor(kGuard, w.assets);
        benchmark::DoNotOptimize(s.ok());
    }
}

// A request from a source that moves about the listener each time, within
// its range, and its cue (one in 20 limited, so some are suppressed). On one
// core, load 19-22 on 15 cores, median of three: 47 ns CPU (67 ns wall); a
// frame's handful of requests and its ambient call take under 0.3 us, below
// 1% of a world step at 30,000 steps a second.
void BM_Morvek2PositionedSound(benchmark::State& state) {
    namespace audio = morvek_core::morvek2::audio;
    const morvek_core::math::Math& math = morvek_test::synthetic_math();
    const audio::Listener listener{{1000, -500, 2000}, 600, 300};
    audio::Audio cues;
    cues.next_voice = 4;
    uint32_t frame = 0;
    for (auto _ : state) {
        const int32_t k = int32_t(frame & 1023);
        const morvek_core::math::Vector3<int32_t> at{1000 + k * 7 - 3500, -500 - k, 2000 + 4000 - k * 5};
        auto heard = listener.parameters(at, math);
        if (!heard.ok()) state.SkipWithError("parameters");
        if (heard.ok() && heard->has_value()) {
            auto cue = cues.play(uint8_t(80 + frame % 20), (*heard)->first, (*heard)->second, frame, math);
            benchmark::DoNotOptimize(cue);
        }
        ++frame;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// One frame's ambient call, frames in sequence, periodic (argument 0) or
// random (1) ambience: 16 ns CPU either way (same runs as above).
void BM_Morvek2AmbientCue(benchmark::State& state) {
    namespace audio = morvek_core::morvek2::audio;
    const morvek_core::math::Math& math = morvek_test::synthetic_math();
    const int16_t interval = state.range(0) == 0 ? int16_t(90) : int16_t(0x8000);
    audio::Audio cues;
    morvek_core::random::Random random(99);
    uint32_t frame = 0;
    for (auto _ : state) {
        auto cue = cues.ambient(21, interval, frame++, random, math);
        benchmark::DoNotOptimize(cue);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

BENCHMARK(BM_Morvek2UpdateActivation)->Arg(30)->Arg(31)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Morvek2AnimateVisibleActor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Morvek2WorldClone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Morvek2WorldEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Morvek2WorldDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Morvek2WorldFrameCaptureUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Morvek2WorldStageCollisionFrameCapture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Morvek2WorldMemoValuesUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Morvek2ImportStage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Morvek2ImportedFloorQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Morvek2StageRecordsEncode);
BENCHMARK(BM_Morvek2StageRecordsDecode);
BENCHMARK(BM_Morvek2FullEffectPoolEncode);
BENCHMARK(BM_Morvek2FullEffectPoolDecode);
BENCHMARK(BM_Morvek2PositionedSound);
BENCHMARK(BM_Morvek2AmbientCue)->Arg(0)->Arg(1);

// The second game's HUD frame, rebuilt once per world step: a full item
// strip, five enemy bars and four pickup notices, the frame list reused.
// The bars and notices are put back each time so that none ends. 1.9 us a
// step (median of five, twice, at load 19 on 15 cores): about 6% of a world
// step's share at 30,000 updates per second.
namespace {

void BM_Morvek2HudStep(benchmark::State& state) {
    morvek_test::HudScene scene = morvek_test::full_hud_scene();
    const auto enemies = scene.hud.enemies;
    const auto pickups = scene.hud.pickups;
    for (auto _ : state) {
        scene.hud.enemies = enemies;
        scene.hud.pickups = pickups;
        auto status = scene.step();
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(scene.hud.frame.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

BENCHMARK(BM_Morvek2HudStep);

// Opening the fixture's small playable area: its assets once, then
// `World::create` alone (the player, a guard and a hound of four-joint
// rigs, pickups, camera and first activation), as a mission start pays it.
// On one core, load 6.5-8 on 15 cores, medians of three: 4.6 to 7.7 us.
namespace {

void BM_Morvek2WorldCreateSmallArea(benchmark::State& state) {
    const morvek_test::Morvek2Area area = morvek_test::playable_area();
    const auto layout = morvek_test::placed_layout(area);
    auto assets = area.assets();
    if (!assets.ok()) {
        state.SkipWithError(assets.error().c_str());
        return;
    }
    morvek_core::morvek2::world::Start start;
    start.hero = area.hero;
    start.seed = 1;
    start.difficulty = 2;
    for (auto _ : state) {
        auto world = morvek_core::morvek2::world::World::create(layout, start, *assets);
        if (!world.ok()) state.SkipWithError(world.error().c_str());
        benchmark::DoNotOptimize(world);
    }
}

}  // namespace

BENCHMARK(BM_Morvek2WorldCreateSmallArea)->Unit(benchmark::kMicrosecond);

// ---- Opening a large area ---------------------------------------------------
// What a player waits for when a mission starts: the area's assets read from
// the disc image, then its World built. 400 cells, 40 cast kinds with 60
// placed actors, 256 item and effect textures. Counters: the heap's peak
// during one open and the resident growth of one open in a child.
// On one core, load 8.5 on 15 cores, medians of three: the open 25.7-27.9 ms
// (heap peak 24 MB, resident growth 25 MB; a third of it hashing GAME.EXE,
// 0.4-0.5 ms for each table loader), `World::create` alone 0.12-0.14 ms.

namespace {

struct LargeArea {
    morvek_test::Morvek2Area area = morvek_test::large_area();
    morvek_test::Morvek2Disc disc = area.disc();
    morvek_test::Morvek2Disc::Files files = disc.files();
    morvek_assets::morvek2::DiscInput input = disc.input(files);
    morvek_assets::morvek2::layout::Layout layout = morvek_test::large_layout(area);
    morvek_core::morvek2::world::Start start = [] {
        morvek_core::morvek2::world::Start s;
        s.seed = 1;
        s.difficulty = 2;
        return s;
    }();

    morvek_assets::Result<morvek_core::morvek2::world::assets::Assets> assets() const {
        return morvek_core::morvek2::world::assets::Assets::equipped(input, area.hero, area.layout(), area.alternate);
    }
    // An empty answer when both parts succeeded.
    std::string open() const {
        auto a = assets();
        if (!a.ok()) return a.error();
        auto world = morvek_core::morvek2::world::World::create(layout, start, *a);
        return world.ok() ? std::string() : world.error();
    }
};

void BM_Morvek2OpenLargeArea(benchmark::State& state) {
    const LargeArea large;
    morvek_bench::live_bytes = 0;
    morvek_bench::peak_bytes = 0;
    morvek_bench::counting = true;
    const std::string counted = large.open();
    morvek_bench::counting = false;
    if (!counted.empty()) {
        state.SkipWithError(counted.c_str());
        return;
    }
    state.counters["heap_peak_mb"] = double(morvek_bench::peak_bytes.load()) / 1e6;
    const auto peak = morvek_test::peak_in_child([&] { return large.open(); }, uint64_t(1) << 30);
    state.counters["rss_growth_mb"] = double(peak.growth) / 1e6;
    for (auto _ : state) {
        const std::string answer = large.open();
        if (!answer.empty()) state.SkipWithError(answer.c_str());
        benchmark::DoNotOptimize(answer);
    }
}

void BM_Morvek2WorldCreateLargeArea(benchmark::State& state) {
    const LargeArea large;
    auto assets = large.assets();
    if (!assets.ok()) {
        state.SkipWithError(assets.error().c_str());
        return;
    }
    for (auto _ : state) {
        auto world = morvek_core::morvek2::world::World::create(large.layout, large.start, *assets);
        if (!world.ok()) state.SkipWithError(world.error().c_str());
        benchmark::DoNotOptimize(world);
    }
}

// One verification of GAME.EXE; every table loader of the open pays one.
void BM_Morvek2GameExeVerification(benchmark::State& state) {
    const LargeArea large;
    for (auto _ : state) {
        auto verified = morvek_assets::morvek2::executable(large.input);
        if (!verified.ok()) state.SkipWithError(verified.error().c_str());
        benchmark::DoNotOptimize(verified);
    }
}

}  // namespace

BENCHMARK(BM_Morvek2OpenLargeArea)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Morvek2WorldCreateLargeArea)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Morvek2GameExeVerification)->Unit(benchmark::kMicrosecond);

// ---- The step's frame -------------------------------------------------------
// Its binary form, which a rewind frame and the native session pay every
// step: every option set, and an effects frame as full as the pool makes it.

namespace {

m2::world::frame::Frame busy_frame() {
    m2::world::frame::Frame frame;
    frame.lesson_cue = 300;
    frame.course_entered = 2;
    frame.scenery.flicker = 9;
    frame.effects.quads.resize(m2::effects::kPoolCapacity);
    frame.effects.sprites.resize(m2::effects::kPoolCapacity);
    frame.effects.landings.resize(16);
    frame.reticle = std::pair<int16_t, bool>{-1, true};
    frame.item_byte = 4;
    frame.fade = 2;
    frame.sounds[0] = m2::audio::Sound{51, 4, 36, 127, 5};
    return frame;
}

void BM_Morvek2FrameEncode(benchmark::State& state) {
    const m2::world::frame::Frame frame = busy_frame();
    std::vector<uint8_t> out;
    for (auto _ : state) {
        out.clear();
        frame.append_to(out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Morvek2FrameEncode);

void BM_Morvek2FrameDecode(benchmark::State& state) {
    const std::vector<uint8_t> bytes = busy_frame().encode();
    for (auto _ : state) {
        auto frame = m2::world::frame::Frame::decode(bytes);
        if (!frame.ok()) std::abort();
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_Morvek2FrameDecode);

}  // namespace

// ---- Dismemberment: a cut head's flight step, which each actor with a
// moving part pays every step.

namespace {

void BM_Morvek2UpdateDismembermentMovingPart(benchmark::State& state) {
    namespace cut = morvek_core::morvek2::dismemberment;
    morvek_test::ControlWorld w = morvek_test::severing_world();
    const size_t slot = morvek_test::kControlGuardSlot;
    auto& guard = w.actor(slot);
    guard.health = 0;
    guard.motion.frame = 15;
    guard.death = cut::Death{cut::Stealth{}, std::nullopt};
    w.world.controls.dismemberment.stealth_head = 100;
    if (!w.world.update_dismemberment(slot, w.assets, true).ok() || !guard.death->part) std::abort();
    const auto part = *guard.death->part;
    const size_t node = w.world.instances[slot].rig.joints[cut::kHead];
    const auto local = w.world.scene.models[node].local;
    for (auto _ : state) {
        // Back where it was cut, so every step is one of a part in flight.
        guard.death->part = part;
        w.world.scene.models[node].local = local;
        if (!w.world.update_dismemberment(slot, w.assets, false).ok()) std::abort();
        benchmark::DoNotOptimize(w.world.scene.models[node].local);
    }
}
BENCHMARK(BM_Morvek2UpdateDismembermentMovingPart);

}  // namespace

// ---- Live editing -------------------------------------------------------------
// The tools' edits on the fixture's area grown to 64 agents: placing and
// replacing an actor each clone the whole World first (the tools feel it as
// a pause); a teleport edits in place. On one core, load 17-23 on 15 cores,
// medians of three: placing 29 us, replacing 27 us, teleporting 10 us (the
// World clone alone, above: 16 us).

namespace {

namespace m2w = morvek_core::morvek2::world;

m2w::Placement bench_guard(int32_t x, int32_t z) {
    m2w::Placement p;
    p.position = {x, -300, z};
    p.definition = p.kind = morvek_test::kAreaGuard;
    p.program = 0x0003;
    p.snap = true;
    return p;
}

// 61 guards placed in rows on the open floor beside the layout's three.
const m2w::World& editing_world() {
    static const m2w::World world = [] {
        const morvek_test::EditingArea& area = morvek_test::EditingArea::shared();
        m2w::World w = area.world;
        w.collision.growable = true;
        w.mission.objective = morvek_assets::morvek2::campaign::Reach{};
        for (int32_t i = 0; w.agents.size() < 64; ++i)
            if (!w.place_actor(bench_guard(-8000 + 1000 * (i % 16), -8000 + 1000 * (i / 16)), area.assets).ok())
                std::abort();
        return w;
    }();
    return world;
}

void BM_Morvek2PlaceActor64Agents(benchmark::State& state) {
    const morvek_test::EditingArea& area = morvek_test::EditingArea::shared();
    for (auto _ : state) {
        state.PauseTiming();
        m2w::World w = editing_world();
        state.ResumeTiming();
        auto placed = w.place_actor(bench_guard(2000, 3000), area.assets);
        if (!placed.ok()) state.SkipWithError(placed.error().c_str());
        benchmark::DoNotOptimize(placed);
    }
}
BENCHMARK(BM_Morvek2PlaceActor64Agents)->Unit(benchmark::kMicrosecond);

void BM_Morvek2ReplaceActor64Agents(benchmark::State& state) {
    const morvek_test::EditingArea& area = morvek_test::EditingArea::shared();
    for (auto _ : state) {
        state.PauseTiming();
        m2w::World w = editing_world();
        state.ResumeTiming();
        const auto replaced = w.replace_actor(morvek_test::kEditingGuard, morvek_test::kAreaCaptain,
                                              morvek_test::kAreaCaptain, area.assets);
        if (!replaced.ok()) state.SkipWithError(replaced.error().c_str());
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(BM_Morvek2ReplaceActor64Agents)->Unit(benchmark::kMicrosecond);

// Back and forth between two open spots.
void BM_Morvek2TeleportPlayer64Agents(benchmark::State& state) {
    const morvek_test::EditingArea& area = morvek_test::EditingArea::shared();
    m2w::World w = editing_world();
    bool there = false;
    for (auto _ : state) {
        there = !there;
        const auto moved = w.teleport_player(there ? morvek_core::math::Vector3<int32_t>{2000, -300, 3000}
                                                   : morvek_core::math::Vector3<int32_t>{-3000, -300, 4000},
                                             true, area.assets);
        if (!moved.ok()) state.SkipWithError(moved.error().c_str());
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(BM_Morvek2TeleportPlayer64Agents)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- Gameplay settings on a running World ---------------------------------
// Applying profile settings over 64 on-duty guards, as every settings change
// does (the seed alternates, so every guard takes a new pair each time), and
// the two per-step parts of the training ground: the training driver and the
// player's wound.

namespace {

namespace m2w = morvek_core::morvek2::world;

// The settings world's three guards and 61 copies of its first.
m2w::World sixty_four_guards() {
    m2w::World w = morvek_test::SettingsWorld::create().world;
    while (w.agents.size() < 66) {
        w.agents.push_back(w.agents[morvek_test::kSettingsGuardSlot]);
        w.instances.push_back(w.instances[morvek_test::kSettingsGuardSlot]);
    }
    return w;
}

void BM_Morvek2ConfigureProfiles64Guards(benchmark::State& state) {
    const morvek_test::SettingsWorld s = morvek_test::SettingsWorld::create();
    m2w::World w = sixty_four_guards();
    morvek_core::ai::profiles::Settings settings;
    settings.enabled = true;
    settings.combat = morvek_core::ai::profiles::Combat::Mixed;
    uint16_t seed = 1;
    for (auto _ : state) {
        settings.seed = seed;
        seed = seed == 1 ? 2 : 1;
        w.configure_profiles(settings, s.assets);
        benchmark::DoNotOptimize(w.agents.back().behavior.profile);
    }
}
BENCHMARK(BM_Morvek2ConfigureProfiles64Guards);

void BM_Morvek2UpdateTraining(benchmark::State& state) {
    morvek_test::SettingsWorld s = morvek_test::SettingsWorld::training();
    s.world.training->playing = morvek_core::morvek2::tutorial::Playing{10, 0};
    for (auto _ : state) {
        auto output = s.world.update_training(s.assets);
        if (!output.ok()) std::abort();
        benchmark::DoNotOptimize(output);
        ++s.world.tick;
    }
}
BENCHMARK(BM_Morvek2UpdateTraining);

void BM_Morvek2BleedingTick(benchmark::State& state) {
    m2w::World w = morvek_test::SettingsWorld::create().world;
    morvek_core::game::bleeding::Settings settings;
    settings.enabled = true;
    settings.seconds = 0;  // bleeds until treated
    settings.damage = 1;
    w.set_bleeding(settings);
    w.player()->bleeding->active = true;
    w.player()->health = 30000;
    for (auto _ : state) {
        w.bleeding_tick();
        if (w.player()->health < 2) w.player()->health = 30000;
        benchmark::DoNotOptimize(w.controls.hud);
    }
}
BENCHMARK(BM_Morvek2BleedingTick);

}  // namespace

// ---- The environment phase -------------------------------------------------

namespace {

// A stage of 64 objects (torches, doors, hinged pairs, breakables, pitfall
// leaves and plain scenery, all in view), 32 triggers of the trap, door and
// pitfall kinds and 40 emitters of every kind, on stage 3 (flicker on). The
// objects fill the 64 collision slots, so the table may grow, as it does
// with every actor kept active: a full table refuses the torches' flame
// collider. g++ Release on one core, load 9 to 11 on 15 cores, median of
// nine: 10.0 us an update (61 slots live after the step's collision pass).
morvek_test::EnvironmentStage environment_bench_stage() {
    morvek_test::EnvironmentStage stage = morvek_test::EnvironmentStage::create();
    stage.world().sequence = 128;
    stage.world().collision.growable = true;
    constexpr std::array<int16_t, 9> kEmitters = {0, 1, 2, 3, 4, 5, 6, 16, 17};
    for (int32_t i = 0; i < 40; ++i)
        stage.add_emitter(kEmitters[size_t(i) % kEmitters.size()], {50 * i - 1000, 0, 1000}, int16_t(i), i % 8 != 7,
                          uint16_t(i % 4));
    constexpr std::array<int16_t, 8> kObjects = {18, 3, 1, 2, 9, 256, 257, 8};
    for (int32_t i = 0; i < 64; ++i) {
        const int16_t kind = kObjects[size_t(i) % kObjects.size()];
        const size_t shape = kind == 18 ? morvek_test::kTorchShapes + size_t(i) % 4 : 0;
        stage.add_object(kind, {40 * i - 1300, -100, 800 + 10 * i}, shape, int16_t(i % 32));
    }
    constexpr std::array<int16_t, 8> kTriggers = {10, 12, 14, 15, 5, 1, 256, 0};
    for (int32_t i = 0; i < 32; ++i) {
        const int16_t kind = kTriggers[size_t(i) % kTriggers.size()];
        stage.add_trigger(kind, kind == 0 ? uint16_t(2 * i) : uint16_t(2 * i | (2 * i + 1) << 8));
    }
    return stage;
}

void BM_Morvek2UpdateEnvironment(benchmark::State& state) {
    morvek_test::EnvironmentStage stage = environment_bench_stage();
    for (auto _ : state) {
        // Stood on again whenever at rest, as actors keep doing.
        for (auto& t : stage.environment().triggers)
            if (t.clock == 0) t.clock = 0x8000;
        stage.events.events.clear();
        auto frame = stage.update();
        if (!frame.ok()) {
            state.SkipWithError(frame.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(frame);
        // The step's collision pass, outside the figure: it takes away the
        // flame collider the phase retires, which would otherwise pile up.
        state.PauseTiming();
        auto& world = stage.world();
        const auto computed = world.collision.compute([&world](size_t model) { return world.scene.world(model); });
        state.ResumeTiming();
        if (!computed.ok()) {
            state.SkipWithError(computed.error().c_str());
            break;
        }
    }
    state.counters["slots"] = double(stage.world().collision.count);
}
BENCHMARK(BM_Morvek2UpdateEnvironment);

}  // namespace

// ---- One actor's frame within the step -----------------------------------
//
// `World::update_actor` for one active actor, standing on open ground and
// standing in shallow water (its floor sampled under the surface), with a
// sink that keeps nothing: its share of the headless step per actor.

#include "core/morvek2/world/update/actor.h"
// The sink is this file's own, so the file compiles the driver over it.
#include "core/morvek2/world/move_bodies/driver_definitions.h"

namespace {

struct QuietSink : morvek_core::morvek2::world::controls::HarnessEvents {
    using HarnessEvents::emit;
    morvek_assets::Status emit(const morvek_core::morvek2::environment::Event&) { return {}; }
};

void actor_frame_bench(benchmark::State& state, size_t cell) {
    morvek_test::ControlWorld w = morvek_test::frame_world();
    morvek_test::stand(w, morvek_test::kControlGuardSlot, cell);
    QuietSink sink;
    for (auto _ : state) {
        if (!w.world.update_actor(morvek_test::kControlGuardSlot, 0, w.assets, sink).ok()) std::abort();
        w.world.tick += 1;
    }
    benchmark::DoNotOptimize(w.world.agents[morvek_test::kControlGuardSlot].actor.position);
}

void BM_Morvek2UpdateActorOnGround(benchmark::State& state) { actor_frame_bench(state, morvek_test::kFrameGround); }
BENCHMARK(BM_Morvek2UpdateActorOnGround);

void BM_Morvek2UpdateActorInWater(benchmark::State& state) { actor_frame_bench(state, morvek_test::kFrameWading); }
BENCHMARK(BM_Morvek2UpdateActorInWater);

}  // namespace

// ---- The world step ---------------------------------------------------------
// `World::step` headless (the harness's sink, which keeps nothing) on the
// playable area with its full cast active: all-active mode, the player and
// 60 guards in a ring around it, a full effect pool. Target for the whole
// step: 30,000 updates a second on one core. Beside it, the rewind frame of
// the same World and its Assets, whose cost is to stay within a tenth of a
// step's. On one core, medians of three: with the actors' frame and the
// items' frame not yet built (load 10 on 15 cores), 7.7 us a step (130,000
// updates a second); with the actors' frame built (load 17), 55 us (18,000
// a second: short of the target). The rewind frame 0.86 to 1.35 ms, nearly
// all of it the Assets' capture (the World's own frame of 64 agents takes
// 0.8 us). Later, g++ Release on one core, load 22 on 15 cores: 42.3 us
// (median of seven; 23,700 a second, against the goal of 45,000) and 6.5
// allocations a step; kept scratch lists for the collision pass's four
// (and a packed sweep) made it 1% slower, not faster. The profile is flat over the 61 actors' frames; of a step, the AI's decision 26%,
// posing, the feet and the head 23%, the collision pass 10%, the moves and
// probes 9%, the driver's state step 8%, much of each in cache misses over
// the large agent records and collision slots. The step now writes into a
// frame whose lists keep their room (two taking turns, as the session keeps
// them) and the collision pass keeps its lists: 6.3 allocations a step to
// none; with the sheathed settings read in place, alternated with the build
// before, g++ Release on one core under load, medians of five: 1.045 times
// as fast (41.0 against 42.9 us). Much of what is left stalls on results
// read back right after their calls (the AI's sight, the floor probe, the
// pose) and on each actor's scan of the collision slots for its body.
// Later, counted in one step: the collision table is asked whether a slot
// strikes about 140 times (a scan 5 times in 9,600 steps: the rest is the
// remembered "none", now answered inline) and placed through a lookup per
// slot (now read where the scene keeps each frame); alternated with the
// build before, g++ Release on one core, load 17 to 25 on 15 cores, medians
// of ten: 1.035 times as fast (40.2 against 41.6 us; the session's update
// 1.024, 53.7 against 55.0 us). Rewriting three other small options read
// back right after their stores (the actors' pad commands, a pose's sampled
// value, the decision's corpse point) measured 0.99 to 1.01, and a
// collision lookup restructured without a change of its work 0.986: at this
// size the code's layout moves a step by 1 to 1.5 %. Later: each actor's
// scan of the slots for its body's gives way to a list of the slots by
// model, kept until a slot's model changes; each root's rotation is
// remembered by its angles; the decision's context is built from its
// values without being zeroed first: 4 % fewer instructions a step (371k
// against 387k, callgrind). Alternated with the build before, g++ Release
// on core 12, load 6 to 13 on 15 cores, medians of six: 1.051 times as
// many steps a second (46.6k against 44.4k; the session's update 1.022,
// 38.2k against 37.3k), and 1.083 (46.1k against 42.6k) in another
// sitting; a third, of three rounds, measured 0.95, and a build whose only
// change was in the list's rare rebuild measured 1.045 in the same sitting
// as 1.026 for the build before it: the layout still moves a step by
// several percent. A collision sweep over packed boxes in the last pass's
// order, 1.7 times as fast on its own, measured the whole step 2 to 5 %
// slower, and a memo of the actors' floor probes costs more to check than
// the probe: both left out. Later: small results that came back through
// memory in parts and were read whole at once (an optional slot number
// from the collision table, asked about 140 times a step, the floor
// probes, a pose's sampled value, the decision's corpse point and sink,
// the sight's verdict, a standing sentry's step, a state's decision, the
// physics of the frame, a root's rotation and the pad's command match) are
// read by their parts or answered as plain numbers, and the collision
// sweep sorts one number a box (its own benchmark 1.14 times as fast): of
// the profile's stalls on those reads, the slot refresh's 3.9 % of a step
// and most of the probe's, the pose's and the decision's are gone, and 2 %
// fewer instructions a step (506k against 518k, callgrind). Alternated
// with the build before, g++ Release on core 9, load 8 to 12 on 15 cores,
// medians of eight: 1.014 times as many steps a second (48.3k against
// 47.6k; the session's update 1.019, 41.3k against 40.5k); under heavier
// load (builds beside) the first half measured 1.05 to 1.10, and two
// builds of the same code whose constant data lay 48 bytes apart differed
// by 2 to 3 %: much of what is left waits on the large agent records.
// Later: four more small results read back whole are gone: an actor's view
// test projects the composed origin alone (the product's rotation, which
// it never read, no longer built), the pose reads a cell the track memo
// already holds where it lies, the HUD makes its sprites in the frame, and
// the guards' steering takes the arctangent as a plain angle with a named
// none. Alternated with the build before, g++ Release on core 9, load 9 to
// 12 on 15 cores, medians of eight: 1.127 times as many steps a second
// (53.4k against 47.4k; the session's update 1.100, 42.4k against 38.5k).
#include <optional>

#include "core/morvek2/world/step.h"

namespace {

using morvek_bench::StepArea;

std::optional<StepArea> full_cast_area(benchmark::State& state) {
    auto area = morvek_bench::full_cast_area();
    if (!area.ok()) {
        state.SkipWithError(area.error().c_str());
        return std::nullopt;
    }
    return std::move(area).value();
}

void BM_Morvek2WorldStepFullCast(benchmark::State& state) {
    auto s = full_cast_area(state);
    if (!s) return;
    morvek_core::morvek2::world::controls::HarnessEvents sink;
    const uint64_t allocations = morvek_bench::allocations.load();
    // Two frames taking turns, as the session keeps them.
    morvek_core::morvek2::world::frame::Frame frames[2];
    size_t turn = 0;
    for (auto _ : state) {
        auto& frame = frames[turn ^= 1];
        const auto stepped = s->world.step(frame, 0, s->assets, sink);
        if (!stepped.ok()) {
            state.SkipWithError(stepped.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(frame);
    }
    state.counters["allocations/update"] =
        state.iterations() ? double(morvek_bench::allocations.load() - allocations) / double(state.iterations()) : 0.0;
    state.counters["actors"] = double(s->world.agents.size());
    state.counters["updates/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Morvek2WorldStepFullCast);

void BM_Morvek2WorldStepRewindFrame(benchmark::State& state) {
    auto s = full_cast_area(state);
    if (!s) return;
    morvek_core::morvek2::world::controls::HarnessEvents sink;
    if (!s->world.step(0, s->assets, sink).ok()) state.SkipWithError("step");
    morvek_test::FrameCapture frames;
    if (!s->world.capture(frames).ok() || !s->assets.capture(frames).ok()) state.SkipWithError("capture");
    for (auto _ : state) {
        frames.next_frame();
        auto world = s->world.capture(frames);
        auto assets = s->assets.capture(frames);
        benchmark::DoNotOptimize(world);
        benchmark::DoNotOptimize(assets);
    }
}
BENCHMARK(BM_Morvek2WorldStepRewindFrame);

// ---- Stage furniture ----------------------------------------------------------
//
// Building the environment of a level of 64 objects and 200 statics (half
// of them flames), once per world; activating 64 objects, half of them in
// sight, and stepping 20 flames with the fire's contacts and the collider's
// compute, both in every step. On one core, load 12-15 on 15 cores, median
// of five: 4.4 us to build; 2.1 us to activate, about 6% of a world step at
// 30,000 steps a second; 0.35 us for the flames, about 1%.

morvek_assets::morvek2::level::Level furnished_level() {
    auto level = morvek_test::furniture_level();
    for (uint16_t i = 0; i < 200; ++i) {
        morvek_assets::morvek2::level::objects::Static s;
        if (i % 2 == 0) s.source = morvek_assets::morvek2::level::objects::Code{uint16_t(i % 7)};
        level.objects.statics.push_back(s);
    }
    for (int32_t i = 0; i < 64; ++i)
        level.objects.dynamics.push_back(morvek_test::furniture_placement(
            uint16_t(i % 8 == 0 ? 5 : i % 21), {1000 + 200 * i, 0, 500 + 100 * (i % 16)}, uint32_t(i % 2), uint32_t(i % 3),
            int16_t(64 * i)));
    return level;
}

void BM_Morvek2EnvironmentNew(benchmark::State& state) {
    const auto level = furnished_level();
    morvek_core::scene::Scene scene;
    morvek_core::random::Random random{1};
    for (auto _ : state) {
        auto e = morvek_core::morvek2::environment::Environment::create(level, scene, morvek_test::synthetic_math(),
                                                                         random);
        if (!e.ok()) {
            state.SkipWithError(e.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(e);
        scene.models.resize(1);
    }
}
BENCHMARK(BM_Morvek2EnvironmentNew)->Unit(benchmark::kMicrosecond);

void BM_Morvek2ActivateObjects(benchmark::State& state) {
    const auto level = furnished_level();
    morvek_core::scene::Scene scene;
    morvek_core::random::Random random{1};
    auto environment =
        morvek_core::morvek2::environment::Environment::create(level, scene, morvek_test::synthetic_math(), random)
            .value();
    morvek_core::morvek2::collision::Collision collision;
    // Sees x 1,000 to 7,000: the first half.
    const auto view = morvek_test::seeing_near({4000, 0, 2000});
    for (auto _ : state) {
        for (size_t i = 0; i < environment.objects.size(); ++i) {
            auto active = environment.activate_object(i, level, view, collision, morvek_test::synthetic_math());
            if (!active.ok()) {
                state.SkipWithError(active.error().c_str());
                return;
            }
            benchmark::DoNotOptimize(active);
        }
    }
    state.counters["colliders"] = double(collision.count);
}
BENCHMARK(BM_Morvek2ActivateObjects)->Unit(benchmark::kMicrosecond);

void BM_Morvek2Flames(benchmark::State& state) {
    morvek_core::scene::Scene scene;
    morvek_core::morvek2::collision::Collision collision;
    morvek_core::morvek2::environment::scenery::Fire fire;
    std::vector<morvek_core::morvek2::ai::runtime::Agent> agents(1);
    morvek_test::EnvironmentRecord events;
    // Eight held colliders before it, as actors' would be: a flame that
    // never registered (high byte 0) does not take the collider's slot for
    // its own.
    for (size_t k = 0; k < 8; ++k)
        collision.insert(scene.add(std::nullopt, {})).value()->flags = morvek_core::morvek2::collision::kFrozen;
    std::vector<int16_t> phases;
    for (int16_t i = 0; i < 20; ++i) phases.push_back(int16_t(i * 6));
    const auto lookup = [&](size_t model) { return scene.world(model); };
    size_t held = 0;  // steps that end with the collider registered
    for (auto _ : state) {
        if (!fire.contacts(agents, collision, events).ok()) state.SkipWithError("contacts");
        for (size_t i = 0; i < phases.size(); ++i) {
            const morvek_core::math::Vector3<int32_t> at{int32_t(500 * i), 0, 1000};
            if (!fire.flame(at, false, i % 4 == 0 ? 4096 : 1024, phases[i], collision, scene).ok())
                state.SkipWithError("flame");
        }
        held += collision.count > 8 ? 1 : 0;
        if (!collision.compute(lookup).ok()) state.SkipWithError("compute");
        scene.finish_tick();
    }
    state.counters["held"] = double(held) / double(std::max<size_t>(state.iterations(), 1));
}
BENCHMARK(BM_Morvek2Flames)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- A main-game mission on the second game's engine -------------------------
// The kit's full-cast mission (30 guards, two story actors) opened as the
// session opens it: `Assets::dravel_campaign` over the host map's disc
// written to an image file and opened as a user's, then `World::create`;
// and the parts of the import alone: `Assets::equipped` of the host map,
// `import_stage`, and `import_cast` of the placed cast on assets without
// its kinds (0, as the first call pays) and with them (1, the second).
// On one core, load 16-18 on 15 cores, medians of three: the open 7.0 ms
// (target 1 s), of which `equipped` 6.1 ms, `import_stage` 0.06 ms and
// `import_cast` 0.10 ms and 0.01 ms; the rest opening the image and
// `World::create`.

#include "core/morvek2/world/assets/dravel.h"
#include "tests/support/test_paths.h"

namespace {

struct DravelHost {
    morvek_test::TempDir dir;
    morvek_test::Morvek2Disc disc = morvek_test::host_area(0).disc();
    morvek_test::Morvek2Disc::Files files = disc.files();
    morvek_test::WrittenDisc written =
        disc.write(dir.path(), files, morvek_assets::disc::SectorFormat::Mode2, "host");
    const morvek_core::game::Game& game = morvek_test::MissionKit::shared(true);
    morvek_core::morvek2::world::Start start = [] {
        morvek_core::morvek2::world::Start s;
        s.seed = 1;
        s.difficulty = 2;
        return s;
    }();

    morvek_assets::Result<morvek_assets::morvek2::DiscInput> input() const { return disc.open(written, files); }
    // The host map's tables before the import, as its first step loads them.
    morvek_assets::morvek2::layout::Layout host_layout() const {
        morvek_assets::morvek2::layout::Layout l;
        l.map = morvek_core::morvek2::world::assets::dravel::kHostMap;
        l.start = game.assets.stage.focus;
        l.facing = game.assets.stage.start_facing();
        return l;
    }
    // An empty answer when the import and the World succeeded.
    std::string open() const {
        auto in = input();
        if (!in.ok()) return in.error();
        auto imported = morvek_core::morvek2::world::assets::Assets::dravel_campaign(*in, game, 0, false);
        if (!imported.ok()) return imported.error();
        auto world = morvek_core::morvek2::world::World::create(imported->second, start, imported->first);
        return world.ok() ? std::string() : world.error();
    }
};

void BM_Morvek2OpenDravelMission(benchmark::State& state) {
    const DravelHost host;
    for (auto _ : state) {
        const std::string answer = host.open();
        if (!answer.empty()) state.SkipWithError(answer.c_str());
        benchmark::DoNotOptimize(answer);
    }
}

void BM_Morvek2DravelEquipped(benchmark::State& state) {
    const DravelHost host;
    auto in = host.input();
    if (!in.ok()) {
        state.SkipWithError(in.error().c_str());
        return;
    }
    for (auto _ : state) {
        auto a = morvek_core::morvek2::world::assets::Assets::equipped(*in, 0, host.host_layout(), false);
        if (!a.ok()) state.SkipWithError(a.error().c_str());
        benchmark::DoNotOptimize(a);
    }
}

void BM_Morvek2DravelImportStage(benchmark::State& state) {
    const DravelHost host;
    auto in = host.input();
    if (!in.ok()) {
        state.SkipWithError(in.error().c_str());
        return;
    }
    auto equipped = morvek_core::morvek2::world::assets::Assets::equipped(*in, 0, host.host_layout(), false);
    if (!equipped.ok()) {
        state.SkipWithError(equipped.error().c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        morvek_core::morvek2::world::assets::Assets a = *equipped;
        state.ResumeTiming();
        auto status = a.import_stage(host.game);
        if (!status.ok()) state.SkipWithError(status.error().c_str());
        benchmark::DoNotOptimize(a);
    }
}

void BM_Morvek2DravelImportCast(benchmark::State& state) {
    const DravelHost host;
    auto in = host.input();
    if (!in.ok()) {
        state.SkipWithError(in.error().c_str());
        return;
    }
    auto imported = morvek_core::morvek2::world::assets::Assets::dravel_campaign(*in, host.game, 0, false);
    auto equipped = morvek_core::morvek2::world::assets::Assets::equipped(*in, 0, host.host_layout(), false);
    if (!imported.ok() || !equipped.ok()) {
        state.SkipWithError(imported.ok() ? equipped.error().c_str() : imported.error().c_str());
        return;
    }
    const morvek_core::morvek2::world::assets::Assets& base = state.range(0) == 0 ? *equipped : imported->first;
    for (auto _ : state) {
        state.PauseTiming();
        morvek_core::morvek2::world::assets::Assets a = base;
        state.ResumeTiming();
        auto status = a.import_cast(*in, imported->second.actors);
        if (!status.ok()) state.SkipWithError(status.error().c_str());
        benchmark::DoNotOptimize(a);
    }
}

}  // namespace

BENCHMARK(BM_Morvek2OpenDravelMission)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Morvek2DravelEquipped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Morvek2DravelImportStage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Morvek2DravelImportCast)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- The main-game director on a hosted mission -----------------------------
//
// BM_Morvek2DravelFrame: one native frame of the kit's largest mission (the
// full cast) hosted on the second game's engine: 0 the `World::step` alone,
// 1 with the director around it (`Director::update`, the step,
// `advance_ambient`), as the session runs them. The mission starts afresh
// every 300 frames, outside the timing. Release, load 10-19 on 15 cores,
// medians of three: 50 us the step alone, 55 us with the director (about
// 18,000 frames a second; the director about a tenth of the frame).

#include "core/morvek2/world/dravel.h"

namespace {

struct HostedFrame {
    morvek_core::morvek2::world::assets::Assets assets;
    morvek_core::morvek2::world::World world;
    morvek_core::morvek2::world::dravel::Director director;
};

morvek_assets::Result<HostedFrame> hosted_frame() {
    const morvek_core::game::Game& game = morvek_test::MissionKit::shared(true);
    const morvek_test::Morvek2Disc disc = morvek_test::host_area(0).disc();
    const auto files = disc.files();
    auto imported = MORVEK_TRY(
        morvek_core::morvek2::world::assets::Assets::dravel_campaign(disc.input(files), game, 0, false));
    morvek_core::morvek2::world::Start start;
    start.seed = 1;
    start.difficulty = 2;
    auto world = MORVEK_TRY(morvek_core::morvek2::world::World::create(imported.second, start, imported.first));
    auto director = MORVEK_TRY(morvek_core::morvek2::world::dravel::Director::create(game, world, imported.first));
    return HostedFrame{std::move(imported.first), std::move(world), std::move(director)};
}

void BM_Morvek2DravelFrame(benchmark::State& state) {
    const auto made = hosted_frame();
    if (!made.ok()) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    const bool directed = state.range(0) == 1;
    HostedFrame h = *made;
    morvek_core::morvek2::world::controls::HarnessEvents sink;
    size_t frames = 0;
    for (auto _ : state) {
        if (++frames % 300 == 0) {
            state.PauseTiming();
            h = *made;
            state.ResumeTiming();
        }
        if (directed) {
            auto active = h.director.update(h.world, h.assets, 0);
            if (!active.ok()) {
                state.SkipWithError(active.error().c_str());
                break;
            }
            if (*active) continue;
        }
        auto frame = h.world.step(0, h.assets, sink);
        if (!frame.ok()) {
            state.SkipWithError(frame.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(frame);
        if (directed) {
            auto ambient = h.director.advance_ambient(h.world);
            if (!ambient.ok()) {
                state.SkipWithError(ambient.error().c_str());
                break;
            }
        }
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_Morvek2DravelFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
