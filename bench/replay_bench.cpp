// The headless replay and the game's saved forms on the kit's full-cast
// mission: 30,000-update replays with their traces written to memory (in
// play, standing before the guards, walking away from them), a rewind
// capture of the running game and of the standing one, what a standing
// update changes of what a frame holds, and writing and reading its binary
// form.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assets/change_stamp.h"
#include "assets/checkpoint.h"
#include "assets/codec.h"
#include "assets/format.h"
#include "bench/restarts.h"
#include "bench/standing.h"
#include "core/actor/actor.h"
#include "core/game/game.h"
#include "pc/rewind/history.h"
#include "core/scene.h"
#include "core/visibility.h"
#include "pc/session/replay.h"
#include "tests/support/capture.h"
#include "tests/support/mission_kit.h"
#include "tests/support/test_paths.h"

namespace {

using morvek_core::game::Game;
namespace codec = morvek_assets::codec;

constexpr uint32_t kTicks = 30000;

// A second forward, a turn, a rest and a step back, over and over.
std::string inputs() {
    std::string text;
    for (uint32_t t = 0; t < kTicks; t += 120) text += "30 1000\n30 3000\n30 0\n30 4000\n";
    return text;
}

// The headless replay of the kit's mission over `input`, its trace
// written to memory.
void replay(benchmark::State& state, const std::string& input_text) {
    const morvek_test::MissionKit kit(true);
    const auto assets = kit.game_assets();
    if (!assets.ok()) {
        state.SkipWithError(assets.error().c_str());
        return;
    }
    const morvek_test::TempDir dir;
    const auto input = dir / "run.txt";
    std::ofstream(input, std::ios::binary) << input_text;
    morvek_pc::session::Options options;
    options.mission = morvek_test::MissionKit::kMission;
    // A replay ends with the update that decides its mission.
    int64_t played = 0;
    for (auto _ : state) {
        std::ostringstream trace;
        auto game = morvek_pc::session::replay(*assets, options, input, true, trace);
        if (!game.ok()) {
            state.SkipWithError(game.error().c_str());
            return;
        }
        played += int64_t(game->tick);
        benchmark::DoNotOptimize(trace.str().size());
    }
    state.SetItemsProcessed(played);
    state.counters["ticks_per_second"] = benchmark::Counter(double(played), benchmark::Counter::kIsRate);
    state.counters["ticks"] = double(played) / double(state.iterations());
}

void BM_Replay(benchmark::State& state) { replay(state, inputs()); }
BENCHMARK(BM_Replay)->Unit(benchmark::kMillisecond)->Iterations(1);

// One input held for all 30,000 updates.
std::string held(uint16_t buttons) { return morvek_assets::format("{} {:x}\n", kTicks, buttons); }

// The hero stands at the start with most of the guards in view, every
// drawn model counted for the packet budget each update.
void BM_KitReplayStanding(benchmark::State& state) { replay(state, held(0)); }
BENCHMARK(BM_KitReplayStanding)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The hero walks away from the guards, who soon leave the view.
void BM_KitReplayWalking(benchmark::State& state) { replay(state, held(morvek_core::actor::button::kDown)); }
BENCHMARK(BM_KitReplayWalking)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// A game a few hundred updates in, as a rewind history captures it.
Game running_game() {
    Game game = morvek_test::MissionKit::shared(true);
    for (uint32_t i = 0; i < 300; ++i)
        if (!game.step(i % 90 < 60 ? 0x1000 : 0x3000).ok()) break;
    return game;
}

// A recorder as a rewind history keeps frames: values written into the
// frame, taking what did not change from the previous frame (or, plain,
// encoding every value through the interface), shared parts kept once and
// referred to while they match. Video memory words are the history's own
// store and are only counted here.
class FrameRecorder final : public morvek_assets::checkpoint::Capture {
public:
    explicit FrameRecorder(bool memo) {
        if (memo) memo_ = &frame_writer_;
        frame_writer_.begin(frame_, previous_.bytes);
    }
    morvek_assets::Status words(std::span<const uint16_t> words) override {
        words_ += words.size();
        return {};
    }
    void next_frame() {
        frame_writer_.finish();
        std::swap(previous_, frame_);
        frame_.bytes.clear();
        previous_shared_ = std::move(current_);
        current_.clear();
        frame_writer_.begin(frame_, previous_.bytes);
    }
    size_t frame_bytes() const { return frame_.bytes.size(); }

protected:
    morvek_assets::Status append_value(const std::function<void(codec::Writer&)>& write) override {
        write(frame_);
        return {};
    }
    morvek_assets::Status append_shared(const morvek_assets::checkpoint::Held& value) override {
        return append(value);
    }
    morvek_assets::Status append_shared_arc(const morvek_assets::checkpoint::Held& pointer, bool) override {
        return append(pointer);
    }

private:
    morvek_assets::Status append(const morvek_assets::checkpoint::Held& held) {
        const size_t place = current_.size();
        if (place < previous_shared_.size() && previous_shared_[place] && previous_shared_[place]->matches(held)) {
            current_.push_back(std::move(previous_shared_[place]));
        } else {
            current_.push_back(held.keep());
            frame_.raw(held.encode());
        }
        return {};
    }
    std::vector<std::unique_ptr<morvek_assets::checkpoint::Held>> previous_shared_, current_;
    morvek_assets::checkpoint::FrameWriter frame_writer_;
    codec::Writer frame_, previous_;
    size_t words_ = 0;
};

// Every frame after the first refers to the unchanged assets and math and
// copies the unchanged values of the previous frame (argument 1), or
// encodes every value again (argument 0).
void BM_GameCapture(benchmark::State& state) {
    Game game = running_game();
    FrameRecorder frames(state.range(0) != 0);
    if (!game.capture(frames).ok()) {
        state.SkipWithError("capture failed");
        return;
    }
    for (auto _ : state) {
        frames.next_frame();
        const auto status = game.capture(frames);
        if (!status.ok()) {
            state.SkipWithError(status.error().c_str());
            return;
        }
    }
    state.counters["frame_bytes"] = double(frames.frame_bytes());
}
BENCHMARK(BM_GameCapture)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Updates in play, each followed by its frame; with `frame_only` the
// updates run outside the timing.
void capture_in_play(benchmark::State& state, bool frame_only) {
    Game game = running_game();
    FrameRecorder frames(state.range(0) != 0);
    if (!game.capture(frames).ok()) {
        state.SkipWithError("capture failed");
        return;
    }
    // The walk reaches the mission's end now and then: a decided mission
    // starts again from the warm-up, as for `BM_GameStepForCapture`.
    const Game start = game;
    morvek_bench::Restarts restarts;
    uint32_t i = 0;
    for (auto _ : state) {
        if (game.events.outcome != morvek_core::game::events::Outcome::Running) {
            restarts.from(state, game, start);
            i = 0;
        }
        if (frame_only) state.PauseTiming();
        auto status = game.step(++i % 90 < 60 ? 0x1000 : 0x3000);
        frames.next_frame();
        morvek_bench::keep_hero_up(game);
        if (frame_only) state.ResumeTiming();
        if (status.ok()) status = game.capture(frames);
        if (!status.ok()) {
            state.SkipWithError(status.error().c_str());
            return;
        }
    }
    state.counters["frame_bytes"] = double(frames.frame_bytes());
    state.counters["restarts"] = double(restarts.count);
}

// An update and its frame, as the rewind history takes them in play: the
// frame's share is this less `BM_GameStepForCapture`.
void BM_GameStepAndCapture(benchmark::State& state) { capture_in_play(state, false); }
BENCHMARK(BM_GameStepAndCapture)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The frame alone, taken after each update as in play.
void BM_GameCaptureInPlay(benchmark::State& state) { capture_in_play(state, true); }
BENCHMARK(BM_GameCaptureInPlay)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The same into the tests' logging recorder, which copies every shared
// part it keeps.
void BM_GameCaptureLogged(benchmark::State& state) {
    Game game = running_game();
    morvek_test::FrameCapture frames;
    if (!game.capture(frames).ok()) {
        state.SkipWithError("capture failed");
        return;
    }
    for (auto _ : state) {
        frames.next_frame();
        const auto status = game.capture(frames);
        if (!status.ok()) {
            state.SkipWithError(status.error().c_str());
            return;
        }
    }
}
BENCHMARK(BM_GameCaptureLogged)->Unit(benchmark::kMicrosecond);

// A rewind frame taken after each update of the hero standing at the
// start with the guards in view (the run of `BM_KitReplayStanding`), plain
// (argument 0) or through the memo (1); or through the memo at key updates
// only (2): every fourth, and the one after the hero was kept up from
// outside the update. The frame alone is timed; the updates between, timed
// apart, give `update_us` and the frame's share of an update,
// `frame_per_update`, from the same run: all frame time over all update
// time, so with keys the cost per update amortised over the updates
// between. `key_frame_us` is a frame's own mean.
void BM_RewindFrame(benchmark::State& state) {
    Game game = morvek_test::MissionKit::shared(true);
    for (uint32_t i = 0; i < 300; ++i)
        if (!game.step(0).ok()) break;
    FrameRecorder frames(state.range(0) != 0);
    if (!game.capture(frames).ok()) {
        state.SkipWithError("capture failed");
        return;
    }
    // The thread's own processor time: on a busy machine the wall clock
    // would count other programs' turns on the core.
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
    };
    const bool keys = state.range(0) == 2;
    double updates = 0, captures = 0;
    size_t taken = 0, since_key = 0;
    for (auto _ : state) {
        const double before = now();
        auto status = game.step(0);
        const double stepped = now();
        // The hero kept up is a change from outside the update: its frame
        // is a key.
        const bool kept = game.player_actor().health < game.player_actor().max_health;
        morvek_bench::keep_hero_up(game);
        const bool key = !keys || kept || ++since_key >= morvek_pc::rewind::kKeyEvery;
        if (!morvek_bench::in_play(state, game)) return;
        const double between = now();
        if (key) {
            since_key = 0;
            ++taken;
            frames.next_frame();
            if (status.ok()) status = game.capture(frames);
        }
        const double after = now();
        if (!status.ok()) {
            state.SkipWithError(status.error().c_str());
            return;
        }
        updates += stepped - before;
        captures += after - between;
        state.SetIterationTime((after - between) / 1e6);
    }
    const double n = double(state.iterations());
    const double update = updates / n;
    const double frame = captures / n;
    state.counters["update_us"] = update;
    state.counters["frame_per_update"] = update > 0 ? frame / update : 0;
    state.counters["key_frame_us"] = taken > 0 ? captures / double(taken) : 0;
    state.counters["keys_per_update"] = double(taken) / n;
    state.counters["frame_bytes"] = double(frames.frame_bytes());
}
BENCHMARK(BM_RewindFrame)->Arg(1)->Arg(0)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

