// ---- The native session's update ---------------------------------------------
// `Session::step` with display interpolation on, on the busiest stepping area
// (the player and 60 guards all active, a full effect pool), beside
// `World::step` alone on the same area with the harness's sink, which keeps
// nothing: the difference is the session's own work (its sink, the listener
// and voice throttle, the contact history, the snapshot). Target for the
// whole update as fast-forward and catch-up meet it: 30,000 updates a second
// on one core. The director, the navigation and the snapshot's parts are not
// built yet; the figure covers what exists. On one core, load 11 to 16 on
// 15 cores, eight alternating pairs: the session's update 34.5 to 46.4 us
// (median 37 us, 27,000 updates a second: short of the target, as the world
// step alone is), `World::step` alone 33.2 to 46.6 us (median 41.5 us); the
// closest pairs put the session's own share near 1.3 us. Later, g++
// Release on one core, load 20 to 24 on 15 cores, medians of seven
// alternated runs: the session's update 57.8 us (17,300 a second, against
// the goal of 35,000), `World::step` alone 43.3 us; the 14.5 us between
// them is nearly all the display snapshot (its parts' frames 11%, its map
// walk and matching 10% of the update), which reads 427 parts of a 428-node
// scene into map nodes: a reading of the frames in place, without the
// scene's copy, measured within the runs' noise (0.3 to 1.6%) and was not
// kept. The world step made 6.5 allocations an update, the session 6.8; now
// none and 0.14 (the sink's lists). Against the build before, alternated,
// medians of five under load: the session's update 1.026 times as fast
// (55.1 against 56.6 us), the world step alone 1.043; the snapshot with its
// spare (BM_Morvek2InterpolationGameplay/1) is 11 us of the 14 between
// them: the frames' walk on the scene's copy 40 %, the map's walk 17 %,
// the copy 9 %. Later, same machine, load 17 to 20, medians of six: the
// session's update 55.2 us, the same without interpolation 42.5 us, the
// World's step alone 40.9 us: without its snapshot the session adds only
// 1.6 us, so the snapshot's 12.7 us in place is what stands between the
// session and its goal. A walk that leaves the scene uncopied and keeps
// its stamps apart (a mark and a frame per node) made the snapshot slower
// (12.4 against 11.0 us) and was not kept: the copy is one move, the
// marks a test on every read. Later, the snapshot's parts and roots in
// flat sorted lists written as the maps they were, the lists a dropped
// snapshot gives up filled by the next, and actor parts compared without
// a visit of the key's variant: alternated with the build before, g++
// Release on one core, load 13 to 15 on 15 cores, medians of six: the
// session's update 0.951 of its time (27.4 against 28.9 us, 36,400 updates
// a second), the snapshot with its spare 0.62 (3.6 against 5.9 us), made
// afresh 0.28 (4.0 against 14.2 us, 8 allocations instead of 488); the
// World's step alone, unchanged, 0.97 to 0.98 (22.6 against 23.3 us: the
// code's layout). What is left of the snapshot is the frames' walk on the
// scene's copy (the composes of the frames the update left unstamped) and
// the copy itself.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <utility>

#include "bench/allocations.h"
#include "bench/morvek2_full_cast.h"
#include "core/morvek2/world/step.h"
#include "pc/morvek2/native/session.h"

