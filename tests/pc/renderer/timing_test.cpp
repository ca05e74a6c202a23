// GPU frame timing: the readback ring and its rejection rules on the
// recording device (scripted ticks and fences), the pass order's timing
// points, and real timestamps on Mesa.
#include "pc/renderer/timing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <numeric>
#include <optional>

#include "pc/renderer/renderer.h"
#include "tests/support/gpu_device.h"
#include "tests/support/renderer_frames.h"

namespace {

namespace gpu = morvek_pc::gpu;
using morvek_pc::renderer::Renderer;
using morvek_pc::renderer::timing::Timer;
namespace timing = morvek_pc::renderer::timing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using Slots = std::array<uint64_t, 12>;

// The order the pass order writes the slots in.
constexpr std::array<uint32_t, 12> kWriteOrder{0, 1, 5, 6, 7, 8, 9, 10, 11, 2, 3, 4};

// A frame whose stages take 1, 2, 3 and 4 ms and whose scene stages take
// 0.1 to 0.8 ms, in ticks of a nanosecond, from `start`.
Slots steady(uint64_t start) {
    // The first stage is slots 0 to 1. The seven additions of 0.1 to 0.7 ms put slot 11 at 2.8 ms
    // after slot 1, and the last 0.8 ms puts slot 2 at 3.6 ms. From start 0 the main slots are 0,
    // 1'000'000, 4'600'000, 7'600'000 and 11'600'000.
    Slots s{};
    s[0] = start;
    s[1] = s[0] + 1'000'000;
    uint64_t at = s[1];
    // The inner assignment runs first, so each slot gets the time already advanced by its own
    // stage: slot 5 is 100'000 after slot 1 and slot 6 is 300'000 after it.
    for (uint32_t i = 0; i < 7; ++i) s[5 + i] = at += (i + 1) * 100'000;
    s[2] = at + 800'000;
    s[3] = s[2] + 3'000'000;
    s[4] = s[3] + 4'000'000;
    return s;
}

// A recording device, the timer made on it and a target to draw to. The device is declared first
// because the timer and the target are made from it, and so it is also destroyed last. The timer
// stays empty when the features do not allow one.
struct Timed {
    morvek_test::RecordingDevice r;
    std::optional<Timer> timer;
    gpu::TextureView target;

    explicit Timed(uint32_t features = morvek_test::default_report().features) : r(report(features)) {
        timer = Timer::create(r.device, r.device.queue());
        gpu::TextureDescriptor d;
        d.label = "Target";
        d.usage = gpu::TextureUsage::RenderAttachment;
        target = r.device.create_texture(d).create_view();
    }
    // Static because it runs in the initializer of the device, before the object has any member to
    // use.
    static gpu::AdapterReport report(uint32_t features) {
        auto rep = morvek_test::default_report();
        rep.features = features;
        return rep;
    }

