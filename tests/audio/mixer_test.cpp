/*
 * Drives the mixer through its public calls and reads its state directly to pin down slot choice,
 * replacement, mixing and clean-up. Sounds come in through rotating or fixed voice slots, a
 * bounded clip list, one preview, one music track, thunder and two kinds of ambience, and frame
 * advances them and mixes them into one stereo sample. A source that runs out is removed by the
 * frame that finds it finished, so several tests need one frame more than the sound's length.
 * Handles of ended sources may pass to a sink.
 */
#include "audio/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assets/audio/bank.h"
#include "assets/audio/stream.h"
#include "tests/support/audio_clips.h"
#include "tests/support/sound_bank.h"

namespace morvek_audio {
namespace {

namespace bank = morvek_assets::audio::bank;
namespace adpcm = morvek_assets::audio::adpcm;
using morvek_test::level_clip;
using morvek_test::ramp_clip;

// Program 0: tones 0 to 3 loop a constant half-scale sample with a held
// sustain; tone 4's sample is empty. Tone 5 counts envelope ticks: its
// attack (shift 31, step code 0) adds 1 to the counter per tick.
std::shared_ptr<const Bank> test_bank() {
    // Sample numbers count from 1, so .sample = 1 is the half-scale loop and .sample = 2 the empty
    // one. Tones 0 to 3 attack within three envelope ticks and then hold, so a started voice stays
    // in its slot until something replaces it.
    bank::Program p{.volume = 127, .tones = {}};
    for (int t = 0; t < 4; ++t)
        p.tones.push_back(bank::Tone{.volume = 127, .center = 60, .adsr = {0x000F, 0x1FC0}, .sample = 1});
    p.tones.push_back(bank::Tone{.volume = 127, .center = 60, .adsr = {0x000F, 0x1FC0}, .sample = 2});
    p.tones.push_back(bank::Tone{.volume = 127, .center = 60, .adsr = {31u << 10, 0x1FC0}, .sample = 1});
    return morvek_test::vab::memory_bank({p}, {adpcm::Sample{std::vector<int16_t>(64, 16384), 0}, adpcm::Sample{}});
}

// Recovers the velocity by building a voice of tone 0 for each candidate until the left gain
// matches exactly. The pan of 64 must equal the one the tests play with, or nothing matches. An
// empty slot gives nullopt, and -1 means a voice whose gain fits no velocity.
std::optional<int> velocity_in(const Mixer& m, size_t slot) {
    if (!m.voices[slot]) return std::nullopt;
    for (int v = 0; v < 256; ++v)
        if (m.voices[slot]->gains[0] ==
            voice::Voice::make(m.voices[slot]->bank, 0, uint8_t(v), 64, 36, m.rate, false)->gains[0])
            return v;
    return -1;
}

TEST(Mixer, StartsAsTheListSays) {
    const Mixer m = Mixer::make(48000);
    EXPECT_EQ(m.rate, 48000u);
    EXPECT_EQ(m.master, 0.5f);
    EXPECT_EQ(m.music_volume, 1.0f);
    EXPECT_EQ(m.effects_volume, 1.0f);
    EXPECT_FALSE(m.paused || m.music_while_paused);
    EXPECT_TRUE(m.stereo);
    EXPECT_EQ(m.cursor, 0u);
    EXPECT_GE(m.clips.capacity(), kClips);
}

TEST(Mixer, RotatingSlotsStartAtOneAndTheTwentyFifthStealsTheFirst) {
    Mixer m = Mixer::make(48000);
    m.set_bank(test_bank());
    // The cursor moves before it is used: call 1 lands in slot 1, call 23 in slot 23, and call 24
    // wraps to slot 0. Call 25 then takes slot 1 although its voice still sounds.
    for (int i = 1; i <= 24; ++i) m.play(0, uint8_t(i), 64);
    EXPECT_EQ(velocity_in(m, 1), 1);
    EXPECT_EQ(velocity_in(m, 23), 23);
    EXPECT_EQ(velocity_in(m, 0), 24);
    m.play(0, 25, 64);
    EXPECT_EQ(velocity_in(m, 1), 25);
    EXPECT_EQ(velocity_in(m, 2), 2);
}

TEST(Mixer, ACallThatPlaysNothingStillMovesTheCursor) {
    Mixer m = Mixer::make(48000);
    m.play(0, 10, 64);  // no bank
    EXPECT_EQ(m.cursor, 1u);
    m.set_bank(test_bank());
    m.play(0, 20, 64);
    EXPECT_EQ(velocity_in(m, 2), 20);
    m.play(0, 30, 64);
    // Set back by hand so that the next call aims at slot 3, which already holds velocity 30. A
    // failed start must leave that voice alone.
    m.cursor = 2;
    m.play(4, 40, 64);  // empty sample: slot 3 keeps its voice
    EXPECT_EQ(m.cursor, 3u);
    EXPECT_EQ(velocity_in(m, 3), 30);
    m.play_ui(0, 50, 64);
    EXPECT_TRUE(m.voices[4]->ui);
    m.play_note(0, 60, 64, 48);
    // Note 48 is 12 semitones below the centre of 60, so the pitch factor is 0.5; converting
    // 44,100 Hz samples to a 48,000 Hz output gives a step of 0.459375.
    EXPECT_DOUBLE_EQ(m.voices[5]->step, std::exp2(-12 / 12.0) * 44100.0 / 48000.0);
    m.play_from(test_bank(), 0, 70, 64);
    EXPECT_EQ(velocity_in(m, 6), 70);
    EXPECT_NE(m.voices[6]->bank, m.bank);
}

TEST(Mixer, FixedSlotsIgnoreTwentyFourAndCutTheirOwnSound) {
    Mixer m = Mixer::make(48000);
    m.set_bank(test_bank());
    m.play_at(24, 0, 0x7F7F, 60);
    for (const auto& v : m.voices) EXPECT_FALSE(v);
    m.play_at(5, 0, 0x407F, 60);
    // The low byte is the left volume and the high byte the right one: 0x7F20 gives 32/127 and
    // 127/127. It replaces the voice that the call above put in slot 5.
    m.play_at(5, 1, 0x7F20, 60);
    EXPECT_FLOAT_EQ(m.voices[5]->gains[0], 32.0f / 127.0f);
    EXPECT_FLOAT_EQ(m.voices[5]->gains[1], 1.0f);
    m.play_at_from(test_bank(), 6, 0, 0x7F7F, 60);
    EXPECT_TRUE(m.voices[6]);
    // Fixed slots never touch the rotating cursor.
    EXPECT_EQ(m.cursor, 0u);
    Mixer bare = Mixer::make(48000);
    bare.play_at(5, 0, 0x7F7F, 60);
    EXPECT_FALSE(bare.voices[5]);
}

TEST(Mixer, TheSeventeenthClipEvictsTheOldest) {
    Mixer m = Mixer::make(48000);
    std::vector<std::shared_ptr<const Clip>> clips;
    for (int i = 0; i < 17; ++i) {
        clips.push_back(level_clip(48000, 100, int16_t(i)));
        m.play_clip(clips.back(), 127, 64, false);
    }
    ASSERT_EQ(m.clips.size(), 16u);
    EXPECT_EQ(m.clips.front().cursor.clip, clips[1]);
    EXPECT_EQ(m.clips.back().cursor.clip, clips[16]);
    // A clip without frames is not queued and evicts nothing, so the newest entry stays the
    // seventeenth clip.
    m.play_clip(level_clip(48000, 0, 1), 127, 64, false);
    EXPECT_EQ(m.clips.back().cursor.clip, clips[16]);
    EXPECT_FLOAT_EQ(m.clips[0].gains[0], 1.0f);
    // Volume 200 is limited to full gain, and pan 0 leaves the right side silent. Centre pan,
    // checked above, keeps the left side at full gain too.
    m.play_clip(clips[0], 200, 0, false);
    EXPECT_EQ(m.clips.back().gains, (Stereo{1.0f, 0.0f}));
}

TEST(Mixer, LoopingClipsAndTrackPreviewsReplaceEachOther) {
    Mixer m = Mixer::make(48000);
    m.preview_clip(level_clip(37800, 100, 5));
    EXPECT_TRUE(std::holds_alternative<preview::Track>(*m.preview));
    // A looping clip goes to the single preview place rather than the clip list, so it can neither
    // evict one-shot clips nor be evicted by them.
    m.play_clip(level_clip(37800, 100, 5), 127, 64, true);
    ASSERT_TRUE(std::holds_alternative<preview::Loop>(*m.preview));
    EXPECT_TRUE(std::get<preview::Loop>(*m.preview).clip.cursor.looping);
    EXPECT_TRUE(m.clips.empty());
    m.preview_clip(level_clip(37800, 100, 5));
    EXPECT_TRUE(std::holds_alternative<preview::Track>(*m.preview));
    m.preview_clip(nullptr);
    EXPECT_FALSE(m.preview);
    m.set_bank(test_bank());
    m.preview_effect(0);
    ASSERT_TRUE(std::holds_alternative<preview::Voice>(*m.preview));
    EXPECT_TRUE(std::get<preview::Voice>(*m.preview).voice.ui);
    // Tone 4 has an empty sample. A preview that cannot start still clears the one before it,
    // unlike a rotating slot, which keeps its old voice.
    m.preview_effect(4);
    EXPECT_FALSE(m.preview);
    m.preview_from(test_bank(), 0, 127, 0);
    EXPECT_EQ(std::get<preview::Voice>(*m.preview).voice.gains, (Stereo{1.0f, 0.0f}));
    m.preview_from(test_bank(), 4, 127, 0);
    EXPECT_FALSE(m.preview);
}

TEST(Mixer, ATrackPreviewMutesTheMusicWhichKeepsItsPlace) {
    Mixer m = Mixer::make(44100);
    m.music_clip(ramp_clip(44100, 1000), false);
    m.preview_clip(level_clip(44100, 10, 0));
    // The preview's samples are all 0, so any other output would be music leaking through. The
    // music still advances unheard: the ramp rises by 100 per frame, so frame 10 reads 1000 on the
    // left and -1000 on the right, halved by the master volume.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(m.frame(), (Stereo{0.0f, 0.0f})) << i;
    // The preview has ended; the music is at frame 10.
    const Stereo out = m.frame();
    EXPECT_EQ(out[0], 1000.0f / 32768.0f * 0.5f);
    EXPECT_EQ(out[1], -1000.0f / 32768.0f * 0.5f);
    EXPECT_FALSE(m.preview);
}

TEST(Mixer, MusicIsSteppedAtItsRateAndInterpolated) {
    Mixer m = Mixer::make(75600);  // a 37,800 Hz clip steps by 0.5
    m.music_clip(ramp_clip(37800, 4), false);
    // The four frames hold 0, 100, 200 and 300. At a step of 0.5 they give eight outputs, the odd
    // ones halfway between neighbours. The ninth call finds the end, clears the music and returns
    // 0, so the expected list closes with a zero.
    std::vector<float> left;
    while (m.music) left.push_back(m.frame()[0]);
    const float k = 0.5f / 32768.0f;
    // Past the last frame the neighbour is the frame itself.
    EXPECT_EQ(left, (std::vector<float>{0, 50 * k, 100 * k, 150 * k, 200 * k, 250 * k, 300 * k, 300 * k, 0}));
    // A clip with no frames starts no music even when asked to loop, as there would be nothing to
    // wrap around to.
    m.music_clip(ramp_clip(37800, 0), true);
    EXPECT_FALSE(m.music);
    m.music_clip(ramp_clip(75600, 3), true);
    for (int i = 0; i < 7; ++i) m.frame();
    EXPECT_EQ(m.frame()[0], 100 * k);  // looping: frame 7 is frame 1
}

// Every source but the preview and ui voices, with a comparison mixer.
Mixer busy(uint32_t rate) {
    // The calls and their values are fixed, so two mixers built here at the same rate produce
    // identical frames. The pause test relies on this.
    Mixer m = Mixer::make(rate);
    m.set_bank(test_bank());
    m.play(0, 100, 30);
    m.play_at(7, 1, 0x3F7F, 55);
    m.play_clip(morvek_test::sine_clip(37800, 300, 40000, 0.3), 100, 90, false);
    m.thunder_cue(thunder::ThunderCue{5, 0.8f, 0.1f, thunder::ThunderStyle::Rolling});
    m.ambience({0.7f, 0.4f, 0.5f});
    m.morvek2_ambience({test_bank(), 30, 45, false});
    m.music_clip(morvek_test::sine_clip(37800, 500, 40000, 0.3), true);
    return m;
}

TEST(Mixer, PausingFreezesGameSoundsWhichResumeFromTheSameSample) {
    Mixer paused = busy(48000);
    Mixer running = busy(48000);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(paused.frame(), running.frame());
    paused.paused = true;
    // Only the paused mixer is stepped here. If a source advanced during the pause, it would be
    // 3,000 frames ahead of the other mixer and the comparison after the pause would fail.
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(paused.frame(), (Stereo{0.0f, 0.0f})) << i;
    paused.paused = false;
    for (int i = 0; i < 30000; ++i) ASSERT_EQ(paused.frame(), running.frame()) << i;

    // Ui voices, the preview and (when asked) the music sound on.
    Mixer ui = busy(48000);
    ui.paused = true;
    ui.play_ui(0, 127, 64);
    float loudest = 0;
    for (int i = 0; i < 100; ++i) loudest = std::max(loudest, ui.frame()[0]);
    EXPECT_GT(loudest, 0.1f);
    Mixer music = busy(48000);
    // Both flags are needed: paused alone silences the music as well, as the loop above shows.
    music.paused = music.music_while_paused = true;
    music.clear_effects();
    loudest = 0;
    for (int i = 0; i < 1000; ++i) loudest = std::max(loudest, music.frame()[0]);
    EXPECT_GT(loudest, 0.05f);
}

TEST(Mixer, MonoFoldMasterAndLimit) {
    Mixer m = Mixer::make(48000);
    m.play_clip(level_clip(48000, 100, -32768), 127, 0, false);
    // The clip is at -1.0 with gains 1 and 0, so the master volume of 0.5 gives -0.5 on the left.
    // Mono averages the two sides, hence -0.25 on both.
    EXPECT_EQ(m.frame(), (Stereo{-0.5f, 0.0f}));
    m.stereo = false;
    EXPECT_EQ(m.frame(), (Stereo{-0.25f, -0.25f}));
    m.stereo = true;
    m.play_clip(level_clip(48000, 100, -32768), 127, 64, false);
    m.play_clip(level_clip(48000, 100, -32768), 127, 64, false);
    // Left now sums three clips and right two, which the master volume turns into -1.5 and -1.0.
    // The left side is limited to -1.0.
    EXPECT_EQ(m.frame(), (Stereo{-1.0f, -1.0f}));
    // Not-a-number anywhere in the mix comes out as silence.
    m.effects_volume = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(m.frame(), (Stereo{0.0f, 0.0f}));
}

// Envelope steps of tone 5 after `frames` frames at `rate`.
uint64_t ticks_after(uint32_t rate, int frames) {
    Mixer m = Mixer::make(rate);
    m.set_bank(test_bank());
    m.play(5, 127, 64);
    for (int i = 0; i < frames; ++i) m.frame();
    const envelope::Envelope& e = m.voices[1]->envelope;
    // Tone 5 adds 1 to the counter per tick, and each 32,768 ticks reset it and raise the level by
    // 7. After 40,000 ticks the level is 7 and the counter 7,232, which add up to 32,768 + 7,232.
    return uint64_t(e.level / 7) * 32768 + e.counter;
}

TEST(Mixer, EnvelopesAreClockedAt44100HzWhateverTheRate) {
    EXPECT_EQ(ticks_after(44100, 1), 1u);
    EXPECT_EQ(ticks_after(44100, 40000), 40000u);
    // Each output frame earns 44100/48000 = 0.91875 of a tick and the fraction carries over: one
    // frame gives none, two give 1.8375 and so one tick, and 48,000 give exactly 44,100. At 22,050
    // Hz each frame runs two.
    EXPECT_EQ(ticks_after(48000, 48000), 44100u);
    EXPECT_EQ(ticks_after(48000, 1), 0u);
    EXPECT_EQ(ticks_after(48000, 2), 1u);
    EXPECT_EQ(ticks_after(22050, 1), 2u);
    EXPECT_EQ(ticks_after(22050, 1000), 2000u);
}

// Identifies a stored clap by its first sample. This works only while that clap has not been
// stepped, because frame advances it.
Stereo first_frame(const thunder::ThunderCue& cue) { return thunder::Thunder::make(cue, 48000).frame(); }

TEST(Mixer, ThunderKeepsTwoClapsAndASimpleOneSilencesBoth) {
    using thunder::ThunderStyle;
    const thunder::ThunderCue a{1, 1, 0, ThunderStyle::Rolling}, b{2, 1, 0, ThunderStyle::Natural},
        c{3, 1, 0, ThunderStyle::Retro}, simple{4, 1, 0, ThunderStyle::Simple};
    Mixer m = Mixer::make(48000);
    m.thunder_cue(a);
    m.thunder_cue(b);
    m.thunder_cue(c);
    EXPECT_EQ(m.thunder->frame(), first_frame(c));
    EXPECT_EQ(m.previous_thunder->frame(), first_frame(b));
    // A simple clap keeps no predecessor, whereas the other styles move the current clap to
    // previous_thunder.
    m.thunder_cue(simple);
    EXPECT_TRUE(m.thunder->simple());
    EXPECT_FALSE(m.previous_thunder);
    // A second value of zero, or one that is not a number, stops the claps instead of starting a
    // silent one.
    m.thunder_cue(thunder::ThunderCue{5, 0.0f, 0, ThunderStyle::Rolling});
    EXPECT_FALSE(m.thunder || m.previous_thunder);
    m.thunder_cue(thunder::ThunderCue{5, std::numeric_limits<float>::quiet_NaN(), 0, ThunderStyle::Rolling});
    EXPECT_FALSE(m.thunder);
    m.thunder_cue(a);
    m.thunder_cue(std::nullopt);
    EXPECT_FALSE(m.thunder);
    // A simple clap ends after 6 s.
    Mixer s = Mixer::make(8000);
    s.thunder_cue(simple);
    for (int i = 0; i < 6 * 8000; ++i) s.frame();
    EXPECT_TRUE(s.thunder);
    // The clap survives its last sounding frame, number 48,000; the next call finds it finished
    // and removes it.
    s.frame();
    EXPECT_FALSE(s.thunder);
}

TEST(Mixer, SetBankSilencesEverythingButTheMusic) {
    Mixer m = busy(48000);
    m.preview_effect(0);
    m.play_clip(level_clip(48000, 10, 3), 127, 64, false);
    m.set_bank(test_bank());
    for (const auto& v : m.voices) EXPECT_FALSE(v);
    EXPECT_FALSE(m.preview || m.thunder || m.previous_thunder || m.bed || m.soundscape);
    EXPECT_TRUE(m.clips.empty());
    EXPECT_TRUE(m.music);
}

TEST(Mixer, AmbienceStartsOnlyWhenHeardAndFadesOut) {
    Mixer m = Mixer::make(48000);
    // The third level is exposure, which makes no sound without rain or wind.
    m.ambience({0.0f, 0.0f, 1.0f});
    EXPECT_FALSE(m.bed);
    m.ambience({0.5f, 0.0f, 1.0f});
    ASSERT_TRUE(m.bed);
    for (int i = 0; i < 4800; ++i) m.frame();
    m.ambience({0.0f, 0.0f, 1.0f});
    int frames = 0;
    while (m.bed && frames < 48000 * 10) {
        m.frame();
        ++frames;
    }
    EXPECT_FALSE(m.bed);
    // The lower bound shows a gradual fade: a bed cut off at once would pass the check above but
    // not this one.
    EXPECT_GT(frames, 48000);
}

TEST(Mixer, TheSoundscapesFirstUpdateRunsAtOnce) {
    Mixer m = Mixer::make(48000);
    m.morvek2_ambience({test_bank(), 30, 90, false});
    ASSERT_TRUE(m.soundscape);
    // The update at tick 0 has already run inside the call, before any frame: the primary slot has
    // flipped to 1 while the tick still reads 0.
    EXPECT_EQ(m.soundscape->tick, 0u);
    EXPECT_EQ(m.soundscape->primary_slot, 1u);
    // 30 ticks per second: tick 1 after 1,600 frames.
    for (int i = 0; i < 1599; ++i) m.frame();
    EXPECT_EQ(m.soundscape->tick, 0u);
    m.frame();
    EXPECT_EQ(m.soundscape->tick, 1u);
}

struct CountingSink final : ReleaseSink {
    std::vector<Released> handles;
    // Takes ownership and keeps the handles in release order, so a test can check both how many
    // came and which came last.
    void release(Released&& h) override { handles.push_back(std::move(h)); }
};

TEST(Mixer, HandlesOfEndedSourcesGoToTheSink) {
    // Declared before the mixer that is given its address, so it is destroyed after it.
    CountingSink sink;
    Mixer m = Mixer::make(48000, &sink);
    const auto own = test_bank();
    m.set_bank(own);
    m.play(0, 127, 64);
    m.play_from(test_bank(), 0, 127, 64);
    m.play_clip(level_clip(48000, 2, 1), 127, 64, false);
    m.thunder_cue(thunder::ThunderCue{1, 1, 0, thunder::ThunderStyle::Rolling});
    EXPECT_TRUE(sink.handles.empty());
    m.frame();
    m.frame();
    m.frame();  // the clip has ended
    ASSERT_EQ(sink.handles.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<const Clip>>(sink.handles[0]));
    // The replaced rolling clap goes to the sink. The simple clap that takes its place does not
    // when set_bank ends it: the count below rises by two, for the two banks alone.
    m.thunder_cue(thunder::ThunderCue{1, 1, 0, thunder::ThunderStyle::Simple});
    ASSERT_EQ(sink.handles.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<thunder::Thunder>(sink.handles[1]));
    // The voice of the mixer's own bank drops its reference in place; the
    // other bank and then the replaced own bank go to the sink.
    m.set_bank(nullptr);
    ASSERT_EQ(sink.handles.size(), 4u);
    EXPECT_EQ(std::get<std::shared_ptr<const Bank>>(sink.handles[3]), own);
    // A bank that makes no voice is handed back too.
    m.play_from(test_bank(), 4, 127, 64);
    EXPECT_EQ(sink.handles.size(), 5u);
}

}  // namespace
}  // namespace morvek_audio
