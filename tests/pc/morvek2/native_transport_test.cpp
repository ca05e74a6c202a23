#include "pc/morvek2/native/transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/controls/controls.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/settings/settings.h"
#include "pc/settings/vibration.h"
#include "tests/support/audio_capture.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/test_paths.h"
#include "tests/support/virtual_pad.h"

namespace morvek_pc::morvek2::native::transport {
namespace {

using namespace std::chrono_literals;
using morvek_core::effects::RumbleAction;
using morvek_core::morvek2::feedback::Feedback;
namespace command = morvek_test::command;
constexpr size_t kSeekMusic = 9;
constexpr uint64_t kUnit = 1'000'000'000;

// A playback that follows a script: what changes after the update of a
// given index, and counters of everything the transport asked of it. Each
// step moves the fake clock on by `cost`.
struct Scripted {
    struct After {
        std::optional<Content> kind;  // a new content: the generation moves on
        std::optional<bool> cinematic;
        Stops stops;
        std::optional<std::string> fail;
    };
    Content kind_ = Content::Gameplay;
    bool cinematic_ = false;
    uint64_t generation_ = 0;
    std::optional<Hold> hold_;
    std::optional<int64_t> position_;
    std::map<size_t, After> script;
    Feedback feedback_{};
    Instant* now = nullptr;
    std::chrono::nanoseconds cost{0};

    std::vector<uint16_t> pads;  // of each update
    std::vector<uint16_t> recent_pads;
    size_t played = 0, started = 0, ticks = 0, records = 0;
    std::vector<std::pair<bool, bool>> synchronized;  // (fast, changed)
    std::optional<std::string> record_message;

    Content kind() const { return kind_; }
    uint64_t generation() const { return generation_; }
    bool cinematic() const { return cinematic_; }
    std::optional<Hold> hold() const { return hold_; }
    Result<Stops> step(uint16_t pad) {
        const size_t index = pads.size();
        pads.push_back(pad);
        if (now != nullptr) *now += cost;
        const auto after = script.find(index);
        if (after == script.end()) return Stops{};
        if (after->second.fail) return morvek_assets::fail(*after->second.fail);
        if (after->second.kind) {
            kind_ = *after->second.kind;
            ++generation_;
        }
        if (after->second.cinematic) cinematic_ = *after->second.cinematic;
        return after->second.stops;
    }
    void play_audio(audio::output::Output&) { ++played; }
    Feedback* feedback() { return kind_ == Content::Gameplay ? &feedback_ : nullptr; }
    rewind::Observation observation() const { return {}; }
    void record_recent(diagnostics::Recent& recent, uint16_t pad) {
        recent_pads.push_back(pad);
        recent.push(generation_, pads.size(), [&] {
            diagnostics::Input input;
            input.tick_before = int64_t(pads.size());
            input.buttons = pad;
            return input;
        }());
    }
    void start_audio(audio::output::Output&) { ++started; }
    std::optional<int64_t> stream_position() const { return position_; }
    void synchronize(audio::output::Output*, bool fast, bool changed) { synchronized.emplace_back(fast, changed); }
    Status tick_drawing(presentation::ContentDrawing&) {
        ++ticks;
        return {};
    }
    std::optional<std::string> record_rewind(rewind::Rewind&, presentation::ContentDrawing&, settings::Settings&,
                                             preferences::Menu&) {
        ++records;
        return record_message;
    }
};
static_assert(Steppable<Scripted>);

uint64_t options(uint16_t percentage, uint16_t multiplier, bool fast_forward = false, bool paused = false,
                 uint16_t pad = 0) {
    return Options{pad, multiplier, percentage, fast_forward, paused}.pack();
}

// The transport, a scripted playback, a clock that moves only when the
// playback steps, a manual audio device whose log shows the commands, and
// the host's drawing, rewinder, settings and menu.
struct Rig {
    Transport transport;
    Scripted playback;
    Instant now{};
    morvek_test::ManualDevice* device = nullptr;
    std::optional<audio::output::Output> output;
    presentation::ContentDrawing drawing;
    rewind::Rewind rewinder;
    settings::Settings settings;
    preferences::Menu menu;
    Host host;