    // One frame with every timing point of the pass order; its ticks come
    // from `slots` when given.
    std::vector<std::string> frame(std::optional<Slots> slots = std::nullopt) {
        // Ticks are queued in the order of the writes, not by slot number, so the tenth tick
        // queued is slot 2's. This fits a timer with twelve slots only; a test with five slots
        // passes none and takes the device's own ticks.
        if (slots)
            for (uint32_t i : kWriteOrder) r.script().timestamps.push_back((*slots)[i]);
        auto encoder = r.device.create_command_encoder("");
        // The order is the one a real frame uses: begin before the first mark, submitted after the
        // queue has the commands. Results of earlier frames are taken in at the start of a frame,
        // so a test needs one more frame to see what the last one measured.
        timer->begin(r.device, encoder);
        morvek_test::mark_every_stage(*timer, encoder, target);
        r.device.queue().submit(encoder.finish());
        timer->submitted();
        // Ticks not written stay for the next frame.
        r.script().timestamps.clear();
        return r.log().submissions.back();
    }
    // The states are atomic, so each is loaded to get a plain value that can be compared. A
    // readback at 0 is free for a frame to use, and one at 1 is in flight.
    std::array<uint8_t, 3> states() const {
        return {timer->readbacks[0].state->load(), timer->readbacks[1].state->load(),
                timer->readbacks[2].state->load()};
    }
};

TEST(Timer, AbsentWithoutBothTimestampFeatures) {
    using gpu::Feature;
    // Neither feature is enough alone: with one of them missing there is no timer at all, rather
    // than one that gives zeros.
    EXPECT_FALSE(Timed(0).timer);
    EXPECT_FALSE(Timed(Feature::TimestampQuery).timer);
    EXPECT_FALSE(Timed(Feature::TimestampQueryInsideEncoders).timer);
    Timed five(Feature::TimestampQuery | Feature::TimestampQueryInsideEncoders);
    ASSERT_TRUE(five.timer);
    EXPECT_EQ(five.timer->count, 5u);
    EXPECT_EQ(five.timer->queries.count(), 5u);
    // Each slot is a tick of 8 bytes, so five slots need 40 bytes in a readback and twelve need
    // 96.
    EXPECT_EQ(five.timer->readbacks[2].buffer.size(), 40u);
    Timed twelve;
    ASSERT_TRUE(twelve.timer);
    EXPECT_EQ(twelve.timer->count, 12u);
    EXPECT_EQ(twelve.timer->readbacks[0].buffer.size(), 96u);
    EXPECT_EQ(twelve.timer->resolve_buffer.size(), 256u);
    // The period is in milliseconds per tick. With ticks of a nanosecond, 1'000'000 of them make 1
    // ms.
    EXPECT_EQ(twelve.timer->period, 1e-6f);
    EXPECT_FALSE(twelve.timer->has_results());
    EXPECT_EQ(twelve.states(), (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST(Timer, TwelveSlotsGiveEveryStageInMilliseconds) {
    Timed t;
    // The start of 5000 is not zero, so a stage computed from a raw tick instead of a difference
    // would come out wrong.
    const auto commands = t.frame(steady(5000));
    EXPECT_EQ(t.states(), (std::array<uint8_t, 3>{timing::kInFlight, 0, 0}));
    // The slot number is the last word of the command, so the text after the last space is enough
    // to compare the order.
    std::vector<std::string> stamps;
    for (const auto& c : commands)
        if (c.starts_with("write timestamp")) stamps.push_back(c.substr(c.rfind(' ') + 1));
    EXPECT_THAT(stamps, ElementsAre("0", "1", "5", "6", "7", "8", "9", "10", "11", "2", "3", "4"));
    EXPECT_THAT(commands, testing::Contains("resolve query set \"Frame stage timestamps\" 0 12 to buffer "
                                            "\"Timestamp resolve\""));
    // The mapping completes at the next frame's poll.
    t.frame();
    ASSERT_TRUE(t.timer->has_results());
    EXPECT_EQ(t.timer->result_frame, 1u);
    const auto& s = t.timer->stages;
    EXPECT_FLOAT_EQ(s[0], 1.0f);
    // The second stage runs from slot 1 to slot 2 and so spans all eight scene stages: 2.8 ms up
    // to slot 11 and 0.8 ms from there.
    EXPECT_FLOAT_EQ(s[1], 2.8f + 0.8f);
    EXPECT_FLOAT_EQ(s[2], 3.0f);
    EXPECT_FLOAT_EQ(s[3], 4.0f);
    ASSERT_TRUE(t.timer->scene_stages);
    const auto& scene = *t.timer->scene_stages;
    for (uint32_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(scene[i], 0.1f * float(i + 1)) << timing::kSceneStageNames[i];
    EXPECT_FLOAT_EQ(scene[7], 0.8f);
    // The scene stages subdivide "world_effects".
    EXPECT_NEAR(std::accumulate(scene.begin(), scene.end(), 0.0f), s[1], 1e-5f);
    // 1 + 3.6 + 3 + 4 ms is 11.6 ms, or 11'600'000 ticks. The raw sample is kept beside the stages
    // computed from it.
    EXPECT_EQ(t.timer->sample[4] - t.timer->sample[0], 11'600'000u);
}

TEST(Timer, FiveSlotsReportFourStagesAndNeverSceneStages) {
    using gpu::Feature;
    Timed t(Feature::TimestampQuery | Feature::TimestampQueryInsideEncoders);
    const auto commands = t.frame();
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const std::string& c) { return c.starts_with("write timestamp"); }),
              5);
    t.frame();
    t.frame();
    ASSERT_TRUE(t.timer->has_results());
    for (const float stage : t.timer->stages) EXPECT_GT(stage, 0.0f);
    // The scene stages are an optional, not zeros, so a reader can tell "not measured" from "took
    // no time".
    EXPECT_FALSE(t.timer->scene_stages);
}

TEST(Timer, WithEveryReadbackInFlightAFrameIsNotTimed) {
    Timed t;
    t.r.script().hold_fences = true;
    // The factor is unsigned long long because the third start, 3'000'000'000, does not fit a
    // 32-bit int.
    for (int i = 0; i < 3; ++i) t.frame(steady(1'000'000'000ull * (i + 1)));
    EXPECT_EQ(t.states(), (std::array<uint8_t, 3>{1, 1, 1}));
    const auto untimed = t.frame();
    EXPECT_FALSE(t.timer->recording);
    // The counter counts timed frames only. The fourth frame finds no free readback and leaves it
    // at 3, so the next timed frame is number 4.
    EXPECT_EQ(t.timer->frame_counter, 3u);
    for (const auto& c : untimed) {
        EXPECT_THAT(c, Not(HasSubstr("timestamp")));
        EXPECT_THAT(c, Not(HasSubstr("query")));
        EXPECT_THAT(c, Not(HasSubstr("copy")));
    }
    EXPECT_FALSE(t.timer->has_results());
    // Once the fences signal, the newest of the three is the result and
    // the ring is free again.
    t.r.script().signal();
    t.frame();
    EXPECT_EQ(t.timer->result_frame, 3u);
    EXPECT_EQ(t.timer->frame_counter, 4u);
    EXPECT_EQ(t.states(), (std::array<uint8_t, 3>{1, 0, 0}));
}

TEST(Timer, ImplausibleOrOlderSamplesLeaveTheResults) {
    struct Case {
        const char* name;
        std::function<void(Slots&)> spoil;
    };
    // Ticks are unsigned, so a slot below the one before it would give a huge stage instead of a
    // negative one. The last two cases keep slots 0 to 4 in order, so only a check of the scene
    // slots can catch them.
    const Case cases[] = {
        {"slot 2 below slot 1", [](Slots& s) { s[2] = s[1] - 1; }},
        {"slot 4 below slot 3", [](Slots& s) { s[4] = s[3] - 1; }},
        {"a scene stage going back", [](Slots& s) { s[8] = s[7] - 1; }},
        {"slot 2 below slot 11", [](Slots& s) { s[2] = s[11] - 1; }},
    };
    for (const auto& c : cases) {
        Timed t;
        t.frame(steady(0));
        // The start is well past the first sample's end at 11'600'000, so the sample can be
        // refused only for what was spoiled, not for its age.
        Slots bad = steady(100'000'000);
        c.spoil(bad);
        t.frame(bad);
        EXPECT_EQ(t.timer->result_frame, 1u) << c.name;
        // This frame's start reads the bad sample. The results stay, but the readback is freed all
        // the same, and this frame takes it again, hence the states 1, 0, 0 below.
        t.frame();
        EXPECT_EQ(t.timer->result_frame, 1u) << c.name;
        EXPECT_FLOAT_EQ(t.timer->stages[0], 1.0f) << c.name;
        EXPECT_EQ(t.states(), (std::array<uint8_t, 3>{1, 0, 0})) << c.name;
    }
}

TEST(Timer, ASampleOlderThanTheResultsIsDiscarded) {
    Timed t;
    t.r.script().hold_fences = true;
    Slots two = steady(0);
    two[1] = two[0] + 7'000'000;  // a shadow stage of 7 ms marks frame 2
    // Slot 1 moved from 1 to 7 ms, so every later slot moves by the same 6 ms. The sample stays
    // plausible and only its first stage differs, which leaves its age as the one reason to
    // discard it.
    for (uint32_t s : {5u, 6u, 7u, 8u, 9u, 10u, 11u, 2u, 3u, 4u}) two[s] += 6'000'000;
    t.frame(steady(0));  // frame 1 into readback 0
    t.frame(two);        // frame 2 into readback 1
    // Only frame 1's fence signals: frame 3 reuses readback 0.
    t.r.script().signal(1);
    t.frame(steady(0));
    EXPECT_EQ(t.timer->result_frame, 1u);
    EXPECT_EQ(t.timer->readbacks[0].frame, 3u);
    EXPECT_EQ(t.timer->readbacks[1].frame, 2u);
    // Both complete: readback 0 (frame 3) is read first, then readback 1
    // holds frame 2, older than the results.
    t.r.script().signal();
    t.frame();
    EXPECT_EQ(t.timer->result_frame, 3u);
    EXPECT_FLOAT_EQ(t.timer->stages[0], 1.0f);
    // The discarded sample's readback is free again too. Readback 0 is in flight only because the
    // frame just drawn took it.
    EXPECT_EQ(t.states(), (std::array<uint8_t, 3>{1, 0, 0}));
}

TEST(Timer, AFailedReadFreesItsReadbackWithoutResults) {
    Timed t;
    t.r.script().hold_fences = true;
    t.frame(steady(0));
    t.r.script().fail_last();
    t.r.script().signal();
    // Polling by hand shows the failed state before the next frame starts, since that start frees
    // the readback.
    t.r.device.poll(gpu::PollMode::Poll);
    EXPECT_EQ(t.states(), (std::array<uint8_t, 3>{timing::kFailed, 0, 0}));
    EXPECT_EQ(t.timer->readbacks[0].buffer.map_state(), gpu::MapState::Unmapped);
    t.frame(steady(0));
    EXPECT_FALSE(t.timer->has_results());
    // Frame 2 got the same readback, so a failed read does not take it out of the ring for good.
    EXPECT_EQ(t.timer->readbacks[0].frame, 2u);
    // The next read succeeds.
    t.r.script().signal();
    t.frame();
    EXPECT_EQ(t.timer->result_frame, 2u);
}

// The renderer's timing points on the recording device.
struct TimedFrame : morvek_test::RecordedRenderer {
    // Draws an empty scene: the timing points do not depend on anything being drawn. Returns the
    // commands of the latest submission.
    std::vector<std::string> draw() {
        EXPECT_TRUE(renderer.draw_lit(target, glm::mat4(1.0f), {}, nullptr, {}, {}).ok());
        return r.log().submissions.back();
    }
};

TEST(TimerPassOrder, StagesAreMarkedAroundThePassesOnlyWhileTiming) {
    TimedFrame f;
    ASSERT_TRUE(f.renderer.timer);
    // The renderer has a timer here, but timing starts switched off, and a frame then writes no
    // timestamps.
    EXPECT_THAT(f.draw(), Not(testing::Contains(HasSubstr("timestamp"))));
    f.renderer.timing = true;
    const auto commands = f.draw();
    std::vector<std::string> marks;
    for (const auto& c : commands)
        if (c.starts_with("write timestamp") || c.starts_with("begin render pass") || c == "end render pass" ||
            c.starts_with("resolve") || c.starts_with("copy buffer"))
            marks.push_back(c);
    // Slot 5 is written before the scene pass begins and slots 6 to 11 inside it. Slot 2 comes
    // after the pass has ended, so the end of the pass counts toward the last scene stage.
    EXPECT_THAT(marks,
                ElementsAre("write timestamp \"Frame stage timestamps\" 0", "write timestamp \"Frame stage timestamps\" 1",
                            "write timestamp \"Frame stage timestamps\" 5", "begin render pass \"Scene\"",
                            "write timestamp \"Frame stage timestamps\" 6", "write timestamp \"Frame stage timestamps\" 7",
                            "write timestamp \"Frame stage timestamps\" 8", "write timestamp \"Frame stage timestamps\" 9",
                            "write timestamp \"Frame stage timestamps\" 10",
                            "write timestamp \"Frame stage timestamps\" 11", "end render pass",
                            "write timestamp \"Frame stage timestamps\" 2", "write timestamp \"Frame stage timestamps\" 3",
                            "write timestamp \"Frame stage timestamps\" 4",
                            "resolve query set \"Frame stage timestamps\" 0 12 to buffer \"Timestamp resolve\"",
                            HasSubstr("\"Asynchronous timestamp readback\"")));
    f.draw();
    ASSERT_TRUE(f.renderer.timer->has_results());
    const auto stages = f.renderer.timer->stages;
    const auto result = f.renderer.timer->result_frame;
    // With timing off nothing is recorded and the results stay.
    f.renderer.timing = false;
    // The second timed frame may still have a result to deliver. The frame number compared below
    // shows that untimed frames do not take it in.
    for (int i = 0; i < 3; ++i) EXPECT_THAT(f.draw(), Not(testing::Contains(HasSubstr("timestamp"))));
    EXPECT_EQ(f.renderer.timer->stages, stages);
    EXPECT_EQ(f.renderer.timer->result_frame, result);
    EXPECT_FALSE(f.renderer.timer->recording);
}

// On Mesa: real timestamps through the renderer's pass order.
class TimerOnGl : public morvek_test::GlTest {};

TEST_F(TimerOnGl, StagesArrivePlausibleWithoutBlocking) {
    auto made = Renderer::create(adapter(), {64, 64}, gpu::TextureFormat::Rgba8Unorm, {});
    ASSERT_TRUE(made.ok()) << made.error();
    Renderer renderer = std::move(*made);
    morvek_test::fail_on_gpu_errors(renderer.device);
    ASSERT_TRUE(renderer.timer);
    EXPECT_EQ(renderer.timer->count, 12u);
    gpu::TextureDescriptor d;
    d.label = "Target";
    d.size = {64, 64, 1};
    d.usage = gpu::TextureUsage::RenderAttachment;
    const auto target = renderer.device.create_texture(d).create_view();
    renderer.timing = true;
    uint64_t timed = 0;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(renderer.draw_lit(target, glm::mat4(1.0f), {}, nullptr, {}, {}).ok());
        // A frame is either timed or skipped; it never waits.
        timed = renderer.timer->frame_counter;
    }
    // The first three frames find a free readback whatever the driver does. Later ones are timed
    // only if a read has finished, so no higher count can be relied on.
    EXPECT_GE(timed, 3u);
    ASSERT_TRUE(renderer.timer->has_results());
    const auto& timer = *renderer.timer;
    float sum = 0.0f;
    for (const float stage : timer.stages) {
        EXPECT_GE(stage, 0.0f);
        sum += stage;
    }
    ASSERT_TRUE(timer.scene_stages);
    for (const float stage : *timer.scene_stages) EXPECT_GE(stage, 0.0f);
    // The ticks are subtracted as integers before the conversion, since a float could not hold
    // large raw ticks exactly. The tolerance allows for the rounding of four stages, and its floor
    // of 1e-3 ms keeps it above zero for a very short frame.
    const float whole = float(timer.sample[4] - timer.sample[0]) * timer.period;
    EXPECT_NEAR(sum, whole, 4 * std::numeric_limits<float>::epsilon() * std::max(whole, 1e-3f));
    EXPECT_GT(timer.sample[4], 0u);
}

}  // namespace