// What one standing update of `BM_RewindFrame` changes, per update: the
// scene models (of all of them), those whose change stamp it renewed, and
// of the changed ones those whose local frame, world frame or only their
// tick changed; the actors (of all of them) whose holder's stamp it renewed
// and those whose part matrices changed. Stamps renewed without a change
// (`models_stamped` over `models_changed`) are what the capture compares in
// vain; the changed ones it must encode, so they set the frame's floor.
// `parts`: the actors' part matrices, of them `parts_as_model` equal to
// their scene model's world frame as the frame finds it (`parts_moved` and
// `moved_as_model` the same for those this update changed), and the others
// by cause: the part's model hidden, the actor not drawn this update, or
// neither (`apart_other`).
// The time is the update's and tells nothing.
void BM_RewindFrameChanges(benchmark::State& state) {
    namespace memo = morvek_assets::checkpoint::memo;
    using morvek_core::scene::Model;
    Game game = morvek_test::MissionKit::shared(true);
    for (uint32_t i = 0; i < 300; ++i)
        if (!game.step(0).ok()) break;
    double models = 0, stamped = 0, changed = 0, local = 0, world = 0, tick_only = 0;
    double actors = 0, actors_stamped = 0, matrices = 0;
    double parts = 0, parts_same = 0, parts_moved = 0, moved_same = 0, apart_hidden = 0, apart_undrawn = 0,
           apart_other = 0;
    std::vector<Model> before;
    std::vector<std::vector<morvek_core::math::Matrix>> frames_before;
    for (auto _ : state) {
        const auto& held = std::as_const(game.roster).slots;
        before = std::as_const(game.scene.models).items();
        frames_before.assign(held.size(), {});
        for (size_t i = 0; i < held.size(); ++i)
            if (held[i]) frames_before[i] = *held[i]->part_matrices;
        // A frame begun renews the epoch, as the capture's would.
        const uint64_t epoch = memo::stamp_epoch.fetch_add(1, std::memory_order_relaxed) + 1;
        const auto status = game.step(0);
        morvek_bench::keep_hero_up(game);
        if (!status.ok()) {
            state.SkipWithError(status.error().c_str());
            return;
        }
        if (!morvek_bench::in_play(state, game)) return;
        const auto& now = std::as_const(game.scene.models);
        models += double(now.size());
        for (size_t i = 0; i < now.size(); ++i) {
            if (now.stamp(i) >= epoch) ++stamped;
            if (i >= before.size()) continue;
            const Model& a = before[i];
            const Model& b = now[i];
            if (a == b) continue;
            ++changed;
            if (!(a.local == b.local)) ++local;
            if (!(a.world == b.world)) ++world;
            if (a.local == b.local && a.world == b.world) ++tick_only;
        }
        for (size_t i = 0; i < held.size(); ++i) {
            if (!held[i]) continue;
            ++actors;
            if (held[i].change_stamp().stamp >= epoch) ++actors_stamped;
            if (i < frames_before.size() && !(frames_before[i] == *held[i]->part_matrices)) ++matrices;
        }
        // The parts' matrices against their scene models' world frames as the
        // frame finds them: the same value (what a shared form could leave
        // out), and of the others, a part hidden, an actor not drawn this
        // update, or neither.
        std::vector<bool> drawn(held.size());
        for (const size_t slot : game.visible_actors)
            if (slot < drawn.size()) drawn[slot] = true;
        for (size_t i = 0; i < held.size(); ++i) {
            if (!held[i]) continue;
            const auto& a = *held[i];
            const auto& frames = *a.part_matrices;
            for (size_t p = 0; p < std::min(frames.size(), a.models.size()); ++p) {
                ++parts;
                const size_t m = a.models[p];
                const bool moved =
                    i < frames_before.size() && p < frames_before[i].size() && !(frames_before[i][p] == frames[p]);
                if (m < now.size() && now[m].world == frames[p]) {
                    ++parts_same;
                    if (moved) ++moved_same;
                } else if (m < now.size() && (now[m].flags & morvek_core::visibility::option::kHidden)) {
                    ++apart_hidden;
                } else if (!drawn[i]) {
                    ++apart_undrawn;
                } else {
                    ++apart_other;
                }
                if (moved) ++parts_moved;
            }
        }
    }
    const double n = double(state.iterations());
    state.counters["models"] = models / n;
    state.counters["models_stamped"] = stamped / n;
    state.counters["models_changed"] = changed / n;
    state.counters["local_changed"] = local / n;
    state.counters["world_changed"] = world / n;
    state.counters["tick_only"] = tick_only / n;
    state.counters["actors"] = actors / n;
    state.counters["actors_stamped"] = actors_stamped / n;
    state.counters["part_matrices_changed"] = matrices / n;
    state.counters["parts"] = parts / n;
    state.counters["parts_as_model"] = parts_same / n;
    state.counters["parts_moved"] = parts_moved / n;
    state.counters["moved_as_model"] = moved_same / n;
    state.counters["apart_hidden"] = apart_hidden / n;
    state.counters["apart_undrawn"] = apart_undrawn / n;
    state.counters["apart_other"] = apart_other / n;
}
BENCHMARK(BM_RewindFrameChanges)->Iterations(300)->Unit(benchmark::kMicrosecond);

