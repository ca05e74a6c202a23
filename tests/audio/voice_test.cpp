/*
 * Checks how a voice turns one tone of a sound bank into stereo frames. Small banks are built in
 * memory around a ramp whose values give away the frame that was read, and a sine bank is rendered
 * to a WAV file and measured with sox. Voice::make and Voice::stereo fix the gains and the pitch
 * step; each frame(ticks) then runs the envelope, reads an interpolated sample and moves the
 * position on. Several tests pass 0 ticks to keep the envelope out of the result.
 */
#include "audio/voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "assets/audio/bank.h"
#include "tests/support/sound_bank.h"
#include "tests/support/sox_checks.h"
#include "tests/support/test_paths.h"

namespace morvek_audio::voice {
namespace {

namespace bank = morvek_assets::audio::bank;
namespace adpcm = morvek_assets::audio::adpcm;
using morvek_test::vab::memory_bank;

// Attack in three ticks, one decay step to 16,383, then a frozen sustain.
constexpr std::array<uint16_t, 2> kHeld{0x000F, 0x1FC0};
// The same attack and decay, then a sustain falling to 0 in one tick.
constexpr std::array<uint16_t, 2> kFalling{0x000F, 0x4000};

// Sample numbers count from 1 here: tone(1) plays the first sample given to memory_bank.
bank::Tone tone(size_t sample, uint8_t center = 60, std::array<uint16_t, 2> adsr = kHeld, uint8_t volume = 127,
                uint8_t fine = 0) {
    return bank::Tone{.volume = volume, .center = center, .fine = fine, .adsr = adsr, .sample = sample};
}

bank::Program program(std::vector<bank::Tone> tones, uint8_t volume = 127) {
    return bank::Program{.volume = volume, .tones = std::move(tones)};
}

// 1000, 2000, ... 10,000.
adpcm::Sample ramp(std::optional<size_t> loop = std::nullopt) {
    const size_t frames = 10;
    adpcm::Sample s;
    // A value names its frame: 5000 was read from frame 4.
    for (size_t i = 0; i < frames; ++i) s.samples.push_back(int16_t(1000 * (i + 1)));
    s.loop_start = loop;
    return s;
}

std::shared_ptr<const Bank> one_tone(bank::Tone t, std::optional<size_t> loop = std::nullopt) {
    return memory_bank({program({t})}, {ramp(loop)});
}

// A voice at full level whose envelope stays there.
Voice full(std::shared_ptr<const Bank> b, uint32_t rate = 44100) {
    // Velocity 127, pan 64 and the centre note give gains of 1 and, at 44,100 Hz, a step of 1. The
    // level set below stays put as long as frame() is given 0 ticks.
    Voice v = *Voice::make(std::move(b), 0, 127, 64, 60, rate, false);
    v.envelope.level = envelope::kMaxLevel;
    v.envelope.phase = envelope::Phase::Sustain;
    return v;
}

// Expected output at gain 1. Level and sample are scaled in this order because the callers compare
// the floats exactly.
float read(int32_t level, float value) { return float(level) * kSampleScale * value * kSampleScale; }

// Pan is limited to 127. The left factor is min(1, (127 - pan) / 63) and the right one min(1, pan
// / 64), so pan 64 leaves both at 1. Velocity has no such limit.
TEST(Voice, GainsFollowVolumesVelocityAndPan) {
    struct Case {
        const char* name;
        uint8_t tone_volume, program_volume, bank_volume, velocity, pan;
        Stereo gains;
    } cases[] = {
        {"all full, centre", 127, 127, 127, 127, 64, {1.0f, 1.0f}},
        {"hard left", 127, 127, 127, 127, 0, {1.0f, 0.0f}},
        {"hard right", 127, 127, 127, 127, 127, {0.0f, 1.0f}},
        {"pan above 127 is 127", 127, 127, 127, 127, 200, {0.0f, 1.0f}},
        {"velocity 200 amplifies", 127, 127, 127, 200, 64, {200.0f / 127.0f, 200.0f / 127.0f}},
        {"velocity 0 is silent", 127, 127, 127, 0, 64, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = memory_bank({program({tone(1, 60, kHeld, c.tone_volume)}, c.program_volume)}, {ramp()},
                             c.bank_volume);
        const std::optional<Voice> v = Voice::make(b, 0, c.velocity, c.pan, 60, 44100, false);
        ASSERT_TRUE(v);
        EXPECT_FLOAT_EQ(v->gains[0], c.gains[0]);
        EXPECT_FLOAT_EQ(v->gains[1], c.gains[1]);
    }
    // The Part's order of the f32 operations, bit for bit.
    auto b = memory_bank({program({tone(1, 60, kHeld, 90)}, 100)}, {ramp()}, 110);
    // Velocity is divided first, then bank, program and tone volume are applied from the inside
    // out. Another grouping of the same factors could round to a different float.
    const float expected = 90.0f * (100.0f * (110.0f * (50.0f / 127.0f) / 127.0f) / 127.0f) / 127.0f;
    const Voice v = *Voice::make(b, 0, 50, 64, 60, 44100, false);
    EXPECT_EQ(v.gains[0], expected);
    // Pan 32: left min(1, 95 / 63) = 1, right 32 / 64.
    const Voice p = *Voice::make(b, 0, 50, 32, 60, 44100, false);
    EXPECT_EQ(p.gains[0], expected);
    EXPECT_EQ(p.gains[1], 0.5f * expected);
}

// The step is 2^((note - centre - fine / 128) / 12) * 44,100 / rate. Note 48 at 22,050 Hz gives
// 0.5 * 2 = 1.
TEST(Voice, StepFollowsNoteFineTuningAndRate) {
    struct Case {
        const char* name;
        uint8_t note, fine;
        uint32_t rate;
        double step;
    } cases[] = {
        {"centre at 44,100 Hz", 60, 0, 44100, 1.0},
        {"centre at 48,000 Hz", 60, 0, 48000, 0.91875},
        {"an octave up", 72, 0, 44100, 2.0},
        {"an octave down at 22,050 Hz", 48, 0, 22050, 1.0},
        {"fine 128 is a semitone down", 61, 128, 44100, 1.0},
        {"fine 64 is half a semitone down", 60, 64, 44100, std::exp2(-0.5 / 12.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = memory_bank({program({tone(1, 60, kHeld, 127, c.fine)})}, {ramp()});
        EXPECT_DOUBLE_EQ(Voice::make(b, 0, 127, 64, c.note, c.rate, false)->step, c.step);
    }
}

TEST(Voice, StereoLevelsScaleTheGainWithoutVelocityOrLimit) {
    auto b = memory_bank({program({tone(1)})}, {ramp()});
    // The low byte is the left level and the high byte the right one, each divided by 127. In the
    // second voice 254 gives a gain of 2.
    const Voice v = *Voice::stereo(b, 0, uint16_t(127 | 64 << 8), 60, 44100);
    EXPECT_FLOAT_EQ(v.gains[0], 1.0f);
    EXPECT_FLOAT_EQ(v.gains[1], 64.0f / 127.0f);
    EXPECT_FALSE(v.ui);
    const Voice loud = *Voice::stereo(b, 0, uint16_t(254 | 0 << 8), 60, 44100);
    EXPECT_FLOAT_EQ(loud.gains[0], 2.0f);
    EXPECT_EQ(loud.gains[1], 0.0f);
}

TEST(Voice, UnresolvedTonesMakeNoVoice) {
    adpcm::Sample empty;
    // An id is program * 16 + tone. 2 * 16 asks for program 2, while the bank has entries 0 and 1,
    // the second one missing. Id 1 reaches sample 2, which has no data, and id 2 asks for sample
    // 9.
    auto b = memory_bank({program({tone(1), tone(2), tone(9)}), std::nullopt}, {ramp(), empty});
    struct Case {
        const char* name;
        uint16_t id;
    } cases[] = {
        {"program beyond the table", 2 * 16},
        {"missing program", 1 * 16},
        {"tone beyond the program", 3},
        {"sample beyond the bank", 2},
        {"sample without data", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Voice::make(b, c.id, 127, 64, 60, 44100, false));
        EXPECT_FALSE(Voice::stereo(b, c.id, 0x7F7F, 60, 44100));
    }
    // Id 0 in the same bank does make a voice, so the refusals above come from the ids.
    EXPECT_TRUE(Voice::make(b, 0, 127, 64, 60, 44100, false));
    EXPECT_FALSE(Voice::make(nullptr, 0, 127, 64, 60, 44100, false));
}

TEST(Voice, LoopWrapsToTheLoopStartAndOneShotsEnd) {
    struct Case {
        const char* name;
        std::optional<size_t> loop;
        // Sample read at frames 10 and 11, none for an ended voice.
        std::optional<float> tenth, eleventh;
    } cases[] = {
        {"loop from 4", 4, 5000, 6000},
        {"loop from 0", 0, 1000, 2000},
        {"no loop", std::nullopt, std::nullopt, std::nullopt},
        {"loop start at the end counts as none", 10, std::nullopt, std::nullopt},
        {"loop start past the end counts as none", 12, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten frames at step 1 bring the position to 10, the sample's length. A loop from 4 then
        // goes back by 10 - 4 = 6 frames and reads 5000.
        Voice v = full(one_tone(tone(1), c.loop));
        for (int i = 0; i < 10; ++i) {
            const std::optional<Stereo> out = v.frame(0);
            ASSERT_TRUE(out);
            EXPECT_EQ((*out)[0], read(envelope::kMaxLevel, float(1000 * (i + 1))));
        }
        const std::optional<Stereo> tenth = v.frame(0);
        ASSERT_EQ(tenth.has_value(), c.tenth.has_value());
        if (!tenth) continue;
        EXPECT_EQ((*tenth)[0], read(envelope::kMaxLevel, *c.tenth));
        EXPECT_EQ((*v.frame(0))[0], read(envelope::kMaxLevel, *c.eleventh));
    }
}

TEST(Voice, InterpolatesWithTheLoopStartAsTheLastFramesNeighbour) {
    // Frame i reads position i / 2 until the loop wraps: frame 1 is halfway between 1000 and 2000,
    // and frame 18 is position 9, the last one stored.
    Voice v = full(one_tone(tone(1), 4), 88200);  // step 0.5
    std::vector<float> got;
    for (int i = 0; i < 22; ++i) got.push_back((*v.frame(0))[1]);
    EXPECT_EQ(got[1], read(envelope::kMaxLevel, 1500.0f));
    EXPECT_EQ(got[18], read(envelope::kMaxLevel, 10000.0f));
    // Between the last frame (10,000) and the loop start (5,000).
    EXPECT_EQ(got[19], read(envelope::kMaxLevel, 7500.0f));
    // Position 10 wraps to 4.
    EXPECT_EQ(got[20], read(envelope::kMaxLevel, 5000.0f));

    Voice once = full(one_tone(tone(1)), 88200);
    // These frames reach position 9. The next one reads 9.5, and the one after it would be at 10,
    // where the voice ends.
    for (int i = 0; i < 19; ++i) once.frame(0);
    // Without a loop the last frame is its own neighbour.
    EXPECT_EQ((*once.frame(0))[0], read(envelope::kMaxLevel, 10000.0f));
    EXPECT_FALSE(once.frame(0));
}

// The level starts at 0, so a frame without ticks is silent. Reading the sample before the ticks
// would silence the second voice too.
TEST(Voice, TicksRunBeforeTheSampleIsRead) {
    Voice still = *Voice::make(one_tone(tone(1), 0), 0, 127, 64, 60, 44100, false);
    EXPECT_EQ((*still.frame(0))[0], 0.0f);
    EXPECT_EQ(still.envelope.level, 0);
    Voice two = *Voice::make(one_tone(tone(1), 0), 0, 127, 64, 60, 44100, false);
    // Two linear attack steps: 28,672, then the first frame (1,000).
    EXPECT_EQ((*two.frame(2))[0], read(28672, 1000.0f));
}

TEST(Voice, FallingSustainEndsTheVoiceAndRisingSustainOnALoopNeverDoes) {
    Voice falling = *Voice::make(one_tone(tone(1, 60, kFalling), 0), 0, 127, 64, 60, 44100, false);
    // The limit of 1000 lets a voice that does not end fail the count below instead of hanging the
    // test.
    int frames = 0;
    while (falling.frame(1) && frames < 1000) ++frames;
    // 14,336, 28,672, 32,767 (decay), 16,383 (sustain), then 0.
    EXPECT_EQ(frames, 4);

    Voice held = *Voice::make(one_tone(tone(1), 0), 0, 127, 64, 60, 48000, false);
    for (int i = 0; i < 200000; ++i) ASSERT_TRUE(held.frame(1)) << i;
    EXPECT_EQ(held.envelope.level, 16383);
    EXPECT_EQ(held.envelope.phase, envelope::Phase::Sustain);
}

std::shared_ptr<const Bank> sine_bank() {
    auto b = morvek_test::vab::sine_bank();
    EXPECT_TRUE(b);
    // A 441 Hz wave at 44,100 Hz has a period of 100 frames, so 700 frames hold seven whole
    // periods and the loop joins without a jump.
    EXPECT_EQ(b->samples[1].loop_start, 0u);
    EXPECT_EQ(b->samples[1].samples.size(), 700u);
    return b;
}

TEST(Voice, EncodedSineSoundsAt441HzAndAnOctaveUpAt882ThroughSox) {
    if (!morvek_test::have_tool("sox")) GTEST_SKIP() << "sox missing";
    const auto b = sine_bank();
    morvek_test::TempDir dir;
    for (auto [note, hz] : {std::pair{60, 441.0}, std::pair{72, 882.0}}) {
        SCOPED_TRACE(note);
        Voice v = *Voice::make(b, 0, 127, 64, uint8_t(note), 48000, false);
        std::vector<float> frames;
        size_t carry = 0;
        for (int i = 0; i < 48000; ++i) {
            // Spreads 44,100 envelope ticks over 48,000 frames without drift. The first frame has
            // a carry of 44,100 and runs no tick; the second reaches 88,200, runs one and keeps
            // 40,200.
            carry += 44100;
            const size_t ticks = carry / 48000;
            carry %= 48000;
            const Stereo s = *v.frame(ticks);
            frames.insert(frames.end(), s.begin(), s.end());
        }
        const auto path = dir / ("sine" + std::to_string(note) + ".wav");
        ASSERT_TRUE(morvek_test::write_wav(path, 48000, 2, frames));
        const morvek_test::Peak peak = morvek_test::peak_frequency(path);
        ASSERT_GT(peak.bin, 0.0);
        EXPECT_NEAR(peak.hz, hz, peak.bin);
    }
}

}  // namespace
}  // namespace morvek_audio::voice