    explicit Rig(Content kind = Content::Gameplay, std::chrono::nanoseconds cost = 0ns) {
        auto manual = std::make_unique<morvek_test::ManualDevice>(
            audio::output::DeviceConfig{48000, 2, audio::output::SampleFormat::F32, "F32", std::nullopt});
        device = manual.get();
        output.emplace(audio::output::Output::make(std::move(manual), &device->log).value());
        playback.kind_ = kind;
        playback.now = &now;
        playback.cost = cost;
        host.drawing = &drawing;
        host.rewind = &rewinder;
        host.settings = &settings;
        host.menu = &menu;
        host.clock = [this] { return now; };
    }
    Result<Ran> frame(std::chrono::nanoseconds elapsed, uint64_t word) {
        return transport.advance(playback, elapsed, word, &*output, host);
    }
    // The kinds of the commands sent so far, applied by rendering a buffer.
    std::vector<size_t> commands() {
        device->render_f32(64);
        std::vector<size_t> out;
        for (const auto& e : device->log.entries()) out.push_back(e.kind);
        return out;
    }
    std::vector<double> seeks() {
        device->render_f32(64);
        std::vector<double> out;
        for (const auto& e : device->log.entries())
            if (e.kind == kSeekMusic) out.push_back(e.value);
        return out;
    }
};

size_t count(const std::vector<size_t>& kinds, size_t kind) { return size_t(std::count(kinds.begin(), kinds.end(), kind)); }

TEST(NativeTransportOptions, PackAndUnpackKeepEveryField) {
    const Options o{0xBEEF, 16, 250, true, true};
    const uint64_t word = o.pack();
    EXPECT_EQ(word, 0x0101'00FA'0010'BEEFull);
    EXPECT_EQ(Options::unpack(word), o);
    // Bits between the fields are not read.
    EXPECT_EQ(Options::unpack(word | 0xFE00'0000'0000'0000ull | 0x00FE'0000'0000'0000ull), o);
}

TEST(NativeTransportPace, FactorAndFastPlayByContent) {
    struct Case {
        Content kind;
        bool cinematic;
        uint64_t options;
        double factor;
        bool fast;
    };
    const Case cases[] = {
        {Content::TitleMovie, false, options(100, 2), 2.0, true},
        {Content::TitleMovie, false, options(100, 1), 1.0, false},
        {Content::TitleMovie, false, options(100, 1, true), 0.0, true},  // fast-forward forces 0
        {Content::Story, false, options(50, 1), 0.5, false},
        {Content::Story, false, options(0, 1), 0.0, true},
        {Content::Prologue, false, options(100, 0), 0.0, true},
        {Content::Gameplay, false, options(50, 8), 0.5, false},     // the multiplier is not gameplay's
        {Content::Gameplay, false, options(0, 1), 0.0, true},
        {Content::Gameplay, true, options(100, 4), 4.0, true},      // a main-game cinematic is paced as one
        {Content::Title, false, options(0, 0, true), 1.0, false},   // front-end screens run at real time
        {Content::Results, false, options(300, 16), 1.0, false},
        {Content::TitleMovie, false, options(100, 2, false, true), 2.0, false},  // paused: no fast play
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << std::hex << c.options);
        const Pace p = pace(c.options, c.kind, c.cinematic);
        EXPECT_EQ(p.factor, c.factor);
        EXPECT_EQ(p.fast, c.fast);
    }
}

TEST(NativeTransportPacing, UpdatesAndCarriedTimeByFrame) {
    struct Case {
        const char* name;
        Content kind;
        uint64_t options;
        std::chrono::nanoseconds elapsed;
        size_t frames;
        size_t updates;
        unsigned __int128 carried;
    };
    const std::chrono::nanoseconds sixtieth{16'666'667};
    const Case cases[] = {
        // 60 frames of 1/60 s: one update every second frame, what is left
        // of the second carried (none lost on the way).
        {"60 fps", Content::Gameplay, options(100, 1), sixtieth, 60, 30,
         60 * ::morvek_pc::host::fixed_step::scaled_units(sixtieth.count() / 1e9, 100, 1) - 30 * kUnit},
        {"0.3 s", Content::Gameplay, options(100, 1), 300ms, 1, 7, kUnit / 2},
        {"1.0 s", Content::Gameplay, options(100, 1), 1s, 1, 7, kUnit / 2},
        {"0.25 s", Content::Gameplay, options(100, 1), 250ms, 1, 7, kUnit / 2},
        {"0.25 s + 1 ns", Content::Gameplay, options(100, 1), 250'000'001ns, 1, 7, kUnit / 2},
        {"movie ×2", Content::TitleMovie, options(100, 2), 100ms, 10, 60, 0},
        {"movie ×1", Content::TitleMovie, options(100, 1), 100ms, 10, 30, 0},
        {"title", Content::Title, options(25, 16), 100ms, 10, 30, 0},
        {"gameplay 50 %", Content::Gameplay, options(50, 1), 100ms, 10, 15, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.kind);
        for (size_t f = 0; f < c.frames; ++f) ASSERT_EQ(rig.frame(c.elapsed, c.options).value(), Ran{});
        EXPECT_EQ(rig.playback.pads.size(), c.updates);
        EXPECT_EQ(rig.transport.updates, c.updates);
        EXPECT_TRUE(rig.transport.accumulator == c.carried) << uint64_t(rig.transport.accumulator);
    }
}

// The updates of one frame are an update apart in the output (at 50 %
// twice as far), so that each one's sounds start at its time; a frame of
// one update, and updates run back to back, wait for nothing.
TEST(NativeTransportPacing, AFramesUpdatesAreAnUpdateApartInTheOutput) {
    struct Case {
        const char* name;
        uint64_t options;
        std::chrono::nanoseconds elapsed;
        size_t updates;
        std::vector<uint64_t> delays;
    };
    const Case cases[] = {
        {"three at 100 %", options(100, 1), 100ms, 3, {1600, 1600}},
        {"two at 50 %", options(50, 1), 134ms, 2, {3200}},
        {"one", options(100, 1), 34ms, 1, {}},
        {"speed 0 (back to back)", options(0, 1), 100ms, ::morvek_pc::host::fixed_step::kMaxUpdates, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(Content::Gameplay);
        ASSERT_TRUE(rig.frame(c.elapsed, c.options).ok());
        EXPECT_EQ(rig.playback.pads.size(), c.updates);
        rig.device->render_f32(8000);
        std::vector<uint64_t> delays;
        for (const auto& e : rig.device->log.entries())
            if (e.kind == command::kDelay) delays.push_back(uint64_t(e.value));
        EXPECT_EQ(delays, c.delays);
    }
}

TEST(NativeTransportPacing, ExactlyAQuarterSecondIsNotClamped) {
    // 0.25 s at 200 % fills 15 updates; a clamp to 0.25 s of a longer frame
    // gives the same, while 0.25 s + 1 ns would be clamped.
    Rig rig(Content::Gameplay);
    ASSERT_TRUE(rig.frame(250ms, options(200, 1)).ok());
    EXPECT_EQ(rig.playback.pads.size(), 15u);
    EXPECT_TRUE(rig.transport.accumulator == 0);
    Rig longer(Content::Gameplay);
    ASSERT_TRUE(longer.frame(250'000'001ns, options(200, 1)).ok());
    EXPECT_EQ(longer.playback.pads.size(), 15u);
    EXPECT_TRUE(longer.transport.accumulator == 0);
}

TEST(NativeTransportPacing, UpdatesTheDeadlineCutsOffRunInTheNextFrames) {
    // Each update costs 1 ms: a quarter-second frame at 200 % owes 15 but
    // the 8 ms deadline stops it after 8; the other 7 are carried, and two
    // frames of 50 ms (3 updates each) catch up with them: 21 in all.
    Rig rig(Content::Gameplay, 1ms);
    ASSERT_TRUE(rig.frame(250ms, options(200, 1)).ok());
    EXPECT_EQ(rig.playback.pads.size(), 8u);
    EXPECT_TRUE(rig.transport.accumulator == 7 * kUnit);
    ASSERT_TRUE(rig.frame(50ms, options(200, 1)).ok());
    EXPECT_EQ(rig.playback.pads.size(), 16u);
    EXPECT_TRUE(rig.transport.accumulator == 2 * kUnit);
    ASSERT_TRUE(rig.frame(50ms, options(200, 1)).ok());
    EXPECT_EQ(rig.playback.pads.size(), 21u);
    EXPECT_TRUE(rig.transport.accumulator == 0);
    EXPECT_EQ(rig.transport.updates, 21u);
}

TEST(NativeTransportPacing, AMovieAtTwiceTheSpeedSilencesItsStream) {
    Rig fast(Content::TitleMovie);
    ASSERT_TRUE(fast.frame(100ms, options(100, 2)).ok());
    EXPECT_EQ(fast.commands(), (std::vector<size_t>{command::kClearEffects, command::kSetMusic}));
    EXPECT_EQ(fast.playback.played, 0u);  // the updates' sounds are not played either
    EXPECT_TRUE(fast.transport.fast);

    Rig real(Content::TitleMovie);
    real.playback.position_ = 0;
    ASSERT_TRUE(real.frame(100ms, options(100, 1)).ok());
    EXPECT_EQ(real.playback.started, 1u);
    EXPECT_EQ(real.seeks(), (std::vector<double>{0.0}));
    EXPECT_EQ(real.playback.played, 3u);
    EXPECT_FALSE(real.transport.fast);
}

TEST(NativeTransportPacing, UnpacedCutscenesRunUntilTheDeadline) {
    // Each update costs 100 µs of the 8 ms budget: 80 run, none counted,
    // the accumulator stays empty and the blend factor is 1.0.
    for (const uint64_t word : {options(100, 0), options(100, 1, true)}) {
        Rig rig(Content::Story, 100us);
        rig.transport.accumulator = 5 * kUnit;
        ASSERT_TRUE(rig.frame(16ms, word).ok());
        EXPECT_EQ(rig.playback.pads.size(), 80u);
        EXPECT_EQ(rig.transport.updates, 0u);
        EXPECT_TRUE(rig.transport.accumulator == 0);
        EXPECT_EQ(rig.transport.interpolation(rig.playback, word), 1.0f);
    }
    // A free clock stops at the pass limit.
    Rig rig(Content::Story);
    ASSERT_TRUE(rig.frame(16ms, options(100, 0)).ok());
    EXPECT_EQ(rig.playback.pads.size(), size_t(::morvek_pc::host::fixed_step::kMaxUpdates));
}

TEST(NativeTransportPacing, PausedRunsNothingAndEmptiesTheAccumulator) {
    Rig rig(Content::Gameplay);
    rig.transport.accumulator = kUnit / 2;
    rig.transport.latched = 0x20;
    rig.playback.feedback_ = Feedback{1, 189, 5, RumbleAction::Detection};
    const uint64_t word = options(100, 1, false, true);
    EXPECT_EQ(rig.frame(1s, word).value(), Ran{});
    EXPECT_TRUE(rig.playback.pads.empty());
    EXPECT_TRUE(rig.transport.accumulator == 0);
    EXPECT_EQ(rig.transport.latched, 0);
    EXPECT_EQ(rig.playback.feedback_, Feedback{});
    EXPECT_EQ(rig.transport.interpolation(rig.playback, word), 1.0f);
}

TEST(NativeTransportPacing, AWaitingDeathHoldHalts) {
    struct Case {
        Hold hold;
        bool halts;
    };
    const Case cases[] = {
        {{true, false, false}, true},
        {{true, true, false}, false},   // the live death scene runs on
        {{true, false, true}, false},   // an entry was chosen
        {{false, false, false}, false},
    };
    for (const auto& c : cases) {
        Rig rig(Content::Gameplay);
        rig.playback.hold_ = c.hold;
        rig.playback.feedback_ = Feedback{1, 189, 5, RumbleAction::Detection};
        ASSERT_TRUE(rig.frame(100ms, options(100, 1)).ok());
        EXPECT_EQ(rig.playback.pads.empty(), c.halts);
        EXPECT_EQ(rig.playback.feedback_ == Feedback{}, c.halts);
        // Without the live death scene the display shows the last update.
        rig.transport.accumulator = kUnit / 4;
        EXPECT_EQ(rig.transport.interpolation(rig.playback, options(100, 1)), c.hold.live_death_scene ? 0.25f : 1.0f);
    }
}

TEST(NativeTransportInterpolation, TheAccumulatorAsAShareOfAnUpdate) {
    Rig rig(Content::Gameplay);
    const uint64_t word = options(100, 1);
    rig.transport.accumulator = kUnit / 4;
    EXPECT_EQ(rig.transport.interpolation(rig.playback, word), 0.25f);
    rig.transport.accumulator = 3 * kUnit;
    EXPECT_EQ(rig.transport.interpolation(rig.playback, word), 1.0f);
    rig.transport.accumulator = (unsigned __int128)1 << 64;  // only the high word set
    EXPECT_EQ(rig.transport.interpolation(rig.playback, word), 1.0f);
    rig.transport.accumulator = 0;
    EXPECT_EQ(rig.transport.interpolation(rig.playback, word), 0.0f);
}

TEST(NativeTransportLatching, APressBetweenUpdatesReachesTheNextOnTheTitleOnly) {
    for (const Content kind : {Content::Title, Content::Gameplay}) {
        SCOPED_TRACE(int(kind));
        Rig rig(kind);
        // Frames of 10 ms: the first runs no update, the press is in it.
        ASSERT_TRUE(rig.frame(10ms, options(100, 1, false, false, 0x4000)).ok());
        ASSERT_TRUE(rig.playback.pads.empty());
        ASSERT_TRUE(rig.frame(10ms, options(100, 1)).ok());
        ASSERT_TRUE(rig.frame(15ms, options(100, 1)).ok());
        ASSERT_EQ(rig.playback.pads.size(), 1u);
        EXPECT_EQ(rig.playback.pads[0], kind == Content::Title ? 0x4000 : 0);
        EXPECT_EQ(rig.playback.recent_pads, rig.playback.pads);
        EXPECT_EQ(rig.transport.latched, 0);
    }
}

// With the host's pad reader each update reads the pad as it runs, in place
// of the options word's pad: a frame without an update reads nothing (a
// press waits in the controls for the next update), and a halted frame
// reads once, to drop what was pressed while play waited, and runs nothing.
TEST(NativeTransportLatching, AHostsPadReaderIsReadOnceAnUpdate) {
    Rig rig;
    const std::vector<uint16_t> read = {0x0020, 0x0000, 0x4000};
    size_t reads = 0;
    rig.host.pad = [&] { return read[std::min(reads++, read.size() - 1)]; };
    ASSERT_TRUE(rig.frame(10ms, options(100, 1, false, false, 0x8000)).ok());
    EXPECT_EQ(reads, 0u);
    ASSERT_TRUE(rig.frame(90ms, options(100, 1, false, false, 0x8000)).ok());
    EXPECT_EQ(rig.playback.pads, read);
    EXPECT_EQ(reads, 3u);
    ASSERT_TRUE(rig.frame(33ms, options(100, 1, false, true)).ok());
    EXPECT_EQ(reads, 4u);
    EXPECT_EQ(rig.playback.pads.size(), 3u);
}

TEST(NativeTransportContent, AChangeEndsTheFrameAndDropsItsLeftovers) {
    // Six updates are due; the second ends gameplay and the results begin.
    Rig rig(Content::Gameplay);
    rig.playback.script[1].kind = Content::Results;
    ASSERT_EQ(rig.commands().size(), 0u);
    const Ran ran = rig.frame(200ms, options(100, 1)).value();
    EXPECT_EQ(ran, (Ran{true, false, false}));
    EXPECT_EQ(rig.playback.pads.size(), 2u);
    EXPECT_TRUE(rig.transport.accumulator == 0);
    EXPECT_EQ(rig.transport.updates, 2u);
    // The changing update ticks no drawing, records no frame, plays nothing.
    EXPECT_EQ(rig.playback.ticks, 1u);
    EXPECT_EQ(rig.playback.records, 1u);
    EXPECT_EQ(rig.playback.played, 1u);
    // Audio: started for gameplay, then once for the results; no seek for
    // either.
    EXPECT_EQ(rig.playback.started, 2u);
    EXPECT_EQ(rig.transport.audio_sync, 1u);
    EXPECT_TRUE(rig.seeks().empty());
    // The recent inputs start over with the new generation.
    EXPECT_EQ(rig.transport.recent.scene, 1u);
    EXPECT_TRUE(rig.transport.recent.inputs.empty());
}

TEST(NativeTransportContent, ACinematicBoundaryInGameplayDoesTheSame) {
    Rig rig(Content::Gameplay);
    rig.playback.script[0].cinematic = true;
    const Ran ran = rig.frame(200ms, options(100, 4)).value();
    EXPECT_EQ(ran, (Ran{true, false, false}));
    EXPECT_EQ(rig.playback.pads.size(), 1u);
    EXPECT_TRUE(rig.transport.accumulator == 0);
    // Same generation: the drawing, the frame and the sounds go on.
    EXPECT_EQ(rig.playback.ticks, 1u);
    EXPECT_EQ(rig.playback.records, 1u);
    EXPECT_EQ(rig.playback.played, 1u);
    // The cinematic runs at ×4: fast play silences the stream.
    EXPECT_TRUE(rig.transport.fast);
    const auto kinds = rig.commands();
    EXPECT_EQ(count(kinds, command::kSetMusic), 1u);
    EXPECT_EQ(count(kinds, command::kClearEffects), 1u);
}

TEST(NativeTransportContent, AStopFlagEndsTheFrameAndKeepsTheTime) {
    Rig rig(Content::Gameplay);
    rig.playback.script[0].stops = Stops{false, true};
    const Ran ran = rig.frame(200ms, options(100, 1)).value();
    EXPECT_EQ(ran, (Ran{false, false, true}));
    EXPECT_EQ(rig.playback.pads.size(), 1u);
    EXPECT_TRUE(rig.transport.accumulator == 5 * kUnit);
}

TEST(NativeTransportAudio, NothingIsResentWhileGenerationAndFastStay) {
    Rig rig(Content::Story);
    rig.playback.position_ = -5;
    for (int f = 0; f < 5; ++f) ASSERT_TRUE(rig.frame(34ms, options(100, 1)).ok());
    EXPECT_EQ(rig.playback.started, 1u);
    EXPECT_EQ(rig.seeks(), (std::vector<double>{0.0}));
    // Fast-forward silences once, releasing it starts the stream again.
    ASSERT_TRUE(rig.frame(34ms, options(100, 1, true)).ok());
    ASSERT_TRUE(rig.frame(34ms, options(100, 1, true)).ok());
    ASSERT_TRUE(rig.frame(34ms, options(100, 1)).ok());
    EXPECT_EQ(rig.playback.started, 2u);
    const auto kinds = rig.commands();
    EXPECT_EQ(count(kinds, command::kClearEffects), 1u);
    EXPECT_EQ(count(kinds, command::kSetMusic), 1u);
}

TEST(NativeTransportAudio, SeekPositionsByContent) {
    struct Case {
        Content kind;
        int64_t position;
        std::optional<double> seconds;
    };
    const Case cases[] = {{Content::TitleMovie, 90, 3.0},       {Content::Movie, 45, 1.5},         {Content::Prologue, 30, 2.0},
                          {Content::Introduction, 15, 1.0}, {Content::Story, -5, 0.0},        {Content::Story, 60, 2.0},
                          {Content::Gameplay, 90, std::nullopt}, {Content::Title, 90, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        EXPECT_EQ(stream_seconds(c.kind, c.position), c.seconds);
        Rig rig(c.kind);
        rig.playback.position_ = c.position;
        rig.transport.restored(rig.playback, &*rig.output);
        EXPECT_EQ(rig.seeks(), c.seconds ? std::vector<double>{*c.seconds} : std::vector<double>{});
    }
}

// A restore into a 3-D cutscene seeks its dialogue to the cutscene's own
// frame, a negative one to the start.
TEST(NativeTransportAudio, ACutsceneSeeksItsDialogueToItsFrame) {
    for (const auto& [frame, seconds] : {std::pair<int16_t, double>{300, 10.0}, {-4, 0.0}}) {
        SCOPED_TRACE(frame);
        auto loaded = morvek_test::story_playback();
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        campaign::Playback playback = std::move(loaded).value();
        std::get<campaign::content::Story>(playback.content.value).host.playback.frame = frame;
        Rig rig;
        Campaign steppable{playback, rig.settings.graphics};
        EXPECT_EQ(steppable.stream_position(), std::optional<int64_t>(frame));
        rig.transport.restored(steppable, &*rig.output);
        EXPECT_EQ(rig.seeks(), std::vector<double>{seconds});
    }
}

TEST(NativeTransportAudio, PreviewSilencesOncePerGeneration) {
    Rig rig(Content::Gameplay);
    rig.transport.accumulator = 3 * kUnit;
    rig.transport.latched = 4;
    rig.transport.preview(rig.playback, &*rig.output);
    rig.transport.preview(rig.playback, &*rig.output);
    EXPECT_TRUE(rig.transport.accumulator == 0);
    EXPECT_EQ(rig.transport.latched, 0);
    EXPECT_EQ(rig.commands(), (std::vector<size_t>{command::kClearEffects, command::kSetMusic}));
    EXPECT_EQ(rig.playback.synchronized, (std::vector<std::pair<bool, bool>>{{true, true}, {true, false}}));
    ++rig.playback.generation_;
    rig.transport.preview(rig.playback, &*rig.output);
    EXPECT_EQ(rig.commands().size(), 4u);
}

TEST(NativeTransportAudio, RestoredResetsEveryFieldAndSeeks) {
    Rig rig(Content::TitleMovie);
    rig.playback.position_ = 90;
    rig.playback.generation_ = 7;
    Transport& t = rig.transport;
    t.recent.push(3, 1, diagnostics::Input{});
    t.audio_sync = 2;
    t.fast = true;
    t.accumulator = 9 * kUnit;
    t.updates = 40;
    t.latched = 0x10;
    t.restored(rig.playback, &*rig.output);
    EXPECT_TRUE(t.recent == diagnostics::Recent{});
    EXPECT_EQ(t.audio_sync, 7u);
    EXPECT_FALSE(t.fast);
    EXPECT_TRUE(t.accumulator == 0);
    EXPECT_EQ(t.updates, 0u);
    EXPECT_EQ(t.latched, 0);
    EXPECT_EQ(rig.playback.started, 1u);
    EXPECT_EQ(rig.seeks(), (std::vector<double>{3.0}));
}

TEST(NativeTransportAudio, TheDirectorIsToldOnlyInGameplay) {
    Rig rig(Content::Gameplay);
    ASSERT_TRUE(rig.frame(34ms, options(100, 1)).ok());
    ASSERT_TRUE(rig.frame(34ms, options(100, 1)).ok());
    rig.transport.restored(rig.playback, nullptr);
    EXPECT_EQ(rig.playback.synchronized,
              (std::vector<std::pair<bool, bool>>{{false, true}, {false, false}, {false, true}}));
    Rig movie(Content::TitleMovie);
    ASSERT_TRUE(movie.frame(34ms, options(100, 1)).ok());
    EXPECT_TRUE(movie.playback.synchronized.empty());
}

TEST(NativeTransportSteps, FrameStepRunsOneUpdateWithoutTheClock) {
    Rig rig(Content::Title);
    rig.transport.accumulator = kUnit / 2;
    rig.transport.latched = 0x0100;
    rig.transport.fast = true;
    const Ran ran = rig.transport.frame_step(rig.playback, 0x0008, &*rig.output, rig.host).value();
    EXPECT_EQ(ran, Ran{});
    EXPECT_EQ(rig.playback.pads, (std::vector<uint16_t>{0x0008}));  // the latch is dropped
    EXPECT_TRUE(rig.transport.accumulator == kUnit / 2);
    EXPECT_EQ(rig.transport.updates, 0u);
    EXPECT_FALSE(rig.transport.fast);
    EXPECT_EQ(rig.playback.played, 1u);
    // A change in the step drops the time and restarts the audio once.
    rig.playback.script[1].kind = Content::Gameplay;
    EXPECT_EQ(rig.transport.frame_step(rig.playback, 0, &*rig.output, rig.host).value(), (Ran{true, false, false}));
    EXPECT_TRUE(rig.transport.accumulator == 0);
    EXPECT_EQ(rig.playback.started, 2u);
}

TEST(NativeTransportSteps, AFailingStepEndsTheFrameWithItsMessage) {
    Rig rig(Content::Gameplay);
    rig.playback.script[2].fail = "Invalid native M2 session identity or player";
    const auto ran = rig.frame(200ms, options(100, 1));
    EXPECT_EQ(ran.error(), "Invalid native M2 session identity or player");
    // Six updates were due; the two that finished and the one that failed
    // each took its share.
    EXPECT_EQ(rig.playback.pads.size(), 3u);
    EXPECT_TRUE(rig.transport.accumulator == 3 * kUnit);
    EXPECT_EQ(rig.playback.ticks, 2u);
}

TEST(NativeTransportSteps, ARewindNoticeReachesTheMenu) {
    Rig rig(Content::Gameplay);
    rig.playback.record_message = "Rewind disabled: Rewind capture failed";
    ASSERT_TRUE(rig.frame(34ms, options(100, 1)).ok());
    EXPECT_EQ(rig.menu.message(), "Rewind disabled: Rewind capture failed");
    EXPECT_EQ(rig.menu.tools.debug.notice->text, rig.menu.message());
}

TEST(NativeTransportVibration, TheMotorsTheGamepadIsGiven) {
    struct Case {
        Feedback feedback;
        ::morvek_pc::controls::rumble::MotorState motors;
    };
    const Case cases[] = {
        {{1, 189, 5, RumbleAction::Detection}, {1, 189, RumbleAction::Detection}},
        {{0, 40, 5, RumbleAction::Hit}, {0, 40, RumbleAction::Hit}},
        {{1, 189, 5, RumbleAction(25)}, {1, 189, std::nullopt}},  // an unknown action vibrates nothing
        {{}, {0, 0, std::nullopt}},
    };
    for (const auto& c : cases) EXPECT_EQ(motors(c.feedback), c.motors);
}

// The landed controls with a virtual pad: the session's request starts the
// effect in gameplay, none stops it.
TEST(NativeTransportVibration, TheSessionsRequestReachesAVirtualPad) {
    morvek_test::TempDir dir;
    morvek_test::ScopedEnv env{{{"MORVEK_CONTROLS", (dir / "controls.json").string()},
                                {"SDL_JOYSTICK_HIDAPI", "0"},
                                {"SDL_VIDEODRIVER", "dummy"}}};
    testing::internal::CaptureStderr();
    ::morvek_pc::controls::Controls controls = ::morvek_pc::controls::Controls::create();
    morvek_test::RumbleRecorder recorder;
    std::optional<morvek_test::VirtualPad> pad;
    pad.emplace("Transport pad", 0x2345, std::nullopt, &recorder);
    const auto poll = [&] {
        testing::internal::CaptureStdout();
        controls.poll(true);
        (void)testing::internal::GetCapturedStdout();
    };
    poll();
    pad->press(SDL_CONTROLLER_BUTTON_A);
    poll();
    pad->release(SDL_CONTROLLER_BUTTON_A);
    poll();
    ASSERT_EQ(controls.active, pad->instance_id());

    const settings::vibration::Vibration vibration;
    const double gain = vibration.gain(RumbleAction::Detection);
    Rig rig(Content::Gameplay);
    rig.host.controls = &controls;
    rig.host.vibration = &vibration;
    rig.host.rumble_allowed = true;
    rig.playback.feedback_ = Feedback{1, 189, 5, RumbleAction::Detection};
    ASSERT_TRUE(rig.frame(34ms, options(100, 1)).ok());
    ASSERT_TRUE(controls.rumble.native);
    EXPECT_EQ(controls.rumble.native->small, uint16_t(std::min(std::round(65535 * gain), 65535.0)));
    EXPECT_EQ(controls.rumble.native->large, uint16_t(std::min(std::round(189 * 257 * gain), 65535.0)));

    // In a cinematic, and outside gameplay, nothing vibrates.
    rig.playback.cinematic_ = true;
    ASSERT_TRUE(rig.frame(34ms, options(100, 1)).ok());
    EXPECT_FALSE(controls.rumble.native);
    rig.playback.cinematic_ = false;
    ASSERT_TRUE(rig.frame(34ms, options(100, 1)).ok());
    EXPECT_TRUE(controls.rumble.native);
    rig.playback.kind_ = Content::Title;
    ASSERT_TRUE(rig.frame(34ms, options(100, 1)).ok());
    EXPECT_FALSE(controls.rumble.native);
    pad.reset();
    (void)testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::transport
