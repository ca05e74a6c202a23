/*
 * Checks the audio output from sample conversion up to a running SDL device. The lower tests apply
 * commands straight to a playback and inspect its mixer, or render by hand through a manual
 * device, so each sample can be predicted. The disk driver tests run the real callback, log at
 * which point each command was applied, and replay that log through an offline render that must
 * match the file byte for byte. Sox then measures pitch, balance and level independently of the
 * mixer's own code.
 */
#include "pc/audio/output.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>

#include "assets/audio/bank.h"
#include "assets/audio/stream.h"
#include "tests/support/audio_capture.h"
#include "tests/support/audio_clips.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/sound_bank.h"
#include "tests/support/sox_checks.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::audio::output {
namespace {

using morvek_test::ManualDevice;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Passes no buffer range, so the output has no limits to fit its preferred size into. The channel
// count can differ from two in spite of the name.
DeviceConfig f32_stereo(uint32_t rate = 48000, uint32_t channels = 2) {
    return DeviceConfig{rate, channels, SampleFormat::F32, "F32", std::nullopt};
}

// An output over a stereo float manual device that logs what it applies,
// its start-up line kept off standard output.
std::pair<ManualDevice*, Result<Output>> manual_output() {
    // The output takes ownership of the device, so the raw pointer is kept first and stays valid
    // only as long as the returned output lives.
    auto device = std::make_unique<ManualDevice>(f32_stereo());
    ManualDevice* manual = device.get();
    testing::internal::CaptureStdout();
    Result<Output> out = Output::make(std::move(device), &manual->log);
    testing::internal::GetCapturedStdout();
    return {manual, std::move(out)};
}

TEST(OutputWriters, TheFormatsTable) {
    // Full scale is 32768, so 0.5 gives 16384, while 1.0 would give 32768 and saturates at 32767.
    EXPECT_EQ(to_s16(1.0f * 0.5f), 16384);
    EXPECT_EQ(to_s16(1.0f), 32767);
    EXPECT_EQ(to_s16(-1.0f), -32768);
    EXPECT_EQ(to_s16(0.99999f), 32767);
    // The product is about -0.66. Rounding down would give -1 instead.
    EXPECT_EQ(to_s16(-0.00002f), 0);  // truncated toward zero
    EXPECT_EQ(to_u16(0.0f), 0x8000);
    EXPECT_EQ(to_u16(-1.0f), 0);
    EXPECT_EQ(to_u16(1.0f), 0xFFFF);
    EXPECT_EQ(to_s32(1.0f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(to_s32(-1.0f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(to_s32(0.5f), 1 << 30);
    EXPECT_EQ(to_u32(0.0f), 0x80000000u);
    EXPECT_EQ(to_u32(-1.0f), 0u);
    EXPECT_EQ(to_u32(1.0f), 0xFFFFFFFFu);
    // The 24-bit form multiplies by 2^23, which gives 8388608 for 1.0, and saturates at the 32-bit
    // limits: 1000.0 would be about 8.4 billion.
    EXPECT_EQ(to_s24(1.0f), 8388608);
    EXPECT_EQ(to_s24(-0.5f), -4194304);
    EXPECT_EQ(to_s24(1000.0f), std::numeric_limits<int32_t>::max());
    // The float is widened as it is, so the result is the double nearest to nothing but 0.1f
    // itself, not the double 0.1.
    EXPECT_EQ(to_f64(0.1f), double(0.1f));
    EXPECT_EQ(to_f32(-0.25f), -0.25f);
    // Not-a-number is written as 0.0 is: silence, the unsigned forms' middle.
    EXPECT_EQ(to_s16(kNaN), 0);
    EXPECT_EQ(to_s32(kNaN), 0);
    EXPECT_EQ(to_s24(kNaN), 0);
    EXPECT_EQ(to_u16(kNaN), 0x8000);
    EXPECT_EQ(to_u32(kNaN), 0x80000000u);
    EXPECT_EQ(sample_bytes(SampleFormat::S16), 2u);
    EXPECT_EQ(sample_bytes(SampleFormat::F64), 8u);
}

TEST(OutputBuffer, FiveHundredTwelveFramesClampedIntoTheRange) {
    // 512 lies below the first range and takes its minimum, lies above the second and takes its
    // maximum, and lies inside the third. Without a range no size is asked for.
    EXPECT_EQ(buffer_frames(BufferRange{1024, 4096}), 1024u);
    EXPECT_EQ(buffer_frames(BufferRange{64, 480}), 480u);
    EXPECT_EQ(buffer_frames(BufferRange{128, 2048}), 512u);
    EXPECT_EQ(buffer_frames(std::nullopt), std::nullopt);
}

// The channel comes first because the playback is built with it, and so it also outlives the
// playback.
struct Fixture {
    Channel channel;
    Playback playback{48000, 2, SampleFormat::F32, channel};
};

TEST(OutputCommands, VolumeMixAndSeek) {
    Fixture f;
    Playback& p = f.playback;
    // Volume is a percentage capped at 100, so 250 plays at 1.0.
    p.apply(SetVolume{250});
    EXPECT_EQ(p.volume, 1.0f);
    p.apply(SetVolume{50});
    EXPECT_EQ(p.volume, 0.5f);
    // Mix levels are relative to 96: 96 gives 1.0 and 127 gives 127 / 96, about 1.3229, so a mix
    // level may amplify.
    p.apply(SetMix{96, 127, false});
    EXPECT_EQ(p.mixer.music_volume, 1.0f);
    EXPECT_NEAR(p.mixer.effects_volume, 1.3229f, 1e-4);
    EXPECT_FALSE(p.mixer.stereo);

    p.apply(SeekMusic{2.0});  // without music: nothing
    EXPECT_FALSE(p.mixer.music);
    p.apply(SetMusic{morvek_test::ramp_clip(37800, 200000), true});
    ASSERT_TRUE(p.mixer.music);
    // Source frames advanced per output frame, here 0.7875, which keeps the clip's pitch at the
    // device's rate.
    EXPECT_EQ(p.mixer.music->step, 37800.0 / 48000.0);
    // Seconds become source frames at the clip's own rate, 2.5 * 37800 = 94500. Negative, infinite
    // and not-a-number times all go to the start.
    for (auto [seconds, frame] : {std::pair{-3.0, 0.0}, std::pair{2.5, 94500.0},
                                  std::pair{std::numeric_limits<double>::infinity(), 0.0},
                                  std::pair{double(kNaN), 0.0}}) {
        p.apply(SeekMusic{seconds});
        EXPECT_EQ(p.mixer.music->position, frame) << seconds;
    }
    // A clip without frames removes the music that was playing instead of becoming the current
    // one.
    p.apply(SetMusic{morvek_test::ramp_clip(37800, 0), true});
    EXPECT_FALSE(p.mixer.music);
    p.apply(Pause{true, true});
    EXPECT_TRUE(p.mixer.paused && p.mixer.music_while_paused);
}

TEST(OutputCommands, SlotsAndBanks) {
    Fixture f;
    Playback& p = f.playback;
    const auto bank = morvek_test::vab::sine_bank();
    // The cursor moves on even when nothing can sound, and 24 plays bring it round to 0 again.
    for (int i = 0; i < 24; ++i) p.apply(Play{nullptr, 0, 127, 64});  // no bank: cursor only
    EXPECT_EQ(p.mixer.cursor, 0u);
    p.apply(SetBank{bank});
    // Rising velocities give the voices different gains, so a replaced voice can be recognised.
    // The first play from cursor 0 lands in slot 1, and the 25th takes that slot again.
    for (int i = 0; i < 24; ++i) p.apply(Play{nullptr, 0, uint8_t(i + 1), 64});
    const float first = p.mixer.voices[1]->gains[0];
    p.apply(Play{nullptr, 0, 127, 64});  // the 25th
    EXPECT_NE(p.mixer.voices[1]->gains[0], first);
    EXPECT_EQ(p.mixer.cursor, 1u);
    // Plays at a named slot leave the round-robin cursor where it was, even with slot numbers past
    // the 24 in the round.
    p.apply(PlayAt{nullptr, 24, 0, 127, 127, 60});
    p.apply(PlayAt{bank, 30, 0, 127, 127, 60});
    EXPECT_EQ(p.mixer.cursor, 1u);
    const auto other = morvek_test::vab::sine_bank(1000);
    p.apply(PlayAt{other, 9, 0, 127, 64, 60});
    EXPECT_EQ(p.mixer.voices[9]->bank, other);
    // The two values after the sound number set the left and right gains separately, each out of
    // 127.
    EXPECT_FLOAT_EQ(p.mixer.voices[9]->gains[1], 64.0f / 127.0f);
    // Menu sounds, notes and plays from another bank share the same cursor, so after slot 1 they
    // take slots 2, 3 and 4.
    p.apply(PlayUi{0});
    EXPECT_TRUE(p.mixer.voices[2]->ui);
    p.apply(PlayNote{0});
    // An octave down halves the step, and the bank's 44100 Hz samples are fitted to the 48000 Hz
    // output: 0.5 * 0.91875 = 0.459375.
    EXPECT_DOUBLE_EQ(p.mixer.voices[3]->step, std::exp2(-12.0 / 12.0) * 44100.0 / 48000.0);
    p.apply(Play{other, 0, 127, 64});
    EXPECT_EQ(p.mixer.voices[4]->bank, other);
    // A play without a bank falls back on the mixer's own, but a preview does not: a bank is set
    // here and still nothing starts.
    p.apply(PreviewFrom{nullptr, 0, 127, 64});
    EXPECT_FALSE(p.mixer.preview);
    p.apply(PreviewFrom{other, 0, 127, 64});
    EXPECT_TRUE(p.mixer.preview);
    p.apply(StartThunder{morvek_audio::thunder::ThunderCue{1, 1, 0, morvek_audio::thunder::ThunderStyle::Natural}, {}});
    EXPECT_TRUE(p.mixer.thunder);
    // An empty command carries no cue and stops the thunder that is running.
    p.apply(StartThunder{});
    EXPECT_FALSE(p.mixer.thunder);
    p.apply(SetAmbience{{0.5f, 0.0f, 1.0f}});
    EXPECT_TRUE(p.mixer.bed);
    p.apply(SetSoundscape{{bank, 30, 90, false}});
    ASSERT_TRUE(p.mixer.soundscape);
    EXPECT_EQ(p.mixer.soundscape->primary_slot, 1u);  // its first update ran
    p.apply(ClearEffects{});
    for (const auto& v : p.mixer.voices) EXPECT_FALSE(v);
    EXPECT_FALSE(p.mixer.bed || p.mixer.soundscape || p.mixer.preview);
}

// A configuration is refused before any stream starts, each time with the exact message. With no
// format value, the device's own format name is what the message shows.
TEST(OutputOpen, RefusesWhatItCannotPlay) {
    struct Case {
        const char* name;
        DeviceConfig config;
        std::string error;
    } cases[] = {
        {"rate 0", DeviceConfig{0, 2, SampleFormat::F32, "F32", {}},
         "Unsupported output configuration: 0 Hz, 2 channels"},
        {"no channels", DeviceConfig{44100, 0, SampleFormat::S16, "S16", {}},
         "Unsupported output configuration: 44100 Hz, 0 channels"},
        {"u8", DeviceConfig{44100, 2, std::nullopt, "U8", {}}, "Unsupported output sample format U8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = Output::make(std::make_unique<ManualDevice>(c.config));
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error(), c.error);
    }
    // An error from the device itself is passed on unchanged.
    EXPECT_EQ(Output::make(ManualDevice::failing("device busy")).error(), "device busy");
}

TEST(OutputStream, CommandsSentBeforeABufferTakeEffectInIt) {
    // The range's maximum of 480 is below the preferred 512, so 480 frames are requested.
    auto device =
        std::make_unique<ManualDevice>(DeviceConfig{48000, 2, SampleFormat::F32, "F32", BufferRange{64, 480}});
    ManualDevice* manual = device.get();
    testing::internal::CaptureStdout();
    auto out = Output::make(std::move(device), &manual->log);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Audio output: manual\n");
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(manual->requested_frames, 480u);
    EXPECT_EQ(out->rate(), 48000u);
    // Frame i of the ramp is (100 i, -100 i).
    out->send(PlayClip{morvek_test::ramp_clip(48000, 1000), 127, 64, false});
    // Full volume at centre pan plays at half scale, so a sample of 100 becomes 100 * 0.5 / 32768
    // on each side.
    const float k = 0.5f / 32768.0f;
    EXPECT_EQ(manual->render_f32(2), (std::vector<float>{0.0f, -0.0f, 100 * k, -100 * k}));
    out->send(SetVolume{0});
    EXPECT_EQ(manual->render_f32(2), std::vector<float>(4, 0.0f));
    // The sources went on while silenced: frame 4 follows.
    out->send(SetVolume{100});
    EXPECT_EQ(manual->render_f32(1), (std::vector<float>{400 * k, -400 * k}));
    // Three commands were sent, and 2 + 2 + 1 frames rendered.
    EXPECT_EQ(manual->log.entries().size(), 3u);
    EXPECT_EQ(manual->log.frames(), 5u);
}

// The commands behind a delay apply at its last frame, inside a buffer or
// buffers later; those before it at once.
TEST(OutputStream, ADelayHoldsTheCommandsBehindItForItsFrames) {
    auto [manual, out] = manual_output();
    ASSERT_TRUE(out);
    out->send(PlayClip{morvek_test::level_clip(48000, 100, -32768), 127, 0, false});  // -0.5 on the left
    out->send(Delay{3});
    out->send(SetVolume{0});
    out->send(Delay{4});
    out->send(SetVolume{100});
    const auto left = [](const std::vector<float>& s) {
        std::vector<float> l;
        for (size_t i = 0; i < s.size(); i += 2) l.push_back(s[i]);
        return l;
    };
    // Frames 0 to 2 sound, then the volume drops at frame 3. The second delay counts from there
    // and covers frames 3 to 6, across all three renders, so sound returns at frame 7, the second
    // frame of the last render.
    EXPECT_EQ(left(manual->render_f32(5)), (std::vector<float>{-0.5f, -0.5f, -0.5f, 0, 0}));
    EXPECT_EQ(left(manual->render_f32(1)), (std::vector<float>{0}));
    EXPECT_EQ(left(manual->render_f32(3)), (std::vector<float>{0, -0.5f, -0.5f}));
    EXPECT_EQ(manual->log.frames(), 9u);
}

// An update is a thirtieth of a second, scaled by the speed percentage and divided by the factor:
// 48000 / 30 = 1600, half that at 200 percent, and 44100 / 30 / 2 = 735. A zero percentage or
// factor gives no delay instead of a division by zero.
TEST(OutputStream, UpdateDelayIsAnUpdateOfGameTime) {
    struct Case {
        uint32_t rate, percent, factor;
        std::optional<uint32_t> frames;
    };
    for (const Case& c : {Case{48000, 100, 1, 1600}, Case{48000, 200, 1, 800}, Case{48000, 50, 1, 3200},
                          Case{44100, 100, 2, 735}, Case{48000, 0, 1, std::nullopt}, Case{48000, 100, 0, std::nullopt}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.percent << " " << c.factor);
        const std::optional<Delay> delay = update_delay(c.rate, c.percent, c.factor);
        ASSERT_EQ(delay.has_value(), c.frames.has_value());
        if (delay) {
            EXPECT_EQ(delay->frames, *c.frames);
        }
    }
}

TEST(OutputStream, ARingFullOfCommandsNeverLosesOne) {
    auto [manual, out] = manual_output();
    ASSERT_TRUE(out);
    // More than two rings' worth, so the sender has to hold back what does not fit.
    for (int i = 0; i < 3000; ++i) out->send(PlayUi{uint16_t(i)});
    manual->render(16);
    // The ring's commands went into the first buffer; the rest wait.
    EXPECT_EQ(manual->log.entries().size(), 1024u);
    // Collecting moves waiting commands into the ring space the last render freed. The 1976 left
    // over need two more rounds of at most 1024.
    out->collect();
    manual->render(16);
    out->collect();
    manual->render(16);
    EXPECT_EQ(manual->log.entries().size(), 3000u);
    EXPECT_EQ(out->overflows(), 0u);
}

TEST(OutputStream, LayoutsAndAudioDeviceRemoval) {
    for (uint32_t channels : {1u, 6u}) {
        SCOPED_TRACE(channels);
        auto device = std::make_unique<ManualDevice>(f32_stereo(48000, channels));
        ManualDevice* manual = device.get();
        testing::internal::CaptureStdout();
        auto out = Output::make(std::move(device));
        testing::internal::GetCapturedStdout();
        out->send(PlayClip{morvek_test::level_clip(48000, 100, -32768), 127, 0, false});  // hard left
        const std::vector<float> s = manual->render_f32(3);
        ASSERT_EQ(s.size(), 3 * channels);
        // Mono is the mean of both sides, (-0.5 + 0) / 2 = -0.25. Wider layouts carry the stereo
        // pair in the first two channels and silence in the others.
        if (channels == 1) {
            EXPECT_EQ(s, std::vector<float>(3, -0.25f));
        } else {
            for (size_t f = 0; f < 3; ++f)
                EXPECT_EQ(std::vector<float>(s.begin() + f * 6, s.begin() + f * 6 + 6),
                          (std::vector<float>{-0.5f, 0, 0, 0, 0, 0}));
        }
        testing::internal::CaptureStderr();
        // The manual device now reports itself as removed. The event comes twice, yet the message
        // must be printed once.
        manual->removed_ = true;
        SDL_Event event{};
        event.type = SDL_AUDIODEVICEREMOVED;
        out->device_event(event);
        out->device_event(event);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Audio device: device removed\n");
        out->send(PlayUi{0});  // accepted afterwards
    }
}

TEST(OutputStream, ATrailingPartialFrameIsLeftUntouched) {
    Fixture f;
    f.playback.apply(PlayClip{morvek_test::level_clip(48000, 100, -32768), 127, 64, false});
    // Two frames of 8 bytes and half a frame more. The fill value shows whether the last 4 bytes
    // were written, and byte 12 is the right sample of the second frame.
    std::vector<uint8_t> buffer(2 * 8 + 4, 0xAB);
    f.playback.render(buffer);
    float v;
    std::memcpy(&v, buffer.data() + 12, 4);
    EXPECT_EQ(v, -0.5f);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 16, buffer.end()), std::vector<uint8_t>(4, 0xAB));
}

// -----------------------------------------------------------------------------
// Through SDL's disk driver

struct DiskRun {
    std::vector<uint8_t> bytes;
    std::vector<morvek_test::CommandLog::Entry> applied;
    uint64_t frames = 0;
    uint32_t granted = 0;
};

// A function rather than a stored list, because commands are moved away when sent and the offline
// render needs the same script again. Each call must therefore build equal commands.
std::vector<Command> every_kind() {
    using namespace morvek_audio;
    const auto bank = morvek_test::vab::sine_bank();
    const auto other = morvek_test::vab::sine_bank(9000);
    std::vector<Command> s;
    s.push_back(SetBank{bank});
    s.push_back(Play{nullptr, 0, 100, 30});
    s.push_back(PlayAt{other, 5, 0, 127, 40, 67});
    s.push_back(PlayUi{0});
    s.push_back(SetMusic{morvek_test::sine_clip(37800, 330, 37800, 0.3), true});
    s.push_back(PlayClip{morvek_test::sine_clip(37800, 600, 9000, 0.4), 100, 90, false});
    s.push_back(PreviewClip{morvek_test::ramp_clip(22050, 3000, 7)});
    s.push_back(PreviewEffect{0});
    s.push_back(PreviewFrom{other, 0, 120, 20});
    s.push_back(SeekMusic{0.25});
    s.push_back(StartThunder{thunder::ThunderCue{11, 0.9f, -0.3f, thunder::ThunderStyle::Rolling}, {}});
    s.push_back(SetAmbience{{0.6f, 0.4f, 0.5f}});
    s.push_back(SetSoundscape{{bank, 30, 20, true}});
    // The commands up to the second pause command arrive while effects are held and music runs on,
    // so the paused path is compared too.
    s.push_back(Pause{true, true});
    s.push_back(SetVolume{80});
    s.push_back(Pause{false, false});
    s.push_back(SetMix{90, 110, true});
    s.push_back(PlayNote{0});
    s.push_back(StartThunder{thunder::ThunderCue{12, 0.7f, 0.5f, thunder::ThunderStyle::Retro}, {}});
    s.push_back(StartThunder{thunder::ThunderCue{13, 0.5f, 0.0f, thunder::ThunderStyle::Natural}, {}});
    s.push_back(SetMix{96, 96, false});
    // Comes after voices, previews, ambience and soundscape have been started, so both renders
    // have to drop them at the same point. The commands after it make sound again.
    s.push_back(ClearEffects{});
    s.push_back(SetMix{96, 96, true});
    s.push_back(Play{other, 0, 127, 64});
    s.push_back(StartThunder{thunder::ThunderCue{14, 1.0f, 0.0f, thunder::ThunderStyle::Simple}, {}});
    s.push_back(SetBank{other});
    return s;
}

// Sends the script one command per buffer or so through the disk driver,
// then lets `tail` more buffers render.
DiskRun disk_run(const std::filesystem::path& file, std::optional<DeviceConfig> request,
                 const std::function<std::vector<Command>()>& script, uint64_t tail = 8) {
    // SDL reads these when the device opens, so they are set first. A delay of 0 lets the driver
    // write without waiting for real time.
    morvek_test::ScopedEnv env({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", file.string()},
                                {"SDL_DISKAUDIODELAY", "0"}});
    // Declared outside the inner block, so the callback never writes to a log that is already
    // gone.
    morvek_test::CommandLog log;
    DiskRun run;
    {
        // The inner block closes the output before the log and the file are read, so no more
        // buffers are added and the file is complete.
        testing::internal::CaptureStdout();
        auto out = Output::make(sdl_device(request), &log);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(out) << out.error();
        if (!out) return run;
        EXPECT_EQ(printed, "Audio output: disk\n");
        run.granted = out->buffer_frames();
        // The deadline turns a stalled driver into failing checks later on rather than a hang.
        auto wait_buffers = [&](uint64_t n) {
            const uint64_t until = log.buffers() + n;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (log.buffers() < until && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        };
        // Two buffers and not one: the first to finish may have begun before the send, but the
        // second began after it and has taken the command.
        wait_buffers(2);
        for (Command& c : script()) {
            out->send(std::move(c));
            wait_buffers(2);
        }
        wait_buffers(tail);
    }
    run.applied = log.entries();
    run.frames = log.frames();
    run.bytes = morvek_test::read_bytes(file);
    return run;
}

// The rendered part of the file, checking that what came before the stream
// started is silence.
std::vector<uint8_t> rendered_part(const DiskRun& run, size_t frame_bytes, const std::vector<uint8_t>& expected) {
    const size_t rendered = size_t(run.frames) * frame_bytes;
    EXPECT_EQ(expected.size(), rendered);
    EXPECT_GE(run.bytes.size(), rendered);
    // Without enough bytes the iterator and size arithmetic below would run out of range.
    if (run.bytes.size() < rendered) return {};
    std::vector<uint8_t> part = morvek_test::disk_rendered(run.bytes, expected, size_t(run.granted) * frame_bytes);
    // The driver may write one more buffer after the last rendered one. If the matching part is
    // not the file's end, that buffer is subtracted too, for example 512 * 8 = 4096 bytes, so that
    // the lead covers just what precedes the stream.
    const bool trailing = part != std::vector<uint8_t>(run.bytes.end() - long(rendered), run.bytes.end());
    const size_t lead = run.bytes.size() - rendered - (trailing ? size_t(run.granted) * frame_bytes : 0);
    for (size_t i = 0; i < lead; ++i)
        if (run.bytes[i] != 0) {
            ADD_FAILURE() << "sound before the stream started";
            break;
        }
    return part;
}

TEST(OutputDisk, EveryCommandKindRendersAsTheOfflineMixerDoes) {
    morvek_test::TempDir dir;
    const DeviceConfig config = f32_stereo();
    const DiskRun run = disk_run(dir / "every.raw", std::nullopt, every_kind);
    ASSERT_EQ(run.applied.size(), every_kind().size());
    // One flag per command kind, so adding a command without extending the script or this count
    // can leave it untested. Delay is not in the script and has its own test.
    std::vector<bool> kinds(18, false);
    for (const auto& e : run.applied) kinds[e.kind] = true;
    for (size_t k = 0; k < 18; ++k) EXPECT_TRUE(kinds[k]) << "kind " << k;
    std::cout << "disk driver granted " << run.granted << " frames per buffer; " << run.frames << " frames\n";
    EXPECT_EQ(run.granted, kBufferFrames);
    // Works from the log of the real run, since the buffer in which each command landed depends on
    // thread timing and changes from run to run.
    const std::vector<uint8_t> expected = morvek_test::render_offline(config, every_kind, run.applied, run.frames);
    const std::vector<uint8_t> got = rendered_part(run, 8, expected);
    ASSERT_EQ(got.size(), expected.size());
    // Counting the differences keeps a failure readable, where comparing the vectors would print a
    // great many bytes.
    size_t differing = 0;
    for (size_t i = 0; i < got.size(); ++i) differing += got[i] != expected[i];
    EXPECT_EQ(differing, 0u);
    float loudest = 0;
    for (size_t i = 0; i + 4 <= got.size(); i += 4) {
        float v;
        std::memcpy(&v, got.data() + i, 4);
        loudest = std::max(loudest, std::abs(v));
    }
    // Two silent renders would also agree, so the output has to contain sound as well.
    EXPECT_GT(loudest, 0.05f);
}

TEST(OutputDisk, MonoSixChannelAndS16Devices) {
    morvek_test::TempDir dir;
    auto script = [] {
        std::vector<Command> s;
        s.push_back(PlayClip{morvek_test::sine_clip(48000, 500, 48000, 0.8), 127, 20, false});
        s.push_back(SetVolume{50});
        return s;
    };
    for (const DeviceConfig& config : {f32_stereo(48000, 1), f32_stereo(44100, 6),
                                        DeviceConfig{48000, 2, SampleFormat::S16, "S16", {}}}) {
        SCOPED_TRACE(testing::Message() << config.channels << " channels " << config.format_name);
        const DiskRun run = disk_run(dir / "layout.raw", config, script);
        // 4 bytes for mono float, 24 for six float channels, 4 for 16-bit stereo.
        const size_t frame_bytes = config.channels * sample_bytes(*config.format);
        const std::vector<uint8_t> expected = morvek_test::render_offline(config, script, run.applied, run.frames);
        const std::vector<uint8_t> got = rendered_part(run, frame_bytes, expected);
        EXPECT_EQ(got, expected);
        if (config.channels == 6) {
            // Channels 2 to 5 of each 24-byte frame stay exactly zero.
            for (size_t f = 0; f * 24 < got.size(); ++f)
                for (size_t c = 2; c < 6; ++c)
                    ASSERT_EQ(std::memcmp(got.data() + f * 24 + c * 4, "\0\0\0\0", 4), 0) << f;
        }
        if (config.format == SampleFormat::S16) {
            // The s16 values of the float render, frame by frame.
            DeviceConfig floats = config;
            // Rendering the same log as float and converting each sample ties the device's 16-bit
            // path to the conversion function. The float render takes twice the bytes for the same
            // samples.
            floats.format = SampleFormat::F32;
            const std::vector<uint8_t> f32 = morvek_test::render_offline(floats, script, run.applied, run.frames);
            ASSERT_EQ(f32.size(), got.size() * 2);
            for (size_t i = 0; i < got.size() / 2; ++i) {
                float v;
                int16_t s;
                std::memcpy(&v, f32.data() + 4 * i, 4);
                std::memcpy(&s, got.data() + 2 * i, 2);
                ASSERT_EQ(s, to_s16(v)) << i;
            }
        }
    }
}

TEST(OutputDisk, SoxHearsPitchPanAndLevel) {
    if (!morvek_test::have_tool("sox")) GTEST_SKIP() << "sox missing";
    morvek_test::TempDir dir;
    // The driver's file has no header, so sox must be told its rate, format and channels.
    const std::vector<std::string> raw{"-t", "raw", "-r", "48000", "-e", "floating-point", "-b", "32", "-c", "2"};
    auto tone = [] {
        std::vector<Command> s;
        // Played at note 36, its centre.
        s.push_back(SetBank{morvek_test::vab::sine_bank(20000.0, 36)});
        s.push_back(Play{nullptr, 0, 127, 64});
        return s;
    };
    // The tail of 100 buffers at 512 frames adds 51200, enough for the more than one second the
    // frequency measurement is given.
    const DiskRun run = disk_run(dir / "tone.raw", std::nullopt, tone, 100);
    ASSERT_GT(run.frames, 48000u);
    const morvek_test::Peak left = morvek_test::peak_frequency(dir / "tone.raw", 1, raw);
    ASSERT_GT(left.bin, 0.0);
    // The spectrum cannot resolve more finely than one bin, so that is the tolerance.
    EXPECT_NEAR(left.hz, 441.0, left.bin);
    // Pan 64: both channels equal.
    const auto l = morvek_test::sox_stat(dir / "tone.raw", {"remix", "1"}, raw);
    const auto r = morvek_test::sox_stat(dir / "tone.raw", {"remix", "2"}, raw);
    ASSERT_TRUE(l.count("RMS amplitude"));
    EXPECT_EQ(l.at("RMS amplitude"), r.at("RMS amplitude"));

    auto full = [] {
        std::vector<Command> s;
        // The lowest sample, -1.0 in float, at full volume and centre pan must be written as
        // exactly -0.5.
        s.push_back(PlayClip{morvek_test::level_clip(48000, 4800, -32768), 127, 64, false});
        return s;
    };
    disk_run(dir / "full.raw", std::nullopt, full);
    const auto stat = morvek_test::sox_stat(dir / "full.raw", {}, raw);
    ASSERT_TRUE(stat.count("Maximum amplitude"));
    EXPECT_EQ(stat.at("Minimum amplitude"), -0.5);
}

// The first block ends before the second driver name is set, so that output is closed and its
// environment restored first.
TEST(OutputSdl, DummyDriverOpensAndAMissingDriverFailsWithSdlsText) {
    {
        morvek_test::ScopedEnv env({{"SDL_AUDIODRIVER", std::optional<std::string>("dummy")}});
        testing::internal::CaptureStdout();
        auto out = Output::make();
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(out) << out.error();
        EXPECT_EQ(printed, "Audio output: dummy\n");
        out->send(PlayUi{1});
        out->collect();
    }
    morvek_test::ScopedEnv env({{"SDL_AUDIODRIVER", std::optional<std::string>("no-such-driver")}});
    auto out = Output::make();
    ASSERT_FALSE(out);
    // Only the driver's name is looked for, as the rest of the sentence is SDL's own wording.
    EXPECT_NE(out.error().find("no-such-driver"), std::string::npos) << out.error();
}

}  // namespace
}  // namespace morvek_pc::audio::output
