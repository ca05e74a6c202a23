// ---- The native campaign's playback ------------------------------------------
// `Playback::step` on a gameplay content beside `Session::step` alone on the
// same area (the shared session disc's first area: the player and one
// guard): the difference is the playback's own work (the settings handed to
// the session, the death hold's early returns, the bookkeeping). Its bare
// cost is measured on the same content while a death hold waits with the
// world frozen, where the step does nothing else. `load_current` of that
// gameplay sequence is what a player waits for between areas. The same
// session update on the kit's corner with the player walking into its wall
// is the one a player of the kit meets.
//
// ---- Randomizer runs and snapshots of the native campaign ------------------
// `Active::replenish` runs after every gameplay update of a run with
// unlimited items: its cost is a share of the session's update budget.
// `Playback::snapshot` and its serialisation over the world fixture's busy
// World: the first cost of a save state and of every rewind frame. The
// borrowed snapshot copies no World; beside it the same bytes from a deep
// copy of the playback (its session included), which is what a copying
// snapshot would pay.
//
// The native second game's per-update hosts: one update of the test
// cutscene's host with interpolation on (its playback, contacts, face
// textures and snapshot), and the contact history's recording of an
// effects frame of 64 contacts and 32 decals. Both run once per 30 Hz
// update. Measured at load 17-26 (Release, medians of three): the cutscene
// step 3.3 us, the contact recording 2.6 us.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/campaign/state.h"
#include "pc/morvek2/native/contact.h"
#include "pc/morvek2/native/randomizer.h"
#include "pc/morvek2/native/story.h"
#include "pc/randomizer/generate.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_world.h"

