// The second game's 3-D cutscenes: the key-framed motion of 12 actors with
// 20 joints each, played forward over a 600-frame scene (one comparison per
// track thanks to the cached cursors) and after a cursor reset (a search
// per track), and the whole playback step of the test story grown to that
// cast with 30 live effects, with the encode of the playback that every
// rewind frame captures. Measured at load 25-27 (one core, medians of
// three): the motions 8.8 us a frame played forward and 10.9 us with every
// cursor reset; the whole step 17.1 us; the encode of the playback (5.5 kB)
// 8.1 us.
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/codec.h"
#include "core/morvek2/story/playback.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace story = morvek_core::morvek2::story;
namespace script = morvek_assets::morvek2::story;

constexpr uint16_t kFrames = 600;
constexpr size_t kActors = 12;
constexpr size_t kJoints = 20;

// Keys every 10 frames, bent by the joint's number.
std::vector<script::Key> track(size_t seed) {
    std::vector<script::Key> keys;
    for (uint16_t t = 0; t <= kFrames; t += 10)
        keys.push_back(morvek_test::story_key(t, int16_t((t * 7 + seed * 13) % 512), int16_t((t * 3 + seed) % 256),
                                              int16_t(seed * 5)));
    return keys;
}

script::Animation cast_member(size_t i, int16_t model) {
    std::vector<std::vector<script::Key>> joints;
    for (size_t j = 0; j < kJoints; ++j) joints.push_back(track(i * kJoints + j));
    return morvek_test::story_animation(model, {int32_t(i) * 400 - 2400, 0, 3000}, kFrames, track(i), joints);
}

std::vector<script::Animation> cast() {
    std::vector<script::Animation> out;
    for (size_t i = 0; i < kActors; ++i) out.push_back(cast_member(i, i == 0 ? morvek_test::kStoryHero : morvek_test::kStoryGuard));
    return out;
}

void BM_Morvek2StoryMotionForward(benchmark::State& state) {
    const auto animations = cast();
    std::vector<story::Motion> motions;
    for (const auto& a : animations) motions.push_back(story::Motion::create(a));
    int16_t frame = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < kActors; ++i) {
            if (!motions[i].update(animations[i], frame, morvek_test::story_basis()).ok()) state.SkipWithError("update");
        }
        benchmark::DoNotOptimize(motions.data());
        if (++frame > int16_t(kFrames)) {
            frame = 0;
            for (size_t i = 0; i < kActors; ++i) motions[i] = story::Motion::create(animations[i]);
        }
    }
    state.SetLabel("12 actors x 20 joints, one frame");
}
BENCHMARK(BM_Morvek2StoryMotionForward);

void BM_Morvek2StoryMotionSearch(benchmark::State& state) {
    const auto animations = cast();
    std::vector<story::Motion> motions;
    for (const auto& a : animations) motions.push_back(story::Motion::create(a));
    for (auto _ : state) {
        for (size_t i = 0; i < kActors; ++i) {
            // A restored motion: every cursor back at 0.
            motions[i].root = 0;
            std::fill(motions[i].joints.begin(), motions[i].joints.end(), 0);
            if (!motions[i].update(animations[i], 455, morvek_test::story_basis()).ok()) state.SkipWithError("update");
        }
        benchmark::DoNotOptimize(motions.data());
    }
    state.SetLabel("12 actors x 20 joints, every track searched");
}
BENCHMARK(BM_Morvek2StoryMotionSearch);

struct GrownStory {
    script::resources::Resources resources = morvek_test::story_resources(kFrames);
    morvek_assets::morvek2::level::Level stage = morvek_test::story_stage();
    morvek_assets::morvek2::effects::Rules rules = morvek_test::story_rules();
    story::playback::Playback start;