namespace {

using morvek_pc::morvek2::native::Session;

std::optional<Session> full_cast_session(benchmark::State& state) {
    auto area = morvek_bench::full_cast_area();
    if (!area.ok()) {
        state.SkipWithError(area.error().c_str());
        return std::nullopt;
    }
    Session session = Session::from_parts(std::move(area->world), std::move(area->assets),
                                          std::make_shared<const morvek_pc::morvek2::native::Bank>());
    if (const auto on = session.interpolate(true); !on.ok()) {
        state.SkipWithError(on.error().c_str());
        return std::nullopt;
    }
    return session;
}

void BM_Morvek2SessionStepFullCast(benchmark::State& state) {
    auto session = full_cast_session(state);
    if (!session) return;
    size_t sounds = 0;
    const uint64_t allocations = morvek_bench::allocations.load();
    for (auto _ : state) {
        auto update = session->step(0);
        if (!update.ok()) {
            state.SkipWithError(update.error().c_str());
            break;
        }
        sounds += update->size();
        benchmark::DoNotOptimize(update);
    }
    state.counters["actors"] = double(session->world.agents.size());
    state.counters["sounds/update"] = state.iterations() ? double(sounds) / double(state.iterations()) : 0.0;
    state.counters["allocations/update"] =
        state.iterations() ? double(morvek_bench::allocations.load() - allocations) / double(state.iterations()) : 0.0;
    state.counters["updates/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Morvek2SessionStepFullCast);

void BM_Morvek2SessionWorldStepAlone(benchmark::State& state) {
    auto area = morvek_bench::full_cast_area();
    if (!area.ok()) {
        state.SkipWithError(area.error().c_str());
        return;
    }
    morvek_core::morvek2::world::controls::HarnessEvents sink;
    const uint64_t allocations = morvek_bench::allocations.load();
    // Two frames taking turns, as the session keeps them.
    morvek_core::morvek2::world::frame::Frame frames[2];
    size_t turn = 0;
    for (auto _ : state) {
        auto& frame = frames[turn ^= 1];
        const auto stepped = area->world.step(frame, 0, area->assets, sink);
        if (!stepped.ok()) {
            state.SkipWithError(stepped.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(frame);
    }
    state.counters["allocations/update"] =
        state.iterations() ? double(morvek_bench::allocations.load() - allocations) / double(state.iterations()) : 0.0;
    state.counters["updates/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Morvek2SessionWorldStepAlone);

}  // namespace

// ---- Navigation, snapshots and the main-game stage session -------------------
// `navigation::apply` and `interpolation::gameplay`, which every update of a
// displayed session runs, on the same full-cast area: the navigation with a
// camera-relative stick that turns the player (its heaviest path), the
// snapshot over every actor's root, joints and weapon nodes (the scene walked
// on a copy). Their share of the step is read against
// BM_Morvek2SessionStepFullCast; the budget is a fifth of the 33 us update.
// `Source::session` builds the kit's mission on the host disc once per
// iteration: start-up, not per update.
// On one core, load 22 to 28 on 15 cores, medians of three and five (CPU
// time): the navigation 0.18 to 0.24 us; the snapshot 51 to 90 us for 427
// parts of 61 actors, over the fifth of the 33 us update it may take: most
// of it is the snapshot map's one allocation per part and the scene's walk
// to the root for each node; the session's update 128 to 161 us beside the
// World's step alone at 40 to 62 us; the stage session 8.9 to 10.7 ms.

#include <cmath>

#include "pc/morvek2/native/dravel_source.h"
#include "pc/morvek2/native/interpolation.h"
#include "pc/morvek2/native/navigation.h"
#include "tests/support/morvek2_world.h"

namespace {

void BM_Morvek2NavigationApply(benchmark::State& state) {
    auto session = full_cast_session(state);
    if (!session) return;
    session->navigation = morvek_pc::navigation::NativeInput{.yaw = 0, .pitch = 0, .sticks = {}, .deadzone = 10,
                                                             .align_aim = true};
    size_t update = 0;
    for (auto _ : state) {
        // A stick going round, so that every update turns the player.
        session->navigation->sticks[0] = {std::sin(float(update) * 0.1f), std::cos(float(update) * 0.1f)};
        ++update;
        auto pad = morvek_pc::morvek2::native::navigation::apply(*session, 0);
        if (!pad.ok()) {
            state.SkipWithError(pad.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(pad);
    }
}
BENCHMARK(BM_Morvek2NavigationApply);

// Argument 0: a snapshot made afresh; 1: recorded into the history with the
// dropped snapshot as its spare, as every update of the session does (after
// one step, so that the scene's cache is as the session finds it).
void BM_Morvek2InterpolationGameplay(benchmark::State& state) {
    auto session = full_cast_session(state);
    if (!session) return;
    const bool recorded = state.range(0) != 0;
    if (recorded && !session->step(0).ok()) {
        state.SkipWithError("step");
        return;
    }
    morvek_pc::visuals::interpolation::History& history = *session->interpolation;
    size_t parts = 0;
    const uint64_t allocations = morvek_bench::allocations.load();
    for (auto _ : state) {
        auto& dropped = history.previous;
        auto snapshot = morvek_pc::morvek2::native::interpolation::gameplay(
            session->world, session->assets, recorded && dropped ? &*dropped : nullptr);
        if (!snapshot.ok()) {
            state.SkipWithError(snapshot.error().c_str());
            break;
        }
        parts = snapshot->parts.size();
        if (recorded) {
            history.record(std::move(snapshot).value());
            // The next snapshot continues this one, as the next update's does.
            ++session->world.tick;
        }
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["parts"] = double(parts);
    state.counters["scene nodes"] = double(session->world.scene.models.size());
    state.counters["allocations/snapshot"] =
        state.iterations() ? double(morvek_bench::allocations.load() - allocations) / double(state.iterations()) : 0.0;
}
BENCHMARK(BM_Morvek2InterpolationGameplay)->Arg(0)->Arg(1);

void BM_Morvek2DravelStageSession(benchmark::State& state) {
    const morvek_test::HostStageDisc disc = morvek_test::HostStageDisc::create(0, morvek_test::kStageVoicedKinds);
    // A written disc: the stage's music loader opens the image at its path.
    const morvek_pc::morvek2::native::dravel::Source& source = morvek_test::kit_stage_source();
    morvek_core::morvek2::world::Start start;
    start.seed = 11;
    start.difficulty = 2;
    const auto input = disc.input();
    for (auto _ : state) {
        auto session = source.session(input, start, false, 4000);
        if (!session.ok()) {
            state.SkipWithError(session.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(session);
    }
}
BENCHMARK(BM_Morvek2DravelStageSession)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- Player options, spawning and the randomizer's area changes -----------
// Configuration runs when options change, `Resources::apply` once per
// randomized area and `Resources::load` once per run; no target beyond the
// area-opening second. The third hero's import reads its clips from the
// synthetic disc each time; the main game's boss import runs from loaded
// tables (its disc readers are not built yet).
#include <algorithm>
#include <string>
#include <vector>

#include "pc/morvek2/native/configure.h"
#include "pc/morvek2/native/randomizer.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace m2a = morvek_assets::morvek2;
using morvek_core::game::sheathing::Settings;
using morvek_core::game::sheathing::UnarmedStyle;

Session options_session() {
    return Session::load(morvek_test::SessionDisc::shared().input(), morvek_test::kSessionSequences[0], 7).value();
}

void BM_Morvek2ConfigureBrennomar(benchmark::State& state) {
    Session s = options_session();
    auto& actors = s.assets.resources.registry.actors;
    auto& hero = *std::find_if(actors.begin(), actors.end(), [](const auto& a) { return a.kind == 2; });
    // Punch and stance from the disc: the stranger's clip, kept out of the map.
    hero.motions = {{.motion = 0x900, .clip = morvek_test::kAreaWalkClip},
                    {.motion = 0x100, .clip = morvek_test::kAreaStrangerClip}};
    s.assets.resources.weapons.parts.push_back({.id = morvek_test::kAreaHeroWeapon, .joint = 8, .radius = 9});
    s.assets.resources.weapons.attacks.insert(s.assets.resources.weapons.attacks.begin(),
                                              {.id = morvek_test::kAreaWalkClip, .start = 3, .flags = 1u << 8});
    const auto clips = s.assets.resources.clips;
    const auto input = morvek_test::SessionDisc::shared().input();
    const Settings settings{.enabled = true, .unarmed = true, .unarmed_style = UnarmedStyle::Brennomar};
    for (auto _ : state) {
        s.world.player()->unarmed.reset();
        s.assets.resources.clips = clips;
        const auto done = s.configure_brennomar(input, settings);
        if (!done.ok()) {
            state.SkipWithError(done.error().c_str());
            break;
        }
    }
}
BENCHMARK(BM_Morvek2ConfigureBrennomar);

void BM_Morvek2ConfigureMurreth(benchmark::State& state) {
    Session s = options_session();
    std::vector<std::pair<int16_t, morvek_assets::motion::Clip>> attacks;
    morvek_assets::weapon::Weapons tables;
    tables.hitboxes = {{.model = 2, .radius = 60}};
    for (const auto& slots : morvek_pc::morvek2::native::configure::kMurrethSlots) {
        const int16_t dravel = slots.first;
        morvek_assets::motion::Clip clip;
        clip.id = int16_t(dravel - 0x700 + 10);
        clip.duration = 20;
        clip.root = {{.time = 0}, {.time = 20}};
        clip.bones.assign(15, clip.root);
        attacks.emplace_back(dravel, clip);
        tables.attacks.push_back({.clip = clip.id, .start = 4, .end = 9});
    }
    const auto clips = s.assets.resources.clips;
    const auto rows = s.assets.resources.weapons.attacks;
    const Settings settings{.enabled = true, .unarmed = true, .unarmed_style = UnarmedStyle::Murreth};
    for (auto _ : state) {
        s.world.player()->unarmed.reset();
        s.assets.resources.clips = clips;
        s.assets.resources.weapons.attacks = rows;
        const auto done = morvek_pc::morvek2::native::configure::murreth(s, attacks, tables, settings);
        if (!done.ok()) {
            state.SkipWithError(done.error().c_str());
            break;
        }
    }
}
BENCHMARK(BM_Morvek2ConfigureMurreth);

namespace randomizer = morvek_pc::morvek2::native::randomizer;

// 200 second-game bodies over the area's guard and captain.
randomizer::Resources bench_resources(const Session& s) {
    randomizer::Resources r;
    for (size_t i = 0; i < 200; ++i) {
        const bool guard = i % 2 == 0;
        morvek_pc::visuals::appearance::library::Body body;
        body.key = "morvek2:body" + std::to_string(i);
        body.model_path = std::string("morvek2/actors/") + (guard ? "guard" : "captain");
        body.parts = s.assets.rigs.at(guard ? "guard" : "captain")->parts;
        body.native = morvek_pc::visuals::appearance::library::Native{
            .parts = body.parts, .actor = guard ? morvek_test::kAreaGuard : morvek_test::kAreaCaptain};
        r.library.index[body.key] = i;
        r.library.bodies.push_back(std::move(body));
    }
    r.entries = randomizer::catalog_entries(r.library, s.assets.resources.registry, *s.assets.resources.clips);
    return r;
}

// The entries of a 200-body library.
void BM_Morvek2RandomizerCatalog(benchmark::State& state) {
    const Session s = options_session();
    const randomizer::Resources r = bench_resources(s);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            randomizer::catalog_entries(r.library, s.assets.resources.registry, *s.assets.resources.clips));
}
BENCHMARK(BM_Morvek2RandomizerCatalog);

void BM_Morvek2RandomizerLoad(benchmark::State& state) {
    const auto input = morvek_test::SessionDisc::shared().input();
    for (auto _ : state) {
        auto loaded = randomizer::Resources::load(input, std::nullopt);
        if (!loaded.ok()) {
            state.SkipWithError(loaded.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_Morvek2RandomizerLoad);

void BM_Morvek2RandomizerApply(benchmark::State& state) {
    const Session base = options_session();
    const randomizer::Resources r = bench_resources(base);
    randomizer::Active active;
    active.run.document.rules.enemies = morvek_pc::randomizer::config::Enemies::Mixed;
    active.run.document.rules.protect_story = false;
    active.run.document.rules.random_facing = true;
    active.run.document.rules.enemy_health = {50, 150};
    const auto input = morvek_test::SessionDisc::shared().input();
    for (auto _ : state) {
        state.PauseTiming();
        Session s = base;
        state.ResumeTiming();
        const auto done = r.apply(s, input, active);
        if (!done.ok()) {
            state.SkipWithError(done.error().c_str());
            break;
        }
    }
}
BENCHMARK(BM_Morvek2RandomizerApply);

}  // namespace

// ---- The session state: save states, rewind frames and seeks --------------
// On the full-cast session after one update: `snapshot` and the
// serialisation (one save state); the capture of the unchanged session into
// a recorder that keeps the previous frame's shared parts (every rewind
// frame), whole and member by member (0 World, 1 Assets, 2 Frame, 3 contact
// history, 4 interpolation history); `validate` and `reusable` of a read
// state against the live session (every rewind seek within an area).
// On one core, load 1 to 7 on 15 cores: the save state 1.1 ms for 4.3 MB;
// the rewind frame 262 us, of which the Assets 209 us and the World 0.63 us
// (the rest, frame, histories and small members, near 50 us), beside a
// world step of 39 us: the Assets' capture, which compares its shared
// parts by content, is the member over the World and over the tenth of a
// step; validate and reusable 293 us, the reuse test comparing the read
// copies of the large assets by content.
#include "assets/codec.h"
#include "pc/morvek2/native/state.h"
#include "pc/visuals/death/blood.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/capture.h"

namespace {

namespace state = morvek_pc::morvek2::native::state;

std::optional<Session> stepped_session(benchmark::State& bench) {
    auto session = full_cast_session(bench);
    if (!session) return std::nullopt;
    if (const auto update = session->step(0); !update.ok()) {
        bench.SkipWithError(update.error().c_str());
        return std::nullopt;
    }
    return session;
}

void BM_Morvek2SessionStateSave(benchmark::State& bench) {
    auto session = stepped_session(bench);
    if (!session) return;
    size_t bytes = 0;
    for (auto _ : bench) {
        auto written = state::serialise(state::snapshot(*session));
        bytes = written.size();
        benchmark::DoNotOptimize(written);
    }
    bench.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Morvek2SessionStateSave)->Unit(benchmark::kMillisecond);

void BM_Morvek2SessionStateRewindFrame(benchmark::State& bench) {
    auto session = stepped_session(bench);
    if (!session) return;
    morvek_test::FrameCapture frames;
    if (!state::snapshot(*session).capture(frames).ok()) bench.SkipWithError("capture");
    for (auto _ : bench) {
        frames.next_frame();
        auto captured = state::snapshot(*session).capture(frames);
        benchmark::DoNotOptimize(captured);
    }
}
BENCHMARK(BM_Morvek2SessionStateRewindFrame);

void BM_Morvek2SessionStateRewindMember(benchmark::State& bench) {
    auto session = stepped_session(bench);
    if (!session) return;
    const auto member = [&](morvek_test::FrameCapture& c) -> morvek_assets::Status {
        switch (bench.range(0)) {
            case 0: return session->world.capture(c);
            case 1: return session->assets.capture(c);
            case 2: return c.value(session->frame);
            case 3: return c.value(session->contacts);
            default: return c.value(session->interpolation);
        }
    };
    morvek_test::FrameCapture frames;
    if (!member(frames).ok()) bench.SkipWithError("capture");
    for (auto _ : bench) {
        frames.next_frame();
        auto captured = member(frames);
        benchmark::DoNotOptimize(captured);
    }
}
BENCHMARK(BM_Morvek2SessionStateRewindMember)->DenseRange(0, 4);

void BM_Morvek2SessionStateValidateReusable(benchmark::State& bench) {
    auto session = stepped_session(bench);
    if (!session) return;
    auto read = morvek_assets::codec::decode<state::State>(state::serialise(state::snapshot(*session)));
    if (!read.ok()) {
        bench.SkipWithError(read.error().c_str());
        return;
    }
    for (auto _ : bench) {
        auto reusable = read->reusable(*session);
        if (!reusable.ok() || !*reusable) {
            bench.SkipWithError("not reusable");
            break;
        }
        benchmark::DoNotOptimize(reusable);
    }
}
BENCHMARK(BM_Morvek2SessionStateValidateReusable);

}  // namespace

// ---- The campaign state: the payload of save states and rewind frames ------
// The campaign state over the full-cast session after one update (a run of
// hero 0 beside it): the serialisation (one save state) and the capture into
// a recorder that keeps the previous frame's shared parts (every rewind
// frame), next to the session state's own figures above.
#include "core/morvek2/campaign.h"
#include "pc/morvek2/native/campaign/state.h"

namespace {

namespace campaign_state = morvek_pc::morvek2::native::campaign::state;

campaign_state::Borrowed campaign_of(const Session& session, const morvek_core::morvek2::campaign::Run& run) {
    campaign_state::BorrowedScene scene;
    scene.value = std::make_unique<state::Borrowed>(state::snapshot(session));
    return campaign_state::Borrowed{std::string(campaign_state::kIdentity),
                                    run,
                                    std::move(scene),
                                    std::nullopt,
                                    std::nullopt,
                                    0,
                                    morvek_pc::morvek2::native::campaign::Origin::Sequence,
                                    morvek_pc::morvek2::native::campaign::death::Hold{},
                                    false,
                                    morvek_core::input::CircleAction::Moveset,
                                    morvek_core::game::bleeding::Settings{},
                                    false,
                                    0,
                                    std::nullopt};
}

void BM_Morvek2CampaignStateSave(benchmark::State& bench) {
    auto session = stepped_session(bench);
    if (!session) return;
    const morvek_core::morvek2::campaign::Run run;
    size_t bytes = 0;
    for (auto _ : bench) {
        auto written = campaign_state::serialise(campaign_of(*session, run));
        bytes = written.size();
        benchmark::DoNotOptimize(written);
    }
    bench.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Morvek2CampaignStateSave)->Unit(benchmark::kMillisecond);

void BM_Morvek2CampaignStateRewindFrame(benchmark::State& bench) {
    auto session = stepped_session(bench);
    if (!session) return;
    const morvek_core::morvek2::campaign::Run run;
    morvek_test::FrameCapture frames;
    if (!campaign_of(*session, run).capture(frames).ok()) bench.SkipWithError("capture");
    for (auto _ : bench) {
        frames.next_frame();
        auto captured = campaign_of(*session, run).capture(frames);
        benchmark::DoNotOptimize(captured);
    }
}
BENCHMARK(BM_Morvek2CampaignStateRewindFrame);

}  // namespace

// ---- Native rewind and the 30 Hz transport ------------------------------------
// On the full-cast session in a campaign playback: `Rewind::record` per
// update (the capture of the whole campaign and the push, paid on every
// update while rewind is on) and `Rewind::seek` between two frames of one
// area (every redraw of review playback). The transport at factor 0
// (gameplay at speed 0: as fast as possible) over the session's own update:
// the updates that fit the 8 ms budget of one frame are the fast-forward
// rate, against the target of 30,000 updates a second (240 a frame); and the
// transport's own cost per pass over a playback that does nothing.
// The seek (on the session disc's first area, whose run it restores into),
// g++ Release on one core, load 9 to 11 on 15 cores, median of five: 4.3 ms.
#include <chrono>

#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/morvek2/native/rewind.h"
#include "pc/morvek2/native/transport.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/settings.h"
#include "pc/startup/dialogs.h"

namespace {

namespace native = morvek_pc::morvek2::native;
namespace transport = native::transport;

std::optional<native::campaign::Playback> full_cast_playback(benchmark::State& bench) {
    auto session = stepped_session(bench);
    if (!session) return std::nullopt;
    return morvek_test::session_playback(morvek_test::SessionDisc::shared().input(), std::move(*session));
}

struct RewindHost {
    native::presentation::ContentDrawing drawing{native::render::Drawing{}};
    morvek_pc::settings::Settings settings;
    native::preferences::Menu menu;
    native::rewind::Rewind rewinder;
    // What a seek restores into; never drawn with: a seek with unchanged
    // graphics keeps the drawing.
    morvek_pc::renderer::Renderer renderer;

    RewindHost() {
        settings.rewind_seconds = 10;
        renderer.graphics = native::preferences::graphics(settings);
    }
    bool record(const native::campaign::Playback& playback, benchmark::State& bench) {
        rewinder.observed(morvek_pc::morvek2::native::Content::Gameplay, native::rewind::Observation{}, menu);
        if (const auto message = rewinder.record(playback, drawing, settings, menu)) {
            bench.SkipWithError(message->c_str());
            return false;
        }
        return true;
    }
};

void BM_Morvek2RewindRecord(benchmark::State& bench) {
    auto playback = full_cast_playback(bench);
    if (!playback) return;
    RewindHost host;
    for (auto _ : bench)
        if (!host.record(*playback, bench)) break;
    bench.counters["bytes"] = double(host.rewinder.history.used);
    bench.counters["frames"] = double(host.rewinder.history.entries.size());
}
BENCHMARK(BM_Morvek2RewindRecord);

void BM_Morvek2RewindSeek(benchmark::State& bench) {
    // The full-cast area has no campaign run to restore into; the shared
    // session disc's first area has.
    std::optional<native::campaign::Playback> playback =
        morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    RewindHost host;
    for (int i = 0; i < 30; ++i)
        if (!host.record(*playback, bench)) return;
    native::rewind::Context context{*playback, host.drawing, host.settings, host.menu,
                                    morvek_pc::startup::native_dialogs(), &host.renderer};
    uint64_t target = 10;
    for (auto _ : bench) {
        if (const auto sought = host.rewinder.seek(target, context); !sought.ok()) {
            bench.SkipWithError(sought.error().c_str());
            break;
        }
        target = target == 10 ? 20 : 10;
    }
}
BENCHMARK(BM_Morvek2RewindSeek);

// The transport's view of a playback that only steps a session, or nothing.
struct Stepping {
    Session* session = nullptr;
    uint64_t steps = 0;

    morvek_pc::morvek2::native::Content kind() const { return morvek_pc::morvek2::native::Content::Gameplay; }
    uint64_t generation() const { return 0; }
    bool cinematic() const { return false; }
    std::optional<transport::Hold> hold() const { return std::nullopt; }
    morvek_assets::Result<transport::Stops> step(uint16_t pad) {
        ++steps;
        if (session != nullptr)
            if (auto update = session->step(pad); !update.ok()) return std::move(update).take_error();
        return transport::Stops{};
    }
    void play_audio(morvek_pc::audio::output::Output&) {}
    morvek_core::morvek2::feedback::Feedback* feedback() { return session ? &session->feedback : nullptr; }
    native::rewind::Observation observation() const {
        return session ? native::rewind::Observation{native::rewind::observe(*session)} : native::rewind::Observation{};
    }
    void record_recent(native::diagnostics::Recent& recent, uint16_t pad) {
        native::diagnostics::Input input;
        input.tick_before = int64_t(steps);
        input.buttons = pad;
        recent.push(0, steps, input);
    }
    void start_audio(morvek_pc::audio::output::Output&) {}
    std::optional<int64_t> stream_position() const { return std::nullopt; }
    void synchronize(morvek_pc::audio::output::Output*, bool, bool) {}
    morvek_assets::Status tick_drawing(native::presentation::ContentDrawing&) { return {}; }
    std::optional<std::string> record_rewind(native::rewind::Rewind&, native::presentation::ContentDrawing&,
                                             morvek_pc::settings::Settings&, native::preferences::Menu&) {
        return std::nullopt;
    }
};

void run_unpaced(benchmark::State& bench, Stepping& playback) {
    transport::Transport t;
    transport::Host host;
    host.clock = [] { return std::chrono::steady_clock::now(); };
    const uint64_t word = transport::Options{0, 1, 0, false, false}.pack();
    uint64_t frames = 0;
    for (auto _ : bench) {
        if (const auto ran = t.advance(playback, std::chrono::milliseconds(16), word, nullptr, host); !ran.ok()) {
            bench.SkipWithError(ran.error().c_str());
            break;
        }
        ++frames;
    }
    bench.counters["updates_per_frame"] = frames ? double(playback.steps) / double(frames) : 0.0;
    bench.counters["updates_per_second"] = benchmark::Counter(double(playback.steps), benchmark::Counter::kIsRate);
}

void BM_Morvek2TransportFastForward(benchmark::State& bench) {
    auto session = full_cast_session(bench);
    if (!session) return;
    Stepping playback{&*session};
    run_unpaced(bench, playback);
}
BENCHMARK(BM_Morvek2TransportFastForward)->Unit(benchmark::kMillisecond);

void BM_Morvek2TransportPass(benchmark::State& bench) {
    Stepping playback;
    run_unpaced(bench, playback);
    bench.counters["ns_per_pass"] = benchmark::Counter(double(playback.steps), benchmark::Counter::kIsRate |
                                                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_Morvek2TransportPass)->Unit(benchmark::kMicrosecond);

}  // namespace


// ---- Restoring a campaign state within one area -----------------------------
// `Playback::restore_with` of a read campaign state of the session area
// into the playback that plays it, as every rewind seek within one area
// does: the randomizer agreement, the state's validation, the session's
// reuse test and the exchange, a finishing step that does nothing, the
// commit. Reading the state (the save state's decoding) is left out of the
// timing. The playback reads its disc through a log, which must stay empty.

#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/campaign/state.h"

namespace {

namespace campaign = morvek_pc::morvek2::native::campaign;

void BM_Morvek2CampaignRestoreReuse(benchmark::State& bench) {
    // On the shared session disc's first area: the full-cast area has no
    // campaign run to restore into.
    campaign::Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    auto reads = std::make_shared<morvek_test::ReadList>();
    playback.disc = morvek_test::story_disc().logged_input(reads);
    const auto& live = std::get<campaign::content::Gameplay>(playback.content.value).session;
    campaign::state::BorrowedScene scene;
    scene.value = std::make_unique<state::Borrowed>(state::snapshot(live));
    const morvek_assets::Bytes bytes = campaign::state::serialise(campaign::state::Borrowed{
        std::string(campaign::state::kIdentity), playback.run, std::move(scene), std::nullopt, std::nullopt, 0,
        campaign::Origin::Sequence, campaign::death::Hold{}, false, morvek_core::input::CircleAction::Moveset,
        morvek_core::game::bleeding::Settings{}, false, 4000, std::nullopt});
    const campaign::Playback::Finish finish = [](campaign::Content&, bool reused) -> morvek_assets::Status {
        if (!reused) return morvek_assets::fail("not reused");
        return {};
    };
    for (auto _ : bench) {
        bench.PauseTiming();
        auto read = morvek_assets::codec::decode<campaign::state::State>(bytes);
        bench.ResumeTiming();
        if (!read.ok()) {
            bench.SkipWithError(read.error().c_str());
            break;
        }
        auto restored = playback.restore_with(std::move(read).value(), finish);
        if (!restored.ok()) {
            bench.SkipWithError(restored.error().c_str());
            break;
        }
    }
    bench.counters["disc_reads"] = double(reads->size());
}
BENCHMARK(BM_Morvek2CampaignRestoreReuse)->Unit(benchmark::kMicrosecond);

}  // namespace
