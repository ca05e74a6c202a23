// The graphics tuner over synthetic pass results: the budget, the
// judgement, the order of the changes and the closing note.
#include "pc/host/benchmark/tuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pc/settings/presets.h"
#include "pc/host/benchmark.h"

namespace {

using morvek_pc::settings::Graphics;
using morvek_pc::host::benchmark::SceneResult;
using namespace morvek_pc::host::benchmark::tuning;

// Every setting the tuner lowers stands above every limit of its lists.
Graphics rich() {
    // A change that would alter nothing is skipped by the tuner. Starting above every limit, for
    // instance shadow maps of 2048 against a limit of 1024, makes each entry of both lists a real
    // trial, which the exact trial counts below rely on.
    Graphics g = morvek_pc::settings::presets::preset(9);
    g.lighting.resolution = 2048;
    g.samples = 8;
    g.lighting.shadow_count = 8;
    g.lighting.directional.resolution = 4096;
    g.post.occlusion = 35;
    g.surface_detail = 2;
    g.anisotropy = 16;
    g.post.enabled = true;
    g.lighting.count = 8;
    g.models.characters = 2;
    g.models.heroes = true;
    g.models.foliage = 4;
    return g;
}

// Work may fill 85% of the frame time: 0.85 * 16.67 ms is about 14.17 ms at 60 FPS. The expression
// is kept in single precision because later checks compare the tuner's excess exactly.
constexpr float kWork60 = 0.85f * (1000.0f / 60.0f);

SceneResult result(float frame_p95, float cpu_p95, float gpu_p95, uint64_t gpu_samples = 420,
                   uint64_t frame_samples = 420) {
    // Every statistic of a distribution gets the same value, so the outcome does not depend on how
    // the others relate to the p95. The default of 420 samples matches an 8-second scene without
    // its 60 warm-up frames.
    SceneResult r;
    r.frame = {frame_samples, frame_p95, frame_p95, frame_p95, frame_p95};
    r.cpu_work = {frame_samples, cpu_p95, cpu_p95, cpu_p95, cpu_p95};
    r.gpu = {gpu_samples, gpu_p95, gpu_p95, gpu_p95, gpu_p95};
    return r;
}

const std::string kKept =
    " Artwork, weather, hair/cloth, interpolation, modern water and gameplay are preserved. Re-run after changing "
    "resolution, artwork or hardware.";

TEST(BenchmarkTuning, ChangeLabelsAndEffects) {
    EXPECT_EQ((Change{ChangeKind::LocalShadowMaps, 1024}.label()), "Local shadow maps \u2264 1024");
    EXPECT_EQ((Change{ChangeKind::Multisampling, 2}.label()), "MSAA \u2264 2\u00d7");
    EXPECT_EQ((Change{ChangeKind::LocalShadows, 4}.label()), "Local shadows \u2264 4");
    EXPECT_EQ((Change{ChangeKind::SunShadowMap, 512}.label()), "Sun/moon shadow map \u2264 512");
    EXPECT_EQ((Change{ChangeKind::ContactShading}.label()), "Contact shading off");
    EXPECT_EQ((Change{ChangeKind::SurfaceRelief}.label()), "Surface relief off");
    EXPECT_EQ((Change{ChangeKind::Anisotropy, 4}.label()), "Anisotropy \u2264 4\u00d7");
    EXPECT_EQ((Change{ChangeKind::PostProcessing}.label()), "Post-processing off");
    EXPECT_EQ((Change{ChangeKind::LocalLights, 2}.label()), "Local lights \u2264 2");
    EXPECT_EQ((Change{ChangeKind::CharacterDetail, 0}.label()), "Character detail: Original");
    EXPECT_EQ((Change{ChangeKind::CharacterDetail, 1}.label()), "Character detail: Refined");
    EXPECT_EQ((Change{ChangeKind::HeroDetail}.label()), "High-detail heroes off");
    EXPECT_EQ((Change{ChangeKind::Foliage, 3}.label()), "Foliage: Botanical");
    EXPECT_EQ((Change{ChangeKind::Foliage, 0}.label()), "Foliage: Original");
    EXPECT_EQ(Tuner::label(0, std::nullopt), "Modern Ultra");
    // The index counts from zero and the label from one, so index 3 reads as Trial 4. Index 0 is
    // the untouched starting point and has no change to name.
    EXPECT_EQ(Tuner::label(3, Change{ChangeKind::Anisotropy, 4}), "Trial 4 \u00b7 Anisotropy \u2264 4\u00d7");

    // Multisampling takes the largest supported count under the limit.
    const std::vector<uint32_t> counts = {1, 4};
    Graphics g;
    g.samples = 4;
    Change{ChangeKind::Multisampling, 2}.apply(g, counts);
    EXPECT_EQ(g.samples, 1u);
    g.samples = 8;
    Change{ChangeKind::Multisampling, 4}.apply(g, counts);
    EXPECT_EQ(g.samples, 4u);
    g.samples = 2;
    // No supported count lies at or below 2 here, so the result falls back to 1, which stands for
    // multisampling off.
    Change{ChangeKind::Multisampling, 2}.apply(g, std::vector<uint32_t>{4, 8});
    EXPECT_EQ(g.samples, 1u);

    // A limit never raises a setting.
    for (const auto& [before, after] : std::vector<std::pair<uint16_t, uint16_t>>{{0, 0}, {3, 3}, {4, 3}}) {
        // Levels 0 and 3 are already within the limit of 3 and stay as they are; only 4 comes
        // down.
        g.models.foliage = before;
        Change{ChangeKind::Foliage, 3}.apply(g, counts);
        EXPECT_EQ(g.models.foliage, after) << before;
    }
}

TEST(BenchmarkTuning, AFirstPassThatMeetsTheTargetEndsTheRun) {
    Tuner t = Tuner::make({1, 4}, 60, false);
    Graphics g = rich();
    // The frame p95 of 17 ms lies slightly above 16.67 ms and still passes, so the frame check has
    // some tolerance. CPU and GPU work stay below the limit of 14.17 ms in both scenes.
    const std::vector<SceneResult> pass = {result(17.0f, 5.0f, 8.0f), result(16.0f, 6.0f, 9.0f)};
    EXPECT_FALSE(t.advance(g, pass, 0));
    ASSERT_EQ(t.trials.size(), 1u);
    EXPECT_EQ(t.trials[0], (Trial{0, 2, "Modern Ultra", true, 0.0f, "All scenes meet the target"}));
    EXPECT_EQ(t.selected, 0u);
    EXPECT_TRUE(t.met);
    EXPECT_EQ(t.presentation_limited, false);
    // A first pass that succeeds must leave the settings untouched; advance writes into them only
    // when it asks for another pass.
    EXPECT_EQ(g, rich());
    EXPECT_EQ(t.note(),
              "Validated every scene with measured timing headroom. Kept only adjustments that helped on this device." +
                  kKept);
}

TEST(BenchmarkTuning, TheFirstChangeFollowsTheLargerExcess) {
    {
        Tuner t = Tuner::make({1, 2, 4, 8}, 60, false);
        Graphics g = rich();
        // GPU work of 20 ms is about 41% over the limit while 6 ms of CPU work fits, so the GPU
        // list comes first. When advance returns true, the next change is already applied to the
        // settings that were passed in.
        EXPECT_TRUE(t.advance(g, std::vector<SceneResult>{result(25.0f, 6.0f, 20.0f)}, 0));
        EXPECT_EQ(t.trials[0].reason, "Initial measurement");
        EXPECT_TRUE(t.trials[0].accepted);
        EXPECT_EQ(t.current, (Change{ChangeKind::LocalShadowMaps, 1024}));
        EXPECT_EQ(g.lighting.resolution, 1024u);
        EXPECT_EQ(Tuner::label(t.trials.size(), t.current), "Trial 2 \u00b7 Local shadow maps \u2264 1024");
    }
    {
        Tuner t = Tuner::make({1, 2, 4, 8}, 60, false);
        Graphics g = rich();
        // Both are over the limit here: CPU work by about 41% and GPU work by about 6%. The larger
        // excess decides, so the first change comes from the CPU list although the GPU needs
        // relief too.
        EXPECT_TRUE(t.advance(g, std::vector<SceneResult>{result(25.0f, 20.0f, 15.0f)}, 0));
        EXPECT_EQ(t.current, (Change{ChangeKind::HeroDetail}));
        EXPECT_FALSE(g.models.heroes);
        Graphics expected = rich();
        expected.models.heroes = false;
        EXPECT_EQ(g, expected);
    }
}

// Two cpu_work p95 values whose excesses over the 60 FPS work limit are
// e and exactly e * 0.97 in single precision, and a third just below that.
struct ThreePercent {
    float first = 0;
    float exactly = 0;
    float better = 0;
};

// Relative excess over the limit: twice the limit gives 1.0. It must round exactly as the tuner's
// own calculation does, or the pair searched for below would not sit on the border.
float work_excess(float p95) { return p95 / kWork60 - 1.0f; }

ThreePercent three_percent() {
    float p1 = 2.0f * kWork60;
    // Starts at twice the limit, an excess of about 1.0, and moves up one float at a time. For
    // many values rounding leaves no second time whose excess is exactly 97% of the first, so
    // several starting points are tried.
    for (int i = 0; i < 256; ++i, p1 = std::nextafter(p1, 100.0f)) {
        const float target = work_excess(p1) * 0.97f;
        float q = (1.0f + target) * kWork60;
        // Inverting the formula gives only an approximate time, about 27.9 ms at the start. The
        // search steps back eight floats and then tests sixteen neighbours going up, to find one
        // that hits the target exactly.
        for (int step = 0; step < 8; ++step) q = std::nextafter(q, 0.0f);
        for (int step = 0; step < 16; ++step, q = std::nextafter(q, 100.0f)) {
            if (work_excess(q) != target) continue;
            // Several neighbouring times can round to the same excess, so one step down is not
            // enough; the loop goes on until the excess is really smaller.
            float below = q;
            while (work_excess(below) >= target) below = std::nextafter(below, 0.0f);
            return {p1, q, below};
        }
    }
    ADD_FAILURE() << "no exact three-percent pair";
    return {};
}

TEST(BenchmarkTuning, AnImprovementMustBeStrictlyMoreThanThreePercent) {
    const ThreePercent p = three_percent();
    Tuner t = Tuner::make({1}, 60, false);
    Graphics g = rich();
    // CPU-bound.
    ASSERT_TRUE(t.advance(g, std::vector<SceneResult>{result(10.0f, p.first, 5.0f)}, 0));
    EXPECT_EQ(t.best_excess, work_excess(p.first));
    EXPECT_EQ(t.current, (Change{ChangeKind::HeroDetail}));

    // An excess of exactly 97% of the best is rejected, because an accepted trial must come out
    // below that value. The last argument is the index of the pass's first scene, here one scene
    // per pass.
    ASSERT_TRUE(t.advance(g, std::vector<SceneResult>{result(10.0f, p.exactly, 5.0f)}, 1));
    EXPECT_EQ(t.trials[1].budget_excess, t.trials[0].budget_excess * 0.97f);
    EXPECT_FALSE(t.trials[1].accepted);
    EXPECT_EQ(t.trials[1].reason, "No clear improvement across the scenes; reverted");
    EXPECT_EQ(t.trials[1].change, "High-detail heroes off");
    EXPECT_EQ(t.selected, 0u);
    // Reverted, then the next change on top of the best.
    EXPECT_EQ(t.current, (Change{ChangeKind::CharacterDetail, 1}));
    Graphics expected = rich();
    expected.models.characters = 1;
    // Comparing the whole struct shows that the rejected hero change was undone before the next
    // one was applied; otherwise two changes would be judged as one.
    EXPECT_EQ(g, expected);

    // This pass is measured against the best trial, number 0, and not against the rejected one
    // before it. The smallest step below the border is enough to be accepted.
    ASSERT_TRUE(t.advance(g, std::vector<SceneResult>{result(10.0f, p.better, 5.0f)}, 2));
    EXPECT_TRUE(t.trials[2].accepted);
    EXPECT_EQ(t.trials[2].reason, "Reduced time over budget by at least 3%");
    EXPECT_EQ(t.trials[2].first_scene, 2u);
    EXPECT_EQ(t.selected, 2u);
    EXPECT_EQ(t.best.models.characters, 1);
    // The rejected change is never tried again; Foliage comes next.
    EXPECT_EQ(t.current, (Change{ChangeKind::Foliage, 3}));
    EXPECT_TRUE(g.models.heroes);
    EXPECT_EQ(g.models.characters, 1);
    EXPECT_EQ(g.models.foliage, 3);
}

// Feeds the same result to every pass, so no trial after the first can improve and each change is
// reverted. The cap of 40 trials ends the loop if the tuner should keep asking for more passes.
std::vector<std::string> labels_until_done(Tuner& t, Graphics& g, const SceneResult& every_pass) {
    uint64_t first = 0;
    while (t.advance(g, std::vector<SceneResult>{every_pass}, first)) {
        ++first;
        if (t.trials.size() > 40) break;
    }
    std::vector<std::string> labels;
    for (const Trial& trial : t.trials) labels.push_back(trial.change);
    return labels;
}

TEST(BenchmarkTuning, AHopelessDeviceTriesEveryChangeOnceInListOrder) {
    Tuner t = Tuner::make({1, 2, 4, 8}, 60, false);
    Graphics g = rich();
    // CPU work of 5 ms fits the limit, yet the CPU list is still tried once the GPU list is used
    // up. A CPU within budget is no reason to leave its changes out.
    const auto labels = labels_until_done(t, g, result(40.0f, 5.0f, 30.0f));
    std::vector<std::string> expected = {"Modern Ultra"};
    for (const Change& c : gpu_changes()) expected.push_back(c.label());
    for (const Change& c : cpu_changes()) expected.push_back(c.label());
    EXPECT_EQ(labels, expected);
    // One starting measurement plus 21 changes. The settings come back equal to the start, since
    // every change was reverted.
    EXPECT_EQ(t.trials.size(), 22u);
    EXPECT_EQ(g, rich());
    EXPECT_EQ(t.selected, 0u);
    EXPECT_FALSE(t.met);
    EXPECT_EQ(t.note(),
              "The target was not reached. Kept the best measured configuration; try a lower resolution or frame "
              "target, and close background workloads." +
                  kKept);

    // With multisampling already off, neither MSAA change becomes a trial.
    Tuner single = Tuner::make({1, 2, 4, 8}, 60, false);
    Graphics one = rich();
    one.samples = 1;
    const auto without = labels_until_done(single, one, result(40.0f, 5.0f, 30.0f));
    // Two fewer than before: a change without effect is passed over instead of spending a whole
    // pass on settings that are already measured.
    EXPECT_EQ(without.size(), 20u);
    for (const std::string& label : without) EXPECT_EQ(label.find("MSAA"), std::string::npos) << label;
}

TEST(BenchmarkTuning, TheGpuListIsLeftOutOnlyWhenTheGpuIsTimedAndWithinBudget) {
    // CPU-bound with the GPU timed and within budget: the CPU list alone.
    Tuner t = Tuner::make({1, 2, 4, 8}, 60, false);
    Graphics g = rich();
    const auto labels = labels_until_done(t, g, result(10.0f, 30.0f, 5.0f));
    // The starting measurement and the five CPU changes. A GPU measured at 5 ms cannot be the
    // cause, so its list is dropped.
    EXPECT_EQ(labels.size(), 6u);

    // Without GPU samples the GPU list follows the CPU list.
    Tuner untimed = Tuner::make({1, 2, 4, 8}, 60, false);
    Graphics u = rich();
    // A GPU time of 0 with no samples means unknown, not fast. Were it read as within budget,
    // changes that might help would never be tried.
    const auto all = labels_until_done(untimed, u, result(10.0f, 30.0f, 0.0f, 0));
    ASSERT_EQ(all.size(), 22u);
    EXPECT_EQ(all[1], "High-detail heroes off");
    // Entry 0 is the start and entries 1 to 5 are the CPU changes, so the GPU list has to begin at
    // entry 6.
    EXPECT_EQ(all[6], "Local shadow maps \u2264 1024");
    EXPECT_FALSE(untimed.gpu_timed);
    EXPECT_EQ(untimed.note(),
              "The target was not reached. Kept the best measured configuration; try a lower resolution or frame "
              "target, and close background workloads. GPU timestamps unavailable: selection uses observed frames "
              "and CPU work; display limits can hide GPU improvements." +
                  kKept);
}

TEST(BenchmarkTuning, PresentationAloneEndsTheTuning) {
    Tuner t = Tuner::make({1}, 60, false);
    Graphics g = rich();
    // The work fits; the frames do not.
    EXPECT_FALSE(t.advance(g, std::vector<SceneResult>{result(30.0f, 5.0f, 5.0f)}, 0));
    EXPECT_EQ(t.presentation_limited, true);
    EXPECT_FALSE(t.met);
    EXPECT_EQ(t.trials.size(), 1u);
    EXPECT_EQ(t.note(),
              "CPU/GPU work fits the budget, but observed frames miss the target. Kept visual quality; check display "
              "refresh, compositor or browser pacing." +
                  kKept);
}

TEST(BenchmarkTuning, WhatCountsAsMeetingTheTarget) {
    struct Case {
        const char* what;
        bool offscreen;
        std::vector<SceneResult> pass;
        bool met;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cases lie close to the borders: 14 ms of work fits under 14.17 and 15 does not, a frame
    // p95 of 18 ms still passes, and 59 samples are too few however fast. Offscreen, slow frames
    // are ignored only when the GPU was timed; without that they count again.
    const std::vector<Case> cases = {
        {"an empty pass", false, {}, false},
        {"fast", false, {result(18.0f, 14.0f, 14.0f)}, true},
        {"59 frames", false, {result(10.0f, 5.0f, 5.0f, 420, 59)}, false},
        {"CPU p95 NaN", false, {result(10.0f, nan, 5.0f)}, false},
        {"frame p95 NaN", false, {result(nan, 5.0f, 5.0f)}, false},
        {"GPU over in the window", false, {result(10.0f, 5.0f, 15.0f)}, false},
        {"untimed GPU in the window", false, {result(10.0f, 5.0f, 0.0f, 0)}, true},
        {"slow frames offscreen, GPU timed", true, {result(40.0f, 5.0f, 10.0f)}, true},
        {"slow frames offscreen, GPU untimed", true, {result(40.0f, 5.0f, 0.0f, 0)}, false},
        {"one slow scene of two", false, {result(10.0f, 5.0f, 5.0f), result(10.0f, 15.0f, 5.0f)}, false},
    };
    for (const Case& c : cases) {
        Tuner t = Tuner::make({1}, 60, c.offscreen);
        Graphics g = rich();
        // The return value is left unused on purpose: some cases ask for another pass and others
        // end, and the judgement of this single pass is what matters.
        t.advance(g, c.pass, 0);
        EXPECT_EQ(t.met, c.met) << c.what;
        ASSERT_EQ(t.trials.size(), 1u);
        // The first trial is accepted even when it is empty or misses the target, since later
        // trials need a baseline. Its excess must be a number, because a comparison with NaN is
        // false and would block every later improvement.
        EXPECT_TRUE(t.trials[0].accepted) << c.what;
        EXPECT_FALSE(std::isnan(t.trials[0].budget_excess)) << c.what;
    }

    // Offscreen with GPU timing, the frames never count and the note says so.
    Tuner off = Tuner::make({1}, 60, true);
    Graphics g = rich();
    EXPECT_FALSE(off.advance(g, std::vector<SceneResult>{result(40.0f, 5.0f, 10.0f)}, 0));
    // An excess of zero despite 40 ms frames shows that the interval is left out of the sum
    // altogether and not just tolerated.
    EXPECT_EQ(off.trials[0].budget_excess, 0.0f);
    EXPECT_EQ(off.note(),
              "Validated every scene with measured timing headroom. Kept only adjustments that helped on this device. "
              "Offscreen selection uses CPU/GPU work, not serialized frame intervals; confirm interactive frame "
              "pacing in the game." +
                  kKept);
}

}  // namespace