    GrownStory() {
        // The sprite models stay after the grown cast, holding still after
        // their 120 frames.
        auto actors = cast();
        for (size_t k = 2; k < resources.script.actors.size(); ++k) actors.push_back(resources.script.actors[k]);
        resources.script.actors = actors;
        resources.script.expressions.clear();  // no ignition: the scene is posed only for attached sprites
        start = story::playback::Playback::create(resources, 7);
        for (int k = 0; k < 30; ++k) {
            auto glow = morvek_core::morvek2::effects::sprites::Sprites::create(uint8_t(k % 8), {k * 100, -500, 3000}, 4,
                                                                                30000);
            (void)start.effects.pool.insert(glow);
        }
    }
};

void BM_Morvek2StoryPlaybackStep(benchmark::State& state) {
    const GrownStory g;
    auto p = g.start;
    for (auto _ : state) {
        if (p.frame >= int16_t(kFrames)) p = g.start;
        const auto r = p.step(g.resources, morvek_test::story_basis(), morvek_test::synthetic_math(), g.rules, g.stage,
                              true);
        if (!r.ok()) state.SkipWithError(r.error().c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetLabel("test story, 12 actors x 20 joints, 30 live effects");
}
BENCHMARK(BM_Morvek2StoryPlaybackStep);

void BM_Morvek2StoryPlaybackEncode(benchmark::State& state) {
    const GrownStory g;
    auto p = g.start;
    for (int k = 0; k < 100; ++k) {
        const auto r =
            p.step(g.resources, morvek_test::story_basis(), morvek_test::synthetic_math(), g.rules, g.stage, true);
        if (!r.ok()) state.SkipWithError(r.error().c_str());
    }
    size_t bytes = 0;
    for (auto _ : state) {
        const auto out = morvek_assets::codec::encode(p);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Morvek2StoryPlaybackEncode);

}  // namespace

// ---- The story state: every rewind frame of a cutscene --------------------
// The test scene of the story disc (two models with a 1 MiB image each) at
// frame 20: the capture of the unchanged state into a recorder that keeps
// the previous frame's shared parts (every update with rewind on), and
// `validate` of a read state against the live story (every seek).
#include <optional>
#include <utility>

#include "pc/morvek2/native/story.h"
#include "pc/morvek2/native/story/state.h"
#include "pc/visuals/death/blood.h"
#include "tests/support/capture.h"

namespace {

namespace native_story = morvek_pc::morvek2::native::story;

std::optional<native_story::Story> story_at_frame_20(benchmark::State& bench) {
    auto story = native_story::Story::load(morvek_test::story_disc().input(), morvek_test::kStorySequence,
                                           morvek_test::kStoryEvent, 7);
    if (!story.ok()) {
        bench.SkipWithError(story.error().c_str());
        return std::nullopt;
    }
    auto& s = *story;
    while (s.playback.frame < 20) {
        if (!s.playback.step(s.resources, s.basis, s.math, s.rules, s.stage, true).ok()) {
            bench.SkipWithError("step");
            return std::nullopt;
        }
    }
    return std::move(story).value();
}

void BM_Morvek2StoryStateRewindFrame(benchmark::State& bench) {
    auto story = story_at_frame_20(bench);
    if (!story) return;
    morvek_test::FrameCapture frames;
    if (!native_story::state::snapshot(*story).capture(frames).ok()) bench.SkipWithError("capture");
    for (auto _ : bench) {
        frames.next_frame();
        auto captured = native_story::state::snapshot(*story).capture(frames);
        benchmark::DoNotOptimize(captured);
    }
}
BENCHMARK(BM_Morvek2StoryStateRewindFrame);

void BM_Morvek2StoryStateValidate(benchmark::State& bench) {
    auto story = story_at_frame_20(bench);
    if (!story) return;
    auto read = morvek_assets::codec::decode<native_story::state::State>(
        native_story::state::serialise(native_story::state::snapshot(*story)));
    if (!read.ok()) {
        bench.SkipWithError(read.error().c_str());
        return;
    }
    for (auto _ : bench) {
        auto valid = read->validate(*story);
        if (!valid.ok()) {
            bench.SkipWithError(valid.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(valid);
    }
}
BENCHMARK(BM_Morvek2StoryStateValidate);

}  // namespace
