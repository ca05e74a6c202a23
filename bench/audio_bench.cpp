// The synthesis of one output frame on the audio thread: a voice, an
// envelope step, the thunder styles, the ambience bed and the soundscape's
// voices, each in ns per frame; and the one allocation of a rolling clap.
// Every frame benchmark counts its heap allocations, which must be none.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "assets/audio/bank.h"
#include "audio/ambience.h"
#include "audio/envelope.h"
#include "audio/morvek2.h"
#include "audio/thunder.h"
#include "audio/thunder/rolling.h"
#include "audio/voice.h"
#include "bench/allocations.h"
#include "tests/support/sound_bank.h"

namespace {

using namespace morvek_audio;
namespace bank = morvek_assets::audio::bank;
namespace adpcm = morvek_assets::audio::adpcm;

constexpr uint32_t kRate = 48000;

// A looping sine at the base rate whose sustain never ends.
std::shared_ptr<const bank::Bank> looping_bank() {
    adpcm::Sample s;
    for (int i = 0; i < 700; ++i) s.samples.push_back(int16_t(20000 * std::sin(2 * std::numbers::pi * i / 100.0)));
    s.loop_start = 0;
    bank::Program p{.volume = 127, .tones = {}};
    for (size_t t = 0; t < 16; ++t)
        p.tones.push_back(bank::Tone{.volume = 127, .center = 60, .adsr = {0x000F, 0x1FC0}, .sample = 1});
    return morvek_test::vab::memory_bank({p}, {s});
}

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
        benchmark::DoNotOptimize(v.frame(ticks));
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
            if (!v) continue;
            if (const auto out = v->frame(ticks)) {
                sum[0] += (*out)[0];
                sum[1] += (*out)[1];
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

}  // namespace