// One update of the same game, for the capture's share of it, the hero
// kept up as there (a decided mission would start again from the warm-up).
void BM_GameStepForCapture(benchmark::State& state) {
    Game game = running_game();
    const Game start = game;
    morvek_bench::Restarts restarts;
    uint32_t i = 0;
    for (auto _ : state) {
        if (game.events.outcome != morvek_core::game::events::Outcome::Running) {
            restarts.from(state, game, start);
            i = 0;
        }
        const auto status = game.step(++i % 90 < 60 ? 0x1000 : 0x3000);
        morvek_bench::keep_hero_up(game);
        if (!status.ok()) {
            state.SkipWithError(status.error().c_str());
            return;
        }
    }
    state.counters["restarts"] = double(restarts.count);
}
BENCHMARK(BM_GameStepForCapture)->Unit(benchmark::kMicrosecond);

void BM_GameWrite(benchmark::State& state) {
    const Game game = running_game();
    size_t bytes = 0;
    for (auto _ : state) {
        const auto written = codec::encode(game);
        bytes = written.size();
        benchmark::DoNotOptimize(written.data());
    }
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_GameWrite)->Unit(benchmark::kMicrosecond);

void BM_GameRead(benchmark::State& state) {
    const auto written = codec::encode(running_game());
    for (auto _ : state) {
        auto read = codec::decode<Game>(written);
        if (!read.ok()) {
            state.SkipWithError(read.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(read->tick);
    }
    state.counters["bytes"] = double(written.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(written.size()));
}
BENCHMARK(BM_GameRead)->Unit(benchmark::kMicrosecond);

}  // namespace
