/*
 * Checks the frame-time monitor: how frames and GPU samples become history rows, and what the
 * statistics and the JSON snapshot make of them. A frame recorded with `record_at` or `record`
 * first waits in `pending`; the next frame supplies its interval and completes the row, so the CPU
 * history runs one frame behind. GPU samples go into their own histories, filtered by sequence
 * number, and do not line up with the CPU rows. The tests pass in made-up start times and tag
 * their frames and samples, so each surviving row can be traced to its source.
 */
#include "pc/performance/performance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace morvek_pc::performance {
namespace {

using namespace std::chrono_literals;

// A frame whose `overlay` names it, so rows can be told apart.
CpuFrame tagged(float id) {
    CpuFrame f;
    f.overlay = id;
    return f;
}

// The sequence doubles as the first value of both the passes and the scene breakdown, so
// `gpu[i][0]` tells which sample a row came from. Without `scene` the breakdown stays unset.
GpuSample resolved(uint64_t sequence, bool scene = true) {
    GpuSample s;
    s.sequence = sequence;
    s.passes = {float(sequence), 0, 0, 0};
    if (scene) s.scene = std::array<float, 8>{float(sequence)};
    return s;
}

// Start times are offsets from this fixed instant, so the expected intervals do not depend on how
// fast the tests run.
const Performance::Instant kStart{1h};

TEST(Performance, MonitorTimedRowsCarryTheIntervalToTheNextStart) {
    Performance p;
    p.record_at(kStart, tagged(1), std::nullopt);
    EXPECT_EQ(p.cpu.size(), 0u) << "the first frame waits for its interval";
    p.record_at(kStart + 16'700us, tagged(2), std::nullopt);
    ASSERT_EQ(p.cpu.size(), 1u);
    EXPECT_EQ(p.cpu[0].overlay, 1.0f);
    // Rounded in single precision at each step, not 16.7 rounded once.
    EXPECT_EQ(p.cpu[0].interval, (16'700'000 / 1e9f + 0.0f) * 1000.0f);
    // A clock that went back measures 0.
    p.record_at(kStart, tagged(3), std::nullopt);
    ASSERT_EQ(p.cpu.size(), 2u);
    EXPECT_EQ(p.cpu[1].overlay, 2.0f);
    EXPECT_EQ(p.cpu[1].interval, 0.0f);
    // Seconds and nanoseconds are added in single precision.
    p.record_at(kStart + 2s + 500ms, tagged(4), std::nullopt);
    // This is frame 3's row: it started at kStart and frame 4 came 2.5 s later.
    EXPECT_EQ(p.cpu[2].interval, 2500.0f);
}

TEST(Performance, AFullHistoryDropsItsOldestRow) {
    Performance p;
    // i runs to 301, which makes 302 frames; the last one is still pending. The sequences start at
    // 1 because 0 would count as already seen. They end at 302, so the 300 kept samples are 3 to
    // 302.
    for (int i = 0; i <= 301; ++i) p.record_at(kStart + i * 10ms, tagged(float(i)), resolved(uint64_t(i) + 1));
    // 301 rows written: frames 0 to 300, so the first one is gone.
    ASSERT_EQ(p.cpu.size(), 300u);
    EXPECT_EQ(p.cpu[0].overlay, 1.0f);
    EXPECT_EQ(p.cpu[299].overlay, 300.0f);
    ASSERT_EQ(p.gpu.size(), 300u);
    EXPECT_EQ(p.gpu[0][0], 3.0f);
    EXPECT_EQ(p.gpu[299][0], 302.0f);
    EXPECT_EQ(p.diagnostic_snapshot()["cpu"].size(), 300u);
}

TEST(Performance, GpuSamplesAreKeptOncePerSequence) {
    struct Case {
        const char* name;
        std::vector<std::optional<GpuSample>> samples;
        size_t gpu;
        size_t scene;
    };
    // The last sequence seen starts at 0, which is why a first sample numbered 0 is taken for a
    // repeat. A sample without a breakdown still adds a GPU row, so the two GPU histories can
    // differ in length.
    const Case cases[] = {
        {"a repeated sequence", {resolved(5), resolved(5), resolved(6)}, 2, 2},
        {"sequence 0 after creation", {resolved(0), resolved(1)}, 1, 1},
        {"no scene breakdown", {resolved(1, false), resolved(2, false)}, 2, 0},
        {"no sample", {std::nullopt, resolved(1), std::nullopt}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Performance p;
        for (size_t i = 0; i < c.samples.size(); ++i) p.record_at(kStart + i * 1ms, tagged(0), c.samples[i]);
        EXPECT_EQ(p.gpu.size(), c.gpu);
        EXPECT_EQ(p.gpu_scene.size(), c.scene);
    }
}

TEST(Performance, FrozenKeepsTheHistoriesWhileThePendingFrameAdvances) {
    Performance p;
    p.record_at(kStart, tagged(1), resolved(1));
    p.record_at(kStart + 10ms, tagged(2), resolved(2));
    p.frozen = true;
    p.record_at(kStart + 20ms, tagged(3), resolved(3));
    p.record_at(kStart + 30ms, tagged(4), resolved(4));
    // Frame 1's row is the only one: frame 2 was pending when the freeze began, and it and frame 3
    // were replaced without being written.
    EXPECT_EQ(p.cpu.size(), 1u);
    EXPECT_EQ(p.gpu.size(), 2u);
    ASSERT_TRUE(p.pending);
    EXPECT_EQ(p.pending->overlay, 4.0f);
    EXPECT_EQ(p.diagnostic_snapshot()["frozen"], true);
    // Unfrozen, the next frame completes the pending one.
    p.frozen = false;
    p.record_at(kStart + 45ms, tagged(5), resolved(5));
    ASSERT_EQ(p.cpu.size(), 2u);
    EXPECT_EQ(p.cpu[1].overlay, 4.0f);
    // From frame 4's start at 30 ms to 45 ms. Had the pending frame stood still during the freeze,
    // frame 2 would be completed here with 35 ms, the frozen time included.
    EXPECT_EQ(p.cpu[1].interval, 15.0f);
}

TEST(Performance, SwitchingRecordingModesLosesOneRow) {
    Performance p;
    auto timed = [](float id, float interval) {
        CpuFrame f = tagged(id);
        f.interval = interval;
        return f;
    };
    // In this mode the caller brings the interval, and it belongs to the frame before: the 6
    // passed with frame 2 lands in frame 1's row, and the 5 passed with frame 1 is not used.
    p.record(timed(1, 5), std::nullopt);
    p.record(timed(2, 6), std::nullopt);
    ASSERT_EQ(p.cpu.size(), 1u);
    EXPECT_EQ(p.cpu[0].overlay, 1.0f);
    EXPECT_EQ(p.cpu[0].interval, 6.0f);
    // To monitor-timed: frame 2 never gets a row.
    p.record_at(kStart, tagged(3), std::nullopt);
    p.record_at(kStart + 8ms, tagged(4), std::nullopt);
    ASSERT_EQ(p.cpu.size(), 2u);
    EXPECT_EQ(p.cpu[1].overlay, 3.0f);
    // Back to caller-timed: frame 4 never gets a row.
    p.record(timed(5, 7), std::nullopt);
    p.record(timed(6, 9), std::nullopt);
    ASSERT_EQ(p.cpu.size(), 3u);
    EXPECT_EQ(p.cpu[2].overlay, 5.0f);
    EXPECT_EQ(p.cpu[2].interval, 9.0f);
}

TEST(Performance, ClearAndResetForgetWhatTheySay) {
    Performance p;
    p.record_at(kStart, tagged(1), resolved(7));
    p.record_at(kStart + 10ms, tagged(2), resolved(8));
    p.frozen = true;
    // `clear` drops the rows and the pending frame but keeps the freeze, the last start and the
    // last sequence; a sample numbered 8 offered again would still be a repeat. `reset` forgets
    // those three as well.
    p.clear();
    EXPECT_TRUE(p.cpu.empty() && p.gpu.empty() && p.gpu_scene.empty());
    EXPECT_FALSE(p.pending);
    EXPECT_TRUE(p.frozen);
    EXPECT_TRUE(p.last_start);
    EXPECT_EQ(p.last_gpu_sequence, 8u);
    p.reset();
    EXPECT_FALSE(p.frozen || p.last_start || p.last_gpu_sequence != 0);
}

TEST(Performance, P95IsTheNearestRankUnderTheTotalOrder) {
    
    auto ascending = [](size_t n) {
        std::vector<float> v;
        for (size_t i = n; i >= 1; --i) v.push_back(float(i));  // given in descending order
        return v;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(p95({}), 0.0f);
    EXPECT_EQ(p95({4.5f}), 4.5f);
    // The rank is 95% of the count, rounded up: 19 of 20, 95 of 100, 285 of 300. As the values run
    // from 1 to n, the result equals the rank, and their descending order shows that the input
    // need not be sorted.
    EXPECT_EQ(p95(ascending(20)), 19.0f);
    EXPECT_EQ(p95(ascending(100)), 95.0f);
    EXPECT_EQ(p95(ascending(300)), 285.0f);
    // A NaN orders above every number; -0 below +0.
    std::vector<float> with_nan = ascending(20);
    // Index 0 held 20, so 1 to 19 still fill the first 19 ranks. Replacing index 1, which held 19,
    // leaves 18 numbers, and rank 19 falls on a NaN.
    with_nan[0] = nan;
    EXPECT_EQ(p95(with_nan), 19.0f);
    with_nan[1] = nan;
    EXPECT_TRUE(std::isnan(p95(with_nan)));
    // Nineteen -0 and one +0: the 19th is -0; nineteen +0 and one -0: +0.
    std::vector<float> negative_zeros(20, -0.0f);
    negative_zeros[3] = 0.0f;
    // -0 and +0 compare equal, so only the sign bit can tell which one was chosen.
    EXPECT_TRUE(std::signbit(p95(negative_zeros)));
    std::vector<float> positive_zeros(20, 0.0f);
    positive_zeros[3] = -0.0f;
    EXPECT_FALSE(std::signbit(p95(positive_zeros)));
}

TEST(Performance, AverageSumsInOrderInSinglePrecision) {
    
    EXPECT_EQ(average({}), 0.0f);
    // 2^24 + 1 + 1 in order stays at 2^24 in single precision.
    const std::vector<float> values{16777216.0f, 1.0f, 1.0f};
    // A sum in double precision, or one that adds the two ones first, would reach 16777218 and
    // give 5592406 instead of 5592405.5.
    EXPECT_EQ(average(values), 16777216.0f / 3.0f);
}

TEST(Performance, EventLoopOtherIsTheRestOfTheIntervalNeverBelowZero) {
    
    CpuFrame f{1, 2, 20, 3, 4, 5, 1};  // submit, present_wait, interval, then the four shares
    // The parts besides the interval add up to 16, so 20 leaves 4; with an interval of 10 the rest
    // would be -6 and is raised to 0.
    EXPECT_EQ(event_loop_other(f), 4.0f);
    f.interval = 10;
    EXPECT_EQ(event_loop_other(f), 0.0f);
}

TEST(Performance, SnapshotBytesMatchTheDocument) {
    Performance empty;
    const std::string gpu_note =
        "\"Asynchronous samples; not aligned with CPU rows. Empty when GPU profiling is off or unsupported.\"";
    const std::string scene_note =
        "\"Breakdown of world_effects, not additional GPU time. Surface lighting is included in each draw. Empty "
        "without in-pass timestamp support.\"";
    const std::string columns =
        "\"cpu_columns\":[\"interval\",\"simulation_audio\",\"rewind\",\"geometry_uploads\",\"overlay\",\"submit\","
        "\"present_wait\",\"event_loop_other\"],";
    const std::string gpu_columns = "\"gpu_columns\":[\"shadows\",\"world_effects\",\"post_processing\",\"hud\"],";
    const std::string scene_columns =
        "\"gpu_scene_columns\":[\"visibility\",\"sky_clear\",\"terrain_props\",\"actors\",\"blood_decals\","
        "\"particles_effects\",\"in_scene_overlays\",\"resolve_finish\"],";
    // The keys come out in alphabetical order, as `nlohmann::json` keeps its objects sorted by
    // default. With no rows the averages are 0.0, and the columns and notes are still written.
    EXPECT_EQ(empty.diagnostic_snapshot().dump(), "{\"cpu\":[]," + columns +
                                                      "\"frame_average\":0.0,\"frame_p95\":0.0,\"frozen\":false,"
                                                      "\"gpu\":[]," +
                                                      gpu_columns + "\"gpu_note\":" + gpu_note + ",\"gpu_scene\":[]," +
                                                      scene_columns + "\"gpu_scene_note\":" + scene_note +
                                                      ",\"unit\":\"milliseconds\"}");

    Performance p;
    // The fields are in struct order, the row below in column order. The infinite `rewind` is
    // written as null, since JSON has no infinity, and it pushes `event_loop_other` below zero,
    // which gives 0.0. 16.7f shows its digits after widening to double.
    CpuFrame first{0.5f, 0.25f, 0, 16.7f, std::numeric_limits<float>::infinity(), 1, 2};
    GpuSample s = resolved(3);
    // Only the passes are replaced; the scene breakdown keeps the 3 from `resolved`, seen at the
    // front of its row.
    s.passes = {1.5f, 2, 3, 4};
    p.record_at(kStart, first, s);
    // This frame only completes the first one: its start sets the interval to 20 ms in place of
    // the 0 given above, and it gets no row itself.
    p.record_at(kStart + 20ms, tagged(0), std::nullopt);
    EXPECT_EQ(p.diagnostic_snapshot().dump(),
              "{\"cpu\":[[20.0,16.700000762939453,null,1.0,2.0,0.5,0.25,0.0]]," + columns +
                  "\"frame_average\":20.0,\"frame_p95\":20.0,\"frozen\":false,\"gpu\":[[1.5,2.0,3.0,4.0]]," +
                  gpu_columns + "\"gpu_note\":" + gpu_note +
                  ",\"gpu_scene\":[[3.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0]]," + scene_columns + "\"gpu_scene_note\":" +
                  scene_note + ",\"unit\":\"milliseconds\"}");
}

}  // namespace
}  // namespace morvek_pc::performance
