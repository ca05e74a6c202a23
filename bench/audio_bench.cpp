// The synthesis of one output frame on the audio thread: a voice, an
// envelope step, the thunder styles, the ambience bed and the soundscape's
// voices, each in ns per frame; and the one allocation of a rolling clap.
// Every frame benchmark counts its heap allocations, which must be none.
// Then the whole audio callback at full load against the cost floor of
// SDL's own mixer, and Output::send.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>
#include <thread>

#include "assets/audio/bank.h"
#include "audio/ambience.h"
#include "audio/envelope.h"
#include "audio/morvek2.h"
#include "audio/thunder.h"
#include "audio/thunder/rolling.h"
#include "audio/voice.h"
#include "bench/allocations.h"
#include "pc/audio/loader.h"
#include "pc/audio/output.h"
#include "tests/support/audio_capture.h"
#include "tests/support/audio_clips.h"
#include "tests/support/sound_bank.h"
#include "tests/support/test_paths.h"
#include "tests/support/xa_track.h"

namespace {

using namespace morvek_audio;
namespace bank = morvek_assets::audio::bank;
namespace adpcm = morvek_assets::audio::adpcm;

constexpr uint32_t kRate = 48000;

using morvek_test::vab::looping_bank;

// Fails the run when the loop allocated.
class NoAllocations {
public:
    explicit NoAllocations(benchmark::State& state) : state_(state), before_(morvek_bench::allocations.load()) {}
    ~NoAllocations() {
        const uint64_t n = morvek_bench::allocations.load() - before_;
        state_.counters["allocations"] = double(n);
        if (n != 0) state_.SkipWithError("a frame allocates");
    }

private:
    benchmark::State& state_;
    uint64_t before_;
};

void BM_VoiceFrame(benchmark::State& state) {
    voice::Voice v = *voice::Voice::make(looping_bank(), 0, 127, 64, 60, kRate, false);
    size_t carry = 0;
    NoAllocations guard(state);
    for (auto _ : state) {
        carry += 44100;
        const size_t ticks = carry / kRate;
        carry %= kRate;
        voice::Stereo out;
        benchmark::DoNotOptimize(v.frame(ticks, out));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_VoiceFrame);

void BM_EnvelopeTick(benchmark::State& state) {
    envelope::Envelope e{0x000F | 0x1FC0u << 16};
    NoAllocations guard(state);
    for (auto _ : state) {
        e.tick();
        benchmark::DoNotOptimize(e.level);
    }
}
BENCHMARK(BM_EnvelopeTick);

void BM_ThunderFrame(benchmark::State& state) {
    const auto style = thunder::ThunderStyle(state.range(0));
    thunder::Thunder t = thunder::Thunder::make({77, 1.0f, 0.2f, style}, kRate);
    NoAllocations guard(state);
    // Past its length the clap keeps rendering: the cost does not depend on
    // the time.
    for (auto _ : state) benchmark::DoNotOptimize(t.frame());
    state.SetLabel(std::string(enum_names(style)[size_t(style)]));
}
BENCHMARK(BM_ThunderFrame)->DenseRange(0, 3);

void BM_RollingMake(benchmark::State& state) {
    for (auto _ : state) {
        thunder::Thunder t = thunder::Thunder::make({77, 1.0f, 0.0f, thunder::ThunderStyle::Rolling}, kRate);
        benchmark::DoNotOptimize(&t);
    }
    state.SetLabel("48,000 Hz");
}
BENCHMARK(BM_RollingMake)->Unit(benchmark::kMicrosecond);

void BM_BedFrame(benchmark::State& state) {
    ambience::Bed b = ambience::Bed::make(kRate);
    b.set({1.0f, 1.0f, 0.6f});
    NoAllocations guard(state);
    for (auto _ : state) benchmark::DoNotOptimize(b.frame());
}
BENCHMARK(BM_BedFrame);

// The soundscape's four voices as the mixer renders them, with its ticks.
void BM_SoundscapeFrame(benchmark::State& state) {
    const auto b = looping_bank();
    morvek2::Soundscape s = morvek2::Soundscape::make({b, 30, -1, true}, kRate);
    for (auto& v : s.voices) v = voice::Voice::make(b, 10, 127, 64, 60, kRate, false);
    s.update();
    size_t carry = 0;
    NoAllocations guard(state);
    for (auto _ : state) {
        carry += 44100;
        const size_t ticks = carry / kRate;
        carry %= kRate;
        voice::Stereo sum{};
        for (auto& v : s.voices) {
            voice::Stereo out;
            if (v && v->frame(ticks, out)) {
                sum[0] += out[0];
                sum[1] += out[1];
            }
        }
        s.accumulator += s.tick_rate;
        if (s.accumulator >= s.rate) {
            s.accumulator -= s.rate;
            ++s.tick;
            s.update();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SoundscapeFrame);

// ---------------------------------------------------------------------------
// The whole callback: 64 queued commands, 512 mixed frames and the s16
// writer at 48,000 Hz, as a share of the 10.67 ms period (also each share of
// the full load alone).

namespace output = morvek_pc::audio::output;

constexpr size_t kFrames = 512;
constexpr double kPeriodNs = 1e9 * double(kFrames) / double(kRate);

std::shared_ptr<const morvek_assets::audio::stream::Clip> long_clip() {
    static const auto clip = morvek_test::sine_clip(37800, 500, 37800 * 60, 0.2);
    return clip;
}

struct Load {
    bool voices = false, clips = false, claps = false, music = false, bed = false, soundscape = false;
    size_t voice_count = 24;
    size_t commands = 0;
};

// Keeps the load's sources sounding (between timed callbacks).
void top_up(output::Playback& p, const Load& load) {
    morvek_audio::Mixer& m = p.mixer;
    if (load.clips)
        while (m.clips.size() < 16) m.play_clip(long_clip(), 100, 64, false);
    if (load.claps && (!m.thunder || !m.previous_thunder)) {
        m.thunder_cue(thunder::ThunderCue{1, 0.8f, -0.2f, thunder::ThunderStyle::Rolling});
        m.thunder_cue(thunder::ThunderCue{2, 0.8f, 0.2f, thunder::ThunderStyle::Natural});
    }
    if (load.music && !m.music) m.music_clip(long_clip(), true);
}

void BM_Callback(benchmark::State& state, Load load) {
    output::Channel channel;
    output::Playback p(kRate, 2, output::SampleFormat::S16, channel);
    const auto b = looping_bank();
    p.mixer.set_bank(b);
    if (load.voices)
        for (size_t i = 0; i < load.voice_count; ++i) p.mixer.play(uint16_t(i % 16), 100, uint8_t(i * 5));
    if (load.bed) p.mixer.ambience({1.0f, 1.0f, 0.6f});
    if (load.soundscape) {
        p.mixer.morvek2_ambience({b, 30, -1, true});
        for (auto& v : p.mixer.soundscape->voices) v = voice::Voice::make(b, 10, 127, 64, 60, kRate, false);
    }
    std::vector<uint8_t> buffer(kFrames * 2 * 2);
    double total_ns = 0;
    uint64_t callbacks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        top_up(p, load);
        // Commands of the steady state: voices restarted, levels set.
        for (size_t i = 0; i < load.commands; ++i) {
            output::Command c = !load.voices ? output::Command(output::SetVolume{100})
                                : i % 2 ? output::Command(output::SetMix{96, 96, true})
                                        : output::Command(output::Play{nullptr, uint16_t(i % 16), 100, 64});
            channel.commands.push(std::move(c));
        }
        morvek_audio::Released gone;
        while (channel.released.pop(gone)) gone = morvek_audio::Released{};
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        p.render(buffer);
        total_ns += double(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
        ++callbacks;
        benchmark::DoNotOptimize(buffer.data());
    }
    const double mean = total_ns / double(callbacks ? callbacks : 1);
    state.counters["callback_us"] = mean / 1000.0;
    state.counters["period_percent"] = 100.0 * mean / kPeriodNs;
}
BENCHMARK_CAPTURE(BM_Callback, full_load,
                  Load{true, true, true, true, true, true, 24, 64})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Callback, eight_voices_music,
                  Load{true, false, false, true, false, false, 8, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Callback, voices_only, Load{true, false, false, false, false, false, 24, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Callback, clips_only, Load{false, true, false, false, false, false, 0, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Callback, claps_only, Load{false, false, true, false, false, false, 0, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Callback, commands_only, Load{false, false, false, false, false, false, 0, 64})
    ->Unit(benchmark::kMicrosecond);

// The cost floor: the same number of sources pre-rendered to floats and
// summed into one buffer by SDL's own mixer (gain and sum only).
void BM_SdlMixAudioFormat(benchmark::State& state) {
    const size_t sources = size_t(state.range(0));
    std::vector<std::vector<float>> rendered(sources, std::vector<float>(kFrames * 2));
    for (size_t s = 0; s < sources; ++s)
        for (size_t i = 0; i < kFrames * 2; ++i) rendered[s][i] = 0.01f * float((i * 7 + s * 13) % 50);
    std::vector<float> mix(kFrames * 2);
    for (auto _ : state) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (const auto& src : rendered)
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(mix.data()), reinterpret_cast<const Uint8*>(src.data()),
                               AUDIO_F32SYS, Uint32(mix.size() * 4), SDL_MIX_MAXVOLUME);
        benchmark::DoNotOptimize(mix.data());
    }
    state.counters["period_percent"] = benchmark::Counter(
        kPeriodNs * 1e-9 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SdlMixAudioFormat)->Arg(48)->Unit(benchmark::kMicrosecond);

// Output::send from the main thread, with a buffer rendered now and then.
void BM_OutputSend(benchmark::State& state) {
    auto device = std::make_unique<morvek_test::ManualDevice>(
        output::DeviceConfig{kRate, 2, output::SampleFormat::F32, "F32", std::nullopt});
    morvek_test::ManualDevice* manual = device.get();
    auto out = output::Output::make(std::move(device));
    if (!out) {
        state.SkipWithError(out.error().c_str());
        return;
    }
    uint64_t sent = 0;
    for (auto _ : state) {
        out->send(output::SetMix{96, 96, true});
        if (++sent % 512 == 0) {
            state.PauseTiming();
            manual->render(kFrames);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_OutputSend);

// Music on request: a three-minute track (3,400 sectors, 6.85 million
// frames) from Loader::request to the answer taken by poll, read from a
// CUE/BIN image and decoded on the worker; each iteration a cue one sector
// shorter, so none is a cache hit. Then a cache hit of one track.
struct LongTrack {
    morvek_test::TempDir temp;
    morvek_test::WrittenDisc disc =
        morvek_test::write_xa_disc(temp.path(), "MORVEK/XA/M01.XA", morvek_test::xa_sectors(3400, 1));
};

std::optional<morvek_assets::Result<morvek_pc::audio::loader::Loaded>> wait(morvek_pc::audio::loader::Loader& l) {
    for (;;) {
        if (auto got = l.poll()) return got;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

void BM_LoaderColdRequest(benchmark::State& state) {
    LongTrack track;
    auto loader = morvek_pc::audio::loader::Loader::create(track.disc.cue);
    if (!loader) {
        state.SkipWithError(loader.error().c_str());
        return;
    }
    uint32_t end = 3400;
    for (auto _ : state) {
        loader->request(morvek_assets::audio::stream::Track{"MORVEK/XA/M01.XA", 1, 0, end--, true});
        auto got = wait(*loader);
        if (!got->ok()) state.SkipWithError(got->error().c_str());
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_LoaderColdRequest)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

void BM_LoaderCacheHit(benchmark::State& state) {
    LongTrack track;
    auto loader = morvek_pc::audio::loader::Loader::create(track.disc.cue);
    if (!loader) {
        state.SkipWithError(loader.error().c_str());
        return;
    }
    const morvek_assets::audio::stream::Track t{"MORVEK/XA/M01.XA", 1, 0, 3400, true};
    loader->request(t);
    wait(*loader);
    for (auto _ : state) {
        loader->request(t);
        auto got = wait(*loader);
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_LoaderCacheHit)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