namespace {

using morvek_pc::morvek2::native::Session;
using morvek_pc::morvek2::native::campaign::Playback;
namespace content = morvek_pc::morvek2::native::campaign::content;

constexpr size_t kArea = morvek_test::kSessionSequences[0];

std::optional<Playback> playback_at(benchmark::State& state, size_t sequence) {
    auto p = Playback::create(morvek_test::CampaignDisc::shared().input(), true, sequence, 2, 7, std::nullopt,
                              std::nullopt);
    if (!p.ok()) {
        state.SkipWithError(p.error().c_str());
        return std::nullopt;
    }
    return std::move(p).value();
}

std::optional<Playback> gameplay(benchmark::State& state) {
    auto p = playback_at(state, kArea);
    if (!p) return std::nullopt;
    auto session = Session::load(morvek_test::CampaignDisc::shared().input(), kArea, 7);
    if (!session.ok()) {
        state.SkipWithError(session.error().c_str());
        return std::nullopt;
    }
    p->content.value = content::Gameplay{std::move(session).value()};
    return p;
}

// Runs `update` once per iteration; the first failure ends the run.
template <class F>
void updates(benchmark::State& state, F update) {
    for (auto _ : state) {
        auto result = update();
        if (!result.ok()) {
            state.SkipWithError(result.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["updates/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Morvek2PlaybackGameplayStep(benchmark::State& state) {
    if (auto p = gameplay(state)) updates(state, [&] { return p->step(0); });
}
BENCHMARK(BM_Morvek2PlaybackGameplayStep);

void BM_Morvek2PlaybackSessionStepAlone(benchmark::State& state) {
    auto p = gameplay(state);
    if (!p) return;
    Session& session = std::get<content::Gameplay>(p->content.value).session;
    updates(state, [&] { return session.step(0); });
}
BENCHMARK(BM_Morvek2PlaybackSessionStepAlone);

// The session's update on the kit's corner (sequence 28: the player and two
// guards on patrol, who come for it and strike), the player holding forward
// into the slate wall, whose foot holds it back every update with the slope
// pushes; the player cannot be hurt, so the mission never ends. Target:
// 30,000 updates a second on one core. Measured at load 13 to 22: 10.9 us
// (about 91,000 updates a second) while the guards stood still.
void BM_Morvek2KitStep(benchmark::State& state) {
    auto session = Session::load(morvek_test::Morvek2Kit::shared().input(), morvek_test::kKitPatrolSequence, 1);
    if (!session.ok()) {
        state.SkipWithError(session.error().c_str());
        return;
    }
    auto& player = session->world.agents[session->world.player_id].actor;
    player.position.x = morvek_test::kKitWall.centre_x();
    player.previous = player.position;
    player.invulnerable = true;
    constexpr uint16_t kUp = 0x0010;
    updates(state, [&] { return session->step(kUp); });
}
BENCHMARK(BM_Morvek2KitStep);

void BM_Morvek2PlaybackStepOwnCost(benchmark::State& state) {
    auto p = gameplay(state);
    if (!p) return;
    p->hold.wait_after_death = true;
    p->hold.pending = morvek_pc::morvek2::native::campaign::death::Pending{
        p->run, morvek_core::morvek2::campaign::destination::MissionFailed{}};
    updates(state, [&] { return p->step(0); });
}
BENCHMARK(BM_Morvek2PlaybackStepOwnCost);

void BM_Morvek2PlaybackLoadGameplay(benchmark::State& state) {
    auto p = playback_at(state, kArea);
    if (!p) return;
    p->loadout = morvek_pc::morvek2::native::campaign::Loadout{1};
    for (auto _ : state) {
        p->run.carry.inventory[0] = 0;  // the area asks for its starting inventory again
        const auto loaded = p->load_current();
        if (!loaded.ok()) {
            state.SkipWithError(loaded.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(p->content);
    }
}
BENCHMARK(BM_Morvek2PlaybackLoadGameplay)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

namespace native = morvek_pc::morvek2::native;

void BM_Morvek2RandomizerReplenish(benchmark::State& state) {
    morvek_core::morvek2::world::World world = morvek_test::busy_world();
    native::randomizer::Active active;
    active.run.document.rules.infinite_items = true;
    active.plan.inventory.assign(native::randomizer::kLoadoutEntries, native::randomizer::kUnlimited);
    if (!world.player()) {
        state.SkipWithError("The busy world has no player");
        return;
    }
    for (auto _ : state) {
        world.player()->inventory.counts[4] = 1;
        active.replenish(world);
        benchmark::DoNotOptimize(world.player()->inventory.counts[4]);
    }
}
BENCHMARK(BM_Morvek2RandomizerReplenish);

}  // namespace

namespace {

namespace campaign = morvek_pc::morvek2::native::campaign;

campaign::Playback busy_playback() {
    campaign::Playback p = morvek_test::randomizer_playback();
    auto& session = std::get<campaign::content::Gameplay>(p.content.value).session;
    session.world = morvek_test::busy_world();
    return p;
}

// Each iteration's snapshot bytes of the playback `take` gives.
template <class Take>
void snapshot_bytes(benchmark::State& state, Take take) {
    const campaign::Playback p = busy_playback();
    size_t bytes = 0;
    for (auto _ : state) {
        if (!take(p, bytes)) {
            state.SkipWithError("The snapshot was refused");
            break;
        }
    }
    state.counters["bytes"] = double(bytes);
}

bool serialise(const campaign::Playback& p, size_t& bytes) {
    auto taken = p.snapshot();
    if (!taken.ok()) return false;
    const auto encoded = campaign::state::serialise(taken.value());
    bytes = encoded.size();
    benchmark::DoNotOptimize(encoded.data());
    return true;
}

void BM_Morvek2CampaignSnapshotBorrowed(benchmark::State& state) { snapshot_bytes(state, serialise); }
BENCHMARK(BM_Morvek2CampaignSnapshotBorrowed);

void BM_Morvek2CampaignSnapshotDeepCopy(benchmark::State& state) {
    snapshot_bytes(state, [](const campaign::Playback& p, size_t& bytes) {
        const campaign::Playback copy = p;  // the World and the assets with it
        return serialise(copy, bytes);
    });
}
BENCHMARK(BM_Morvek2CampaignSnapshotDeepCopy);

}  // namespace

namespace {

namespace effects = morvek_core::morvek2::effects;
namespace native = morvek_pc::morvek2::native;

constexpr uint16_t kFrames = 600;

void BM_Morvek2NativeStoryStep(benchmark::State& state) {
    const native::story::Story start = morvek_test::story_host(kFrames);
    native::story::Story s = start;
    if (!s.interpolate(true).ok()) state.SkipWithError("interpolate");
    for (auto _ : state) {
        if (s.playback.frame >= int16_t(kFrames)) {
            state.PauseTiming();
            s = start;
            (void)s.interpolate(true);
            state.ResumeTiming();
        }
        const auto r = s.step(true);
        if (!r.ok()) state.SkipWithError(r.error().c_str());
        benchmark::DoNotOptimize(s.interpolation);
    }
    state.SetLabel("test cutscene, one actor of 12 parts, interpolation on");
}
BENCHMARK(BM_Morvek2NativeStoryStep);

void BM_Morvek2NativeContactRecord(benchmark::State& state) {
    effects::Frame frame;
    for (int32_t i = 0; i < 64; ++i) frame.contacts.push_back(effects::contact::Ripple{{i * 10, 0, i * 20}, 300});
    for (int32_t i = 0; i < 32; ++i) {
        effects::surface::Quad q;
        q.mark = i % 2 ? effects::surface::Mark::Pool : effects::surface::Mark::Splat;
        q.position = {i * 100, 0, 2000};
        q.sprite = uint8_t(i % 4);
        q.corners = {{{-20, 0, -20}, {20, 0, -20}, {-20, 0, 20}, {20, 0, 20}}};
        q.blend = effects::surface::Blend::Mode1;
        frame.quads.push_back(q);
    }
    native::contact::History h;
    uint64_t tick = 0;
    for (auto _ : state) {
        h.record(++tick, frame);
        benchmark::DoNotOptimize(h.contacts.back());
    }
    state.SetLabel("64 contacts, 32 decals, a full 30-tick queue");
}
BENCHMARK(BM_Morvek2NativeContactRecord);

}  // namespace

// ---- The hosted first-game stage's audio -------------------------------------
// `dravel::Audio::step` once per director update, the only per-update work of
// a hosted stage's audio besides the content's tick: the update's sound
// requests heard by the focus (8 of them, at the player) into the pending
// list with the stage bank, and no music event.

#include "pc/morvek2/native/dravel.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_world.h"

namespace {

void BM_Morvek2DravelAudioStep(benchmark::State& state) {
    morvek_core::morvek2::world::dravel::Director director;
    director.game = morvek_test::MissionKit::shared();
    auto audio = morvek_pc::morvek2::native::dravel::Audio::create(morvek_test::kit_stage_source(), director.game);
    if (!audio.ok()) {
        state.SkipWithError(audio.error().c_str());
        return;
    }
    const auto& player = director.game.player_actor();
    director.game.effects.sounds.assign(8, {player.position, 1});
    const morvek_pc::morvek2::native::dravel::Hearing hearing{player.position, 0};
    for (auto _ : state) {
        const auto stepped = audio->step(director, hearing);
        if (!stepped.ok()) {
            state.SkipWithError(stepped.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(audio->pending.data());
    }
    state.counters["sounds/update"] = double(audio->pending.size());
    state.counters["updates/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Morvek2DravelAudioStep);

}  // namespace

// ---- Native save states: slot capture and load, and rewind frames ----------
//
// The campaign fixture's first area as the gameplay (the drawn session's
// state does not decode yet: its pose lists differ in length): `capture` is
// the save a player waits for, `restore` the load (a new drawing every time),
// and `capture_rewind` through the rewind recorder what every rewind frame
// costs inside the frame time.

#include "bench/mesa.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/morvek2/native/savestate.h"
#include "pc/renderer/renderer.h"
#include "pc/rewind/history.h"
#include "tests/support/lit_frame.h"

namespace {

namespace savestate = morvek_pc::morvek2::native::savestate;

struct SavedSession {
    Playback playback;
    morvek_test::LitFrame frame;
    morvek_pc::morvek2::native::presentation::ContentDrawing drawing;
    morvek_pc::settings::Settings settings;
    morvek_pc::morvek2::native::tools::Tools tools;
    std::string error;

    explicit SavedSession(const morvek_pc::gpu::Adapter& adapter)
        : playback(morvek_test::session_playback(morvek_test::kSessionSequences[0])),
          frame(adapter, {1280, 720},
                *std::get<content::Gameplay>(playback.content.value).session.assets.level.vram) {
        settings.graphics.lighting.shadows = false;
        frame.renderer.configure(morvek_pc::morvek2::native::preferences::graphics(settings));
        auto made = morvek_pc::morvek2::native::presentation::ContentDrawing::create(
            playback.content, frame.renderer.graphics, frame.renderer);
        if (made.ok())
            drawing = std::move(made).value();
        else
            error = made.error();
    }
};

void BM_Morvek2NativeSaveStateCapture(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    SavedSession s(gl->adapter);
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    size_t bytes = 0;
    for (auto _ : state) {
        auto file = savestate::capture(s.playback, s.drawing, s.settings, s.tools);
        if (!file.ok()) return state.SkipWithError(file.error().c_str());
        bytes = file->size();
        benchmark::DoNotOptimize(file);
    }
    state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(BM_Morvek2NativeSaveStateCapture)->Unit(benchmark::kMillisecond);

void BM_Morvek2NativeSaveStateRestore(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    SavedSession s(gl->adapter);
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    auto file = savestate::capture(s.playback, s.drawing, s.settings, s.tools);
    if (!file.ok()) return state.SkipWithError(file.error().c_str());
    for (auto _ : state) {
        auto restored = savestate::restore(s.playback, *file, s.settings, s.tools, s.frame.renderer);
        if (!restored.ok()) return state.SkipWithError(restored.error().c_str());
        s.drawing = std::move(restored.value());
    }
}
BENCHMARK(BM_Morvek2NativeSaveStateRestore)->Unit(benchmark::kMillisecond);

void BM_Morvek2NativeSaveStateRewindFrame(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    SavedSession s(gl->adapter);
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    morvek_pc::morvek2::native::preferences::Menu menu;
    morvek_pc::rewind::capture::Recorder recorder;
    for (auto _ : state) {
        const auto captured = savestate::capture_rewind(s.playback, s.drawing, s.settings, menu, recorder);
        if (!captured.ok()) return state.SkipWithError(captured.error().c_str());
        benchmark::DoNotOptimize(recorder.finish());
    }
}
BENCHMARK(BM_Morvek2NativeSaveStateRewindFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- The campaign content drawing --------------------------------------------
// `ContentDrawing::update` and `draw` of the kit's gameplay area at 1280 × 720
// on llvmpipe beside the gameplay drawing's own `update` and `draw` on the
// same session: the dispatch's share of the frame a player sees. `replace`
// into results after that gameplay is the one GPU stall of the transition
// (the frame drawn again offscreen, read back and turned grey). Measured
// at load 15 (Release, llvmpipe, four cores, 8 s minimum), with the floor,
// the sky and the body drawn: the frame 706 ms through the content drawing
// and 613 ms directly (the spread between runs is as large), the results
// backdrop 563 ms. Nearly all of it (95 % of a profile) runs in llvmpipe's
// JIT-compiled fragment code and none in its shader compiler after the
// first frame: the two sky layers of the kit fill the whole frame each
// (BM_Morvek2KitDrawShare below).

#include "pc/morvek2/native/presentation.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/settings/settings.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace presentation = morvek_pc::morvek2::native::presentation;

struct KitFrame {
    morvek_pc::morvek2::native::campaign::Content content;
    std::optional<morvek_test::LitFrame> frame;
    morvek_pc::settings::Settings settings;
};

std::optional<KitFrame> kit_frame(benchmark::State& state) {
    std::string why_not;
    const auto* gl = morvek_test::gl_device(morvek_pc::gpu::Profile::Full, &why_not);
    if (!gl) {
        state.SkipWithError(("no GL device: " + why_not).c_str());
        return std::nullopt;
    }
    auto session = morvek_pc::morvek2::native::Session::load(morvek_test::Morvek2Kit::shared().input(),
                                                             morvek_test::kKitSequence, 1);
    if (!session.ok()) {
        state.SkipWithError(session.error().c_str());
        return std::nullopt;
    }
    KitFrame kit;
    kit.settings.graphics.lighting.shadows = false;
    kit.frame.emplace(gl->adapter, morvek_pc::renderer::Size{1280, 720}, *session->assets.level.vram);
    kit.frame->renderer.configure(kit.settings.graphics);
    kit.content.value = morvek_pc::morvek2::native::campaign::content::Gameplay{std::move(session).value()};
    return kit;
}

// The content's drawing of a kit frame, or none with the benchmark skipped.
std::optional<presentation::ContentDrawing> kit_drawing(benchmark::State& state, KitFrame& kit) {
    auto made = presentation::ContentDrawing::create(kit.content, kit.settings.graphics, kit.frame->renderer);
    if (!made.ok()) {
        state.SkipWithError(made.error().c_str());
        return std::nullopt;
    }
    return std::move(made).value();
}

morvek_pc::morvek2::native::Session& kit_session(KitFrame& kit) {
    return std::get<morvek_pc::morvek2::native::campaign::content::Gameplay>(kit.content.value).session;
}

void BM_Morvek2ContentDrawingFrame(benchmark::State& state) {
    std::optional<KitFrame> kit = kit_frame(state);
    if (!kit) return;
    auto& renderer = kit->frame->renderer;
    std::optional<presentation::ContentDrawing> made = kit_drawing(state, *kit);
    if (!made) return;
    presentation::ContentDrawing& drawing = *made;
    const morvek_pc::morvek2::native::tools::Tools tools;
    auto& session = kit_session(*kit);
    const bool direct = state.range(0) != 0;
    for (auto _ : state) {
        morvek_assets::Status drawn;
        if (direct) {
            drawn = drawing.gameplay()->update(session, renderer, nullptr);
            if (drawn.ok()) drawn = drawing.gameplay()->draw(kit->frame->view, renderer);
        } else {
            drawn = drawing.update(kit->content, renderer, tools, kit->settings);
            if (drawn.ok()) drawn = drawing.draw(kit->frame->view, kit->content, renderer);
        }
        if (!drawn.ok()) return state.SkipWithError(drawn.error().c_str());
        renderer.device.poll(morvek_pc::gpu::PollMode::Wait);
    }
}
BENCHMARK(BM_Morvek2ContentDrawingFrame)->ArgName("direct")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Morvek2ContentDrawingResultsBackdrop(benchmark::State& state) {
    std::optional<KitFrame> kit = kit_frame(state);
    if (!kit) return;
    auto& renderer = kit->frame->renderer;
    const auto& vram = *std::get<morvek_pc::morvek2::native::campaign::content::Gameplay>(kit->content.value)
                            .session.assets.level.vram;
    // The screen with the campaign disc's sheets: its button icons are
    // exchanged on the result sheet, which an empty screen has not.
    auto screen = morvek_pc::morvek2::native::results::Results::load(morvek_test::CampaignDisc::shared().input(),
                                                                      morvek_core::morvek2::progress::Results{});
    if (!screen.ok()) return state.SkipWithError(screen.error().c_str());
    morvek_pc::morvek2::native::campaign::Content results;
    results.value = morvek_pc::morvek2::native::campaign::content::Results{std::move(screen).value()};
    for (auto _ : state) {
        state.PauseTiming();
        auto made = presentation::ContentDrawing::create(kit->content, kit->settings.graphics, renderer);
        if (!made.ok()) return state.SkipWithError(made.error().c_str());
        presentation::ContentDrawing drawing = std::move(made).value();
        state.ResumeTiming();
        const auto replaced = drawing.replace(results, vram, kit->settings.graphics, renderer, false);
        if (!replaced.ok()) return state.SkipWithError(replaced.error().c_str());
    }
}
BENCHMARK(BM_Morvek2ContentDrawingResultsBackdrop)->Unit(benchmark::kMillisecond);

}  // namespace
// ---- One frame of the native window -------------------------------------------
// Whole redraws of the second game's native window (`Application::frame`) on
// the campaign fixture's gameplay at 1280 × 720, on SDL's off-screen driver
// and llvmpipe, 60 frames a second of clock, so a tick every other frame:
// mode 0 is the frame a player sees (events routed, controls polled, ticks,
// the content drawing, the GUI pass with the frame-rate label, present),
// mode 1 the same without the GUI, mode 2 without a view (the transport and
// the window's bookkeeping alone). The GUI's share is 0 − 1, the drawing's
// and present's 1 − 2.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "pc/morvek2/native/window/application.h"
#include "tests/support/native_sessions.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_loop.h"

namespace {

namespace window = morvek_pc::morvek2::native::window;
namespace window_platform = morvek_pc::host::platform;

// A frame clock that starts well after its epoch.
const std::chrono::steady_clock::time_point kWindowStart = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);

// The native window over `playback`, its files in `folder`, on the clock
// `now` that the caller advances.
std::unique_ptr<window::Application> clocked_window(morvek_pc::morvek2::native::campaign::Playback playback,
                                                    const morvek_pc::settings::Settings& settings,
                                                    const std::filesystem::path& folder,
                                                    std::chrono::steady_clock::time_point& now) {
    auto app = std::make_unique<window::Application>(
        std::move(playback), settings, folder / "settings.json", morvek_pc::controls::Controls{}, std::nullopt,
        morvek_pc::morvek2::native::preferences::Menu{},
        morvek_pc::settings::library::Manager::make(folder / "presets.json"));
    app->clock = [&now] { return now; };
    app->last_frame = now;
    return app;
}

void BM_Morvek2NativeWindowFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto made = morvek_pc::morvek2::native::campaign::Playback::create(
        morvek_test::CampaignDisc::shared().input(), true, morvek_test::kSessionSequences[0], 2,
        morvek_test::kNativeSessionSeed, morvek_pc::morvek2::native::campaign::Loadout{}, std::nullopt);
    if (!made.ok()) return state.SkipWithError(made.error().c_str());
    if (const auto loaded = made->load_current(); !loaded.ok()) return state.SkipWithError(loaded.error().c_str());
    morvek_test::TempDir folder;
    morvek_pc::settings::Settings settings;
    settings.show_fps = true;
    std::chrono::steady_clock::time_point now = kWindowStart;
    const std::unique_ptr<window::Application> owned = clocked_window(std::move(made).value(), settings, folder.path(), now);
    window::Application& app = *owned;
    const int64_t mode = state.range(0);
    const morvek_assets::Status ran = morvek_test::with_loop([&](window_platform::ActiveEventLoop& active) {
        app.resumed(active);
        if (!app.view) return state.SkipWithError(app.failure.value_or("no view").c_str());
        if (mode == 1) app.view->overlay.reset();
        if (mode == 2) app.view.reset();
        // The first frames build the GUI's font atlas and compile the
        // painter's programs, once a run.
        const auto next = [&] {
            now += std::chrono::nanoseconds(16'666'667);
            app.frame(active);
        };
        for (int i = 0; i < 10; ++i) next();
        const uint64_t ticks = app.transport.updates;
        for (auto _ : state) {
            next();
            if (app.failure) return state.SkipWithError(app.failure->c_str());
        }
        if (app.playback.content.kind() != morvek_pc::morvek2::native::Content::Gameplay) return state.SkipWithError("the gameplay ended during the run");
        state.counters["ticks"] =
            benchmark::Counter(double(app.transport.updates - ticks), benchmark::Counter::kAvgIterations);
        app.view.reset();
    });
    if (!ran.ok()) state.SkipWithError(ran.error().c_str());
}
BENCHMARK(BM_Morvek2NativeWindowFrame)->ArgName("mode")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Without a view a frame is so short that a timed run would play the
// mission to its end: a fixed number of frames (some five minutes of play).
BENCHMARK(BM_Morvek2NativeWindowFrame)->ArgName("mode")->Arg(2)->Iterations(20000)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- The practice tools' per-frame cost ------------------------------------

#include "pc/controls/controls.h"
#include "pc/morvek2/native/tools.h"

namespace {

namespace tools = morvek_pc::morvek2::native::tools;

// The area's session with its agents repeated up to 60, camera-relative
// controls on and a forward key held: the tools follow the player and
// rebuild the snapshot every frame. Measured at load 18-20 (Release): the
// frame's input, sync, advance and camera 1.1 µs, an idle apply 5.4 ns.
// The frame's camera here casts against no environment (no renderer).
struct ToolsFrame {
    morvek_pc::morvek2::native::campaign::Content content;
    morvek_pc::controls::Controls controls;
    morvek_pc::settings::Settings settings;
    tools::Tools tools;
};

std::optional<ToolsFrame> tools_frame(benchmark::State& state) {
    auto session = Session::load(morvek_test::CampaignDisc::shared().input(), kArea, 7);
    if (!session.ok()) {
        state.SkipWithError(session.error().c_str());
        return std::nullopt;
    }
    auto& agents = session->world.agents;
    for (size_t i = 0; agents.size() < 60; ++i) agents.push_back(agents[i % agents.size()]);
    setenv("MORVEK_CONTROLS", "/nonexistent/morvek-bench/controls.json", 1);
    setenv("SDL_JOYSTICK_HIDAPI", "0", 1);
    ToolsFrame out{morvek_pc::morvek2::native::campaign::Content{content::Gameplay{std::move(session).value()}},
                   morvek_pc::controls::Controls::create(), {}, {}};
    out.settings.navigation.camera_relative = true;
    out.controls.key(morvek_pc::controls::bindings::Key::ArrowUp, true);
    out.tools.sync(out.content, 1);
    return out;
}

void BM_Morvek2NativeToolsFrame(benchmark::State& state) {
    auto f = tools_frame(state);
    if (!f) return;
    Session& session = std::get<content::Gameplay>(f->content.value).session;
    morvek_pc::morvek2::native::presentation::ContentDrawing drawing;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f->tools.input(f->content, f->controls, f->settings, true));
        ++session.world.tick;
        f->tools.sync(f->content, 1);
        f->tools.advance(f->controls, 1.0f / 60.0f, true, f->settings.navigation);
        f->tools.update_camera(f->content, drawing, f->settings, 0.5f, nullptr);
        benchmark::DoNotOptimize(f->tools.debug.orbit_camera);
    }
    state.counters["actors"] = double(f->tools.snapshot.size());
}
BENCHMARK(BM_Morvek2NativeToolsFrame);

void BM_Morvek2NativeToolsApplyIdle(benchmark::State& state) {
    auto f = tools_frame(state);
    if (!f) return;
    for (auto _ : state) {
        auto done = f->tools.apply(f->content, 1280, 720);
        if (!done.ok()) return state.SkipWithError(done.error().c_str());
        benchmark::DoNotOptimize(done);
    }
}
BENCHMARK(BM_Morvek2NativeToolsApplyIdle);

}  // namespace

// ---- The native window's view ------------------------------------------------
// `View::create` for the kit's gameplay area in a 1280 × 720 window on SDL's
// off-screen driver (an EGL window on llvmpipe): the adapter, the device,
// the surface, the renderer, the content drawing and the GUI host, which
// is the wait between the window appearing and its first frame. The
// window itself is made outside the timing. Measured at load 14 (Release,
// llvmpipe): 365 ms.

#include <cstdlib>
#include <functional>
#include <memory>

#include "pc/morvek2/native/window/application.h"
#include "pc/host/platform.h"

namespace {

namespace platform = morvek_pc::host::platform;

void BM_Morvek2NativeViewCreate(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    morvek_test::pin_software_driver();
    auto session = morvek_pc::morvek2::native::Session::load(morvek_test::Morvek2Kit::shared().input(),
                                                             morvek_test::kKitSequence, 1);
    if (!session.ok()) return state.SkipWithError(session.error().c_str());
    morvek_pc::morvek2::native::campaign::Content content;
    content.value = morvek_pc::morvek2::native::campaign::content::Gameplay{std::move(session).value()};
    const morvek_pc::settings::Graphics graphics;
    // Inside a real resume.
    const morvek_assets::Status ran = morvek_test::with_loop([&](platform::ActiveEventLoop& active) {
        for (auto _ : state) {
            state.PauseTiming();
            auto window = active.create_window("Morvek 2 JP view benchmark", 1280, 720);
            if (!window.ok()) return state.SkipWithError(window.error().c_str());
            std::shared_ptr<platform::Window> shared = std::move(window).value();
            state.ResumeTiming();
            std::optional<morvek_assets::Result<morvek_pc::morvek2::native::window::View>> view;
            view.emplace(morvek_pc::morvek2::native::window::View::create(
                shared, content, 1, [&](const morvek_pc::gpu::AdapterInfo&) { return graphics; }));
            if (!view->ok()) return state.SkipWithError(view->error().c_str());
            state.PauseTiming();
            view.reset();
            state.ResumeTiming();
        }
    });
    if (!ran.ok()) state.SkipWithError(ran.error().c_str());
}
BENCHMARK(BM_Morvek2NativeViewCreate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

// ---- The second game's diagnostic report ---------------------------------

#include <nlohmann/json.hpp>

#include "pc/controls/controls.h"
#include "pc/diagnostics/report.h"
#include "pc/morvek2/native/diagnostics.h"
#include "pc/settings/settings.h"

namespace {

// One recorded input, as every gameplay update takes it.
void BM_Morvek2DiagnosticsRecord(benchmark::State& state) {
    namespace content = morvek_pc::morvek2::native::campaign::content;
    auto playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    auto& world = std::get<content::Gameplay>(playback.content.value).session.world;
    morvek_pc::morvek2::native::diagnostics::Recent history;
    for (auto _ : state) {
        ++world.tick;
        morvek_pc::morvek2::native::diagnostics::record(history, playback, 0x1000);
    }
    benchmark::DoNotOptimize(history.inputs.size());
}
BENCHMARK(BM_Morvek2DiagnosticsRecord);

// What a player waits for when saving a report of a 60-actor world.
void BM_Morvek2DiagnosticsReport(benchmark::State& state) {
    namespace content = morvek_pc::morvek2::native::campaign::content;
    auto playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    std::get<content::Gameplay>(playback.content.value).session.world = morvek_test::crowded_world(60, 256);
    morvek_pc::settings::Settings settings;
    const auto menu = morvek_pc::morvek2::native::preferences::Menu::create(settings);
    const auto controls = morvek_pc::controls::Controls::create();
    morvek_pc::morvek2::native::diagnostics::Recent history;
    for (auto _ : state) {
        auto tree = morvek_pc::morvek2::native::diagnostics::report(playback, history, menu, settings, controls);
        auto bytes = morvek_pc::diagnostics::report::finish(std::move(tree), settings, std::nullopt);
        if (!bytes.ok()) return state.SkipWithError(bytes.error().c_str());
        benchmark::DoNotOptimize(bytes->size());
    }
}
BENCHMARK(BM_Morvek2DiagnosticsReport)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- The native window's save-state slots ---------------------------------
//
// `Application::state_action` with save and with load on the campaign
// fixture's first area in a window on SDL's off-screen driver: what a
// player waits for on F11 and F12 (the checks, the capture or the read and
// restore, the atomic write, the window's state reset). Measured at load 15
// (Release, medians of three, llvmpipe): save 16.8 ms (12.7 ms CPU), load
// 10.9 ms, beside `capture` 11.6 ms and `restore` 11.2 ms alone.

#include <chrono>
#include <filesystem>
#include <functional>

#include "pc/morvek2/native/window/application.h"
#include "tests/support/env.h"
#include "tests/support/test_paths.h"

namespace {

namespace native_window = morvek_pc::morvek2::native::window;
namespace window_platform = morvek_pc::host::platform;

// Each action runs inside a real resume.
void window_state_action(benchmark::State& state, bool save) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    const morvek_test::TempDir folder;
    const morvek_test::ScopedEnv env({{"SDL_VIDEODRIVER", "offscreen"},
                                      {"MORVEK_STATES", (folder.path() / "states").string()},
                                      {"MORVEK_M2_SAVE", (folder.path() / "progress.json").string()}});
    std::string error;
    const morvek_assets::Status ran = morvek_test::with_loop([&](window_platform::ActiveEventLoop& active) {
        morvek_pc::settings::Settings settings;
        settings.graphics.lighting.shadows = false;
        native_window::Application app(morvek_test::session_playback(morvek_test::kSessionSequences[0]),
                                       std::move(settings), folder.path() / "settings.json",
                                       morvek_pc::controls::Controls{}, std::nullopt,
                                       morvek_pc::morvek2::native::preferences::Menu{},
                                       morvek_pc::settings::library::Manager::make(folder.path() / "presets.json"));
        app.resumed(active);
        if (!app.view) {
            error = app.failure.value_or("no view");
            return;
        }
        app.controller().state(true);
        if (app.menu.message() != "Saved M2 state 1") {
            error = app.menu.message();
            return;
        }
        for (auto _ : state) {
            app.controller().state(save);
            if (app.menu.message().rfind(save ? "Saved" : "Loaded", 0) != 0) {
                error = app.menu.message();
                return;
            }
        }
    });
    if (!ran.ok()) return state.SkipWithError(ran.error().c_str());
    if (!error.empty()) state.SkipWithError(error.c_str());
}

void BM_Morvek2NativeWindowSaveSlot(benchmark::State& state) { window_state_action(state, true); }
BENCHMARK(BM_Morvek2NativeWindowSaveSlot)->Unit(benchmark::kMillisecond);

void BM_Morvek2NativeWindowLoadSlot(benchmark::State& state) { window_state_action(state, false); }
BENCHMARK(BM_Morvek2NativeWindowLoadSlot)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- The gameplay frame's draw, pass by pass --------------------------------
// The kit's gameplay frame at 1280 × 720 on llvmpipe (one raster thread)
// drawn again without `update` (which takes about 8 µs): 0 the whole draw,
// 1 without the two sky layers, 2 without the floor, 3 without the bodies,
// 4 without the effects and HUD, 5 without the scenery objects, 6 without
// any (the frame's own cost). A part left out uncovers what lay behind it,
// so the shares do not add up. With the bodies through the general entry
// (load 15, Release): 74, 66, 66, 41, 0.85 ms whole, no sky, no floor, no
// bodies, none; through the body's own entry 50, 43, 42, 41, 50, 50,
// 0.85 ms: a body's pixels cost a third of what they did.
// With the scenery entries' flags in a form the compiler folds and the
// floor's own entry for replaced images, alternated with the build before
// on one core (Release): 27.2 → 16.5 ms whole, 15.4 → 14.8 without the
// floor, 22 → 11.4 without the bodies; the floor adds 1.7 ms, not 11.8.
// A left-out mesh is drawn with a vertex count of 0, which is how the
// renderer skips an empty mesh. Measured at load 14 (Release, four cores):
// 690 ms, 154 ms, 559 ms, 692 ms; each sky layer (one opaque quad of six
// vertices) costs about 330 ms, all of it in the JIT-compiled fragment code
// (no shader compiled after the first frame: LLVM takes 0.1 % of a profile).
// Through the overlay set's own background entry (load 10, Release): 538 to
// 632 ms whole and 152 to 187 ms without the sky layers, about 200 ms a
// layer; what is left is the pack-material lookups and the retail texel
// read every background face still takes (a texel-only entry, measured in
// the sanitizer build: about 35 ms a layer).

namespace {

// Leaves one part of a gameplay drawing's scene out (a mesh with a vertex
// count of 0 is skipped), the parts numbered as the share benchmarks' rows:
// 1 the sky layers, 2 the floor, 3 the bodies, 4 the effects and HUD, 5 the
// scenery objects, 6 all of them, 7 the world's effects, 8 the HUD.
template <class Scene>
void leave_out(Scene& scene, int64_t part) {
    switch (part) {
        case 1:
            for (auto& layer : scene.effect_meshes) layer.mesh.count = 0;
            break;
        case 2: scene.stage_mesh.count = 0; break;
        case 3: scene.character_mesh.count = 0; break;
        case 4: scene.effects_mesh.mesh.count = 0; break;
        case 5: scene.actor_mesh.count = 0; break;
        case 6:
            for (auto& layer : scene.effect_meshes) layer.mesh.count = 0;
            for (auto* mesh : {&scene.stage_mesh, &scene.character_mesh, &scene.actor_mesh, &scene.effects_mesh.mesh})
                mesh->count = 0;
            break;
        case 7: scene.effects_mesh.ranges[0].clear(); break;
        case 8: scene.effects_mesh.ranges[1].clear(); break;
        default: break;
    }
}

void BM_Morvek2KitDrawShare(benchmark::State& state) {
    std::optional<KitFrame> kit = kit_frame(state);
    if (!kit) return;
    auto& renderer = kit->frame->renderer;
    std::optional<presentation::ContentDrawing> made = kit_drawing(state, *kit);
    if (!made) return;
    auto& session = kit_session(*kit);
    auto* gameplay = made->gameplay();
    if (const auto updated = gameplay->update(session, renderer, nullptr); !updated.ok())
        return state.SkipWithError(updated.error().c_str());
    auto& scene = gameplay->scene;
    leave_out(scene, state.range(0));
    for (auto _ : state) {
        const auto drawn = gameplay->draw(kit->frame->view, renderer);
        if (!drawn.ok()) return state.SkipWithError(drawn.error().c_str());
        renderer.device.poll(morvek_pc::gpu::PollMode::Wait);
    }
}
BENCHMARK(BM_Morvek2KitDrawShare)->ArgName("left_out")->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- The inspection overlay -------------------------------------------------
// `inspection::overlay` with every layer on (collision, events, sound
// triggers, patrols, sight with its prediction, labels, hitboxes, the trail
// and the state block) over the session disc's first area grown to 64
// guards on 400 collision cells of 20 × 20: the overlay is rebuilt every
// frame while shown, so its cost adds to the frame time. `surfaces::pick` is
// one click's floor pick over the same collision. Measured at load 9 (g++
// Release, medians of three): the overlay 2.26 ms for 21,372 vertices, three
// fifths of it the terrain walks of the 1,600 sight rays; the pick 88 us.

#include "pc/debug/camera.h"
#include "pc/debug/debug.h"
#include "pc/morvek2/native/inspection.h"
#include "pc/morvek2/native/inspection/surfaces.h"
#include "tests/support/math_tables.h"

namespace {

struct InspectedArea {
    Session session;
    morvek_pc::debug::Debug tools;
    glm::mat4 clip{1.0f};
};

std::optional<InspectedArea> inspected_area(benchmark::State& state) {
    auto loaded = Session::load(morvek_test::SessionDisc::shared().input(), kArea, 7);
    if (!loaded.ok()) {
        state.SkipWithError(loaded.error().c_str());
        return std::nullopt;
    }
    InspectedArea out{std::move(loaded).value(), {}, {}};
    out.session.assets.resources.math = morvek_test::synthetic_math();
    auto& world = out.session.world;
    // 400 cells of 100 collision units, each with its own floor piece and a
    // trigger cell in every fifth.
    morvek_test::StageGrid grid{.x = -1000, .z = -1000, .columns = 20, .rows = 20, .cell_size = 100};
    for (int16_t r = 0; r < 20; ++r)
        for (int16_t c = 0; c < 20; ++c) {
            std::vector<morvek_assets::terrain::Node>& cell = grid.cells.emplace_back();
            morvek_assets::terrain::Node n;
            n.bounds = {int16_t(-1000 + 100 * c), int16_t(-1000 + 100 * r), int16_t(-900 + 100 * c),
                        int16_t(-900 + 100 * r)};
            n.y = int16_t((r + c) % 7 * -5);
            n.attributes = (r * 20 + c) % 5 == 0 ? 0x4400 : 0x4000;
            n.division = (r + c) % 3 == 0 ? 0x0F0F : 0xFFFF;
            cell.push_back(n);
        }
    world.stage_collision = morvek_test::stage_grid(grid);
    world.environment.triggers = {{{0, 0, 0}, 0, 1, 0, 0}, {{2000, 0, 2000}, 0, 10, 0, 0x8000}};
    // 64 guards on a grid, each on a route, all looking.
    size_t guard = 0;
    while (guard < world.agents.size() && guard == world.player_id) ++guard;
    if (guard >= world.agents.size()) {
        state.SkipWithError("no guard in the area");
        return std::nullopt;
    }
    const auto model = world.agents[guard];
    world.agents.resize(world.player_id + 1);
    for (size_t i = 0; world.agents.size() < 65; ++i) {
        auto agent = model;
        agent.actor.position = {int32_t(i % 8) * 2000 - 8000, 0, int32_t(i / 8) * 2000 - 8000};
        agent.actor.rotation.y = int16_t(i * 512 % 4096);
        agent.actor.health = 10;
        agent.actor.flags = (agent.actor.flags & ~0x18u) | 0x10;
        agent.actor.target = world.player_id;
        agent.sight_range = 4000;
        agent.behavior.patrol.route = {{agent.actor.position.x, agent.actor.position.z + 1000},
                                       {agent.actor.position.x + 1000, agent.actor.position.z}};
        world.agents.push_back(std::move(agent));
    }
    auto& t = out.tools;
    t.collision = t.events = t.sound_triggers = t.patrols = t.sight = t.labels = t.hitboxes = true;
    t.show_trail = t.inspect_actor = true;
    t.selected_actor = world.player_id + 1;
    for (int i = 0; i < 600; ++i) t.trail.push_back({float(i * 10), 0, float(i * 5)});
    morvek_pc::debug::camera::Camera camera;
    camera.position = {0, -12000, -16000};
    camera.pitch = -0.6435f;
    out.clip = camera.matrix(16.0f / 9.0f);
    return out;
}

void BM_Morvek2InspectionOverlay(benchmark::State& state) {
    auto area = inspected_area(state);
    if (!area) return;
    size_t vertices = 0;
    for (auto _ : state) {
        auto drawn = morvek_pc::morvek2::native::inspection::overlay(area->session, area->tools, area->clip, 16.0f / 9);
        vertices = drawn.geometry.vertices.size();
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_Morvek2InspectionOverlay)->Unit(benchmark::kMicrosecond);

void BM_Morvek2InspectionFloorPick(benchmark::State& state) {
    auto area = inspected_area(state);
    if (!area) return;
    const auto& collision = area->session.world.stage_collision;
    for (auto _ : state) {
        auto hit = morvek_pc::morvek2::native::inspection::surfaces::pick(collision, {-2500, -12000, -16000},
                                                                          {0.1f, 0.6f, 0.79f});
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_Morvek2InspectionFloorPick)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- One hosted frame of the main window ---------------------------------------
// `Hosted::redraw` of the second game's kit gameplay
// hosted in the main window (its view's 1280 × 720) on SDL's off-screen driver and
// llvmpipe, 60 frames a second of clock (a tick every other frame): the
// frame a player sees without rebuilds (beside the stand-alone window's
// frame above). `gpu_preset:0` draws with what a first run picks on a
// software renderer ("Original"), `:1` with the preset a first run keeps on
// a GPU, which llvmpipe draws ten times slower (745 ms against 79 ms,
// Release, one raster thread; 58 ms with the body's own entry). One raster
// thread unless MORVEK_BENCH_LP_THREADS gives llvmpipe more.
//
// `BM_Morvek2HostedCloseFight` is the same frame on sequence 28 once the
// kit's sample fight (fight.txt), held as a player's keys through the
// window's frames, has brought the hero and both guards within a swing of
// each other (tick 440; timed over the next 50 updates, the hero at 44).
// `BM_Morvek2HostedCloseFightShare` draws that frame's scene alone into a
// texture of the view's size, again and again without updates, with one
// part left out as `BM_Morvek2KitDrawShare` does: 0 nothing, 1 the two sky
// layers, 2 the floor, 3 the bodies, 4 the effects and HUD, 5 the scenery
// objects, 6 all of them, 7 the world's effects (blood, sparks, shadows),
// 8 the HUD. Measured in one run at load 25–28 (Release, two raster
// threads): the hosted frame 75 ms at the close fight (39 ms at the
// opening in another run); the scene alone 61 ms, 52 without the sky
// layers, 59 without the floor, 72 without the bodies (the sky they hid
// shades instead), 48 without the effects and HUD, 51 without the world's
// effects, 1.9 ms with nothing: at arm's length what the close fight adds
// is the world's effects (the blood pools spread under the bodies among
// them, blended quads then drawn through the general `translucent` and
// `alpha` programs), beside the sky layers' steady cost; the rest of the
// hosted frame (its updates, the GUI, the present) is the other 14 ms.
// With the effect set's own entries, alternated with the build before in
// one run (three rounds, medians, two raster threads, load 15–20): the
// close fight 35.2 → 26.9 ms, the scene alone 26.9 → 23.6 ms, 20.5 and 20.4
// without the world's effects, whose share so halves (6.4 → 3.2 ms; on one
// core with llvmpipe on the calling thread, 11.0 → 5.6 ms of 47 → 42).

#include "pc/session/replay.h"
#include "pc/settings/store.h"
#include "tests/support/application_builder.h"
#include "tests/support/morvek2_kit_fight.h"

namespace {

using morvek_pc::controls::bindings::Key;

// The content's tick of the fight at which the close-fight frame is timed.
constexpr uint64_t kCloseFightTick = 440;

// The keys a player holds for a pad word of the second game (those of
// scripts/play-kit2).
constexpr std::array<std::pair<uint16_t, Key>, 7> kPadKeys = {{{0x0010, Key::ArrowUp},
                                                              {0x0020, Key::ArrowRight},
                                                              {0x0040, Key::ArrowDown},
                                                              {0x0080, Key::ArrowLeft},
                                                              {0x8000, Key::KeyJ},
                                                              {0x4000, Key::Space},
                                                              {0x2000, Key::ShiftLeft}}};

// The scene of the hosted drawing drawn alone into a texture of the view's
// size, with the part `left_out` names left out (see above).
void draw_scene_share(benchmark::State& state, morvek_pc::window::morvek2::native::Native& n,
                      morvek_pc::renderer::Renderer& renderer, int64_t left_out) {
    auto* gameplay = n.drawing ? n.drawing->gameplay() : nullptr;
    if (!gameplay) return state.SkipWithError("no gameplay drawing");
    auto& scene = gameplay->scene;
    morvek_pc::gpu::TextureDescriptor d;
    d.label = "Close fight share";
    d.size = {renderer.size.width, renderer.size.height, 1};
    d.format = renderer.surface_format;
    d.usage = morvek_pc::gpu::TextureUsage::RenderAttachment | morvek_pc::gpu::TextureUsage::CopySrc;
    const morvek_pc::gpu::Texture texture = renderer.device.create_texture(d);
    leave_out(scene, left_out);
    for (auto _ : state) {
        const auto drawn = gameplay->draw(texture.create_view(), renderer);
        if (!drawn.ok()) return state.SkipWithError(drawn.error().c_str());
        renderer.device.poll(morvek_pc::gpu::PollMode::Wait);
    }
}

// The hosted frame timed after `fight_ticks` updates of the kit's fight
// (none: the kit's first area at its opening); with `left_out`, the share
// of its scene instead.
void hosted_frame(benchmark::State& state, uint64_t fight_ticks, std::optional<int64_t> left_out = std::nullopt) {
    morvek_test::pin_software_driver();
    // A player's window rasterises on llvmpipe's own threads.
    if (const char* threads = std::getenv("MORVEK_BENCH_LP_THREADS")) setenv("LP_NUM_THREADS", threads, 1);
    morvek_test::ApplicationBuilder b;
    // 0: the first run's preset on a software renderer ("Original"), as a
    // player's first run picks it; 1: the preset a first run keeps on a GPU.
    b.renderer_choice = left_out || state.range(0) == 0;
    auto app = b.built();
    if (!app) return state.SkipWithError("no application");
    std::vector<uint16_t> pads;
    if (fight_ticks > 0) {
        const auto runs = morvek_pc::session::parse_inputs(morvek_test::kit_fight_input());
        if (!runs.ok()) return state.SkipWithError(runs.error().c_str());
        for (const auto& run : *runs) pads.insert(pads.end(), run.ticks, run.buttons);
    }
    namespace platform = morvek_pc::host::platform;
    using morvek_pc::morvek2::native::Content;
    const platform::WindowEvent redraw{platform::event::RedrawRequested{}, nullptr};
    const bool ran = morvek_test::with_app_view(*app, [&](platform::ActiveEventLoop&) {
        auto& n = morvek_test::host_kit(*app, 1,
                                        fight_ticks > 0 ? morvek_test::kKitPatrolSequence : morvek_test::kKitSequence);
        const auto next = [&](std::chrono::nanoseconds by) {
            b.clock.advance(by);
            return app->hosted.event(redraw);
        };
        // The first frames build the drawing, the GUI's atlas and programs.
        for (int i = 0; i < 10; ++i)
            if (const auto s = next(std::chrono::nanoseconds(16'666'667)); !s.ok())
                return state.SkipWithError(s.error().c_str());
        // The fight, an update a frame, each update's keys held as it runs.
        std::optional<uint64_t> tick;
        while (fight_ticks > 0 && n.content() == Content::Gameplay &&
               (tick = n.playback.content.tick()) < fight_ticks) {
            const uint16_t pad = *tick < pads.size() ? pads[*tick] : 0;
            for (const auto& [bit, key] : kPadKeys)
                if (app->controls.held(key) != ((pad & bit) != 0)) app->controls.key(key, (pad & bit) != 0);
            if (const auto s = next(std::chrono::nanoseconds(33'333'334)); !s.ok())
                return state.SkipWithError(s.error().c_str());
        }
        for (const auto& [bit, key] : kPadKeys)
            if (app->controls.held(key)) app->controls.key(key, false);
        if (n.content() != Content::Gameplay) return state.SkipWithError("the gameplay ended during the fight");
        if (left_out) return draw_scene_share(state, n, app->view->renderer, *left_out);
        for (auto _ : state) {
            if (const auto s = next(std::chrono::nanoseconds(16'666'667)); !s.ok())
                return state.SkipWithError(s.error().c_str());
        }
        if (!app->native || n.content() != Content::Gameplay)
            state.SkipWithError("the gameplay ended during the run");
        else
            state.counters["tick"] = double(n.playback.content.tick());
    });
    if (!ran) state.SkipWithError("no game view");
}

void BM_Morvek2HostedFrame(benchmark::State& state) { hosted_frame(state, 0); }
BENCHMARK(BM_Morvek2HostedFrame)->ArgName("gpu_preset")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Morvek2HostedCloseFight(benchmark::State& state) { hosted_frame(state, kCloseFightTick); }
BENCHMARK(BM_Morvek2HostedCloseFight)->ArgName("gpu_preset")->Arg(0)->Unit(benchmark::kMillisecond);

// The same frames in the second game's own window (`play-m2-jp`), 1280 ×
// 720 at "Original" like the hosted one, the fight's keys held the same way:
// the hosted frame's cost side by side with the one it should not exceed.
void native_frame(benchmark::State& state, uint64_t fight_ticks) {
    morvek_test::pin_software_driver();
    if (const char* threads = std::getenv("MORVEK_BENCH_LP_THREADS")) setenv("LP_NUM_THREADS", threads, 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto playback =
        morvek_test::kit_campaign(1, fight_ticks > 0 ? morvek_test::kKitPatrolSequence : morvek_test::kKitSequence);
    if (!playback.ok()) return state.SkipWithError(playback.error().c_str());
    std::vector<uint16_t> pads;
    if (fight_ticks > 0) {
        const auto runs = morvek_pc::session::parse_inputs(morvek_test::kit_fight_input());
        if (!runs.ok()) return state.SkipWithError(runs.error().c_str());
        for (const auto& run : *runs) pads.insert(pads.end(), run.ticks, run.buttons);
    }
    morvek_test::TempDir folder;
    // The look a first run picks on a software renderer, as the hosted one's.
    morvek_pc::settings::Settings settings = morvek_pc::settings::store::first_run();
    settings.set_visual_preset(0);
    std::chrono::steady_clock::time_point now = kWindowStart;
    const std::unique_ptr<window::Application> owned =
        clocked_window(std::move(playback).value(), settings, folder.path(), now);
    window::Application& app = *owned;
    using morvek_pc::morvek2::native::Content;
    const morvek_assets::Status ran = morvek_test::with_loop([&](window_platform::ActiveEventLoop& active) {
        app.resumed(active);
        if (!app.view) return state.SkipWithError(app.failure.value_or("no view").c_str());
        const auto next = [&](std::chrono::nanoseconds by) {
            now += by;
            app.frame(active);
        };
        for (int i = 0; i < 10; ++i) next(std::chrono::nanoseconds(16'666'667));
        std::optional<uint64_t> tick;
        while (fight_ticks > 0 && app.playback.content.kind() == Content::Gameplay && !app.failure &&
               (tick = app.playback.content.tick()) < fight_ticks) {
            const uint16_t pad = *tick < pads.size() ? pads[*tick] : 0;
            for (const auto& [bit, key] : kPadKeys)
                if (app.controls.held(key) != ((pad & bit) != 0)) app.controls.key(key, (pad & bit) != 0);
            next(std::chrono::nanoseconds(33'333'334));
        }
        for (const auto& [bit, key] : kPadKeys)
            if (app.controls.held(key)) app.controls.key(key, false);
        if (app.failure) return state.SkipWithError(app.failure->c_str());
        if (app.playback.content.kind() != Content::Gameplay)
            return state.SkipWithError("the gameplay ended during the fight");
        for (auto _ : state) {
            next(std::chrono::nanoseconds(16'666'667));
            if (app.failure) return state.SkipWithError(app.failure->c_str());
        }
        if (app.playback.content.kind() != Content::Gameplay) return state.SkipWithError("the gameplay ended during the run");
        state.counters["tick"] = double(app.playback.content.tick());
        app.view.reset();
    });
    if (!ran.ok()) state.SkipWithError(ran.error().c_str());
}

void BM_Morvek2NativeKitFrame(benchmark::State& state) { native_frame(state, 0); }
BENCHMARK(BM_Morvek2NativeKitFrame)->Unit(benchmark::kMillisecond);

void BM_Morvek2NativeCloseFight(benchmark::State& state) { native_frame(state, kCloseFightTick); }
BENCHMARK(BM_Morvek2NativeCloseFight)->Unit(benchmark::kMillisecond);

void BM_Morvek2HostedCloseFightShare(benchmark::State& state) {
    hosted_frame(state, kCloseFightTick, state.range(0));
}
BENCHMARK(BM_Morvek2HostedCloseFightShare)
    ->ArgName("left_out")
    ->DenseRange(0, 8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
