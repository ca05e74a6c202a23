// The native second game's per-update hosts: one update of the test
// cutscene's host with interpolation on (its playback, contacts, face
// textures and snapshot), and the contact history's recording of an
// effects frame of 64 contacts and 32 decals. Both run once per 30 Hz
// update. Measured at load 17-26 (Release, medians of three): the cutscene
// step 3.3 us, the contact recording 2.6 us.
#include <benchmark/benchmark.h>

#include <vector>

#include "pc/morvek2/native/contact.h"
#include "pc/morvek2/native/story.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace effects = morvek_core::morvek2::effects;
namespace native = morvek_pc::morvek2::native;

constexpr uint16_t kFrames = 600;

void BM_Morvek2NativeStoryStep(benchmark::State& state) {
    const native::story::Story start = morvek_test::story_host(kFrames);
    native::story::Story s = start;
    if (!s.interpolate(true).ok()) state.SkipWithError("interpolate");
    for (auto _ : state) {
        if (s.playback.frame >= int16_t(kFrames)) {
            state.PauseTiming();
            s = start;
            (void)s.interpolate(true);
            state.ResumeTiming();
        }
        const auto r = s.step(true);
        if (!r.ok()) state.SkipWithError(r.error().c_str());
        benchmark::DoNotOptimize(s.interpolation);
    }
    state.SetLabel("test cutscene, one actor of 12 parts, interpolation on");
}
BENCHMARK(BM_Morvek2NativeStoryStep);

void BM_Morvek2NativeContactRecord(benchmark::State& state) {
    effects::Frame frame;
    for (int32_t i = 0; i < 64; ++i) frame.contacts.push_back(effects::contact::Ripple{{i * 10, 0, i * 20}, 300});
    for (int32_t i = 0; i < 32; ++i) {
        effects::surface::Quad q;
        q.mark = i % 2 ? effects::surface::Mark::Pool : effects::surface::Mark::Splat;
        q.position = {i * 100, 0, 2000};
        q.sprite = uint8_t(i % 4);
        q.corners = {{{-20, 0, -20}, {20, 0, -20}, {-20, 0, 20}, {20, 0, 20}}};
        q.blend = effects::surface::Blend::Mode1;
        frame.quads.push_back(q);
    }
    native::contact::History h;
    uint64_t tick = 0;
    for (auto _ : state) {
        h.record(++tick, frame);
        benchmark::DoNotOptimize(h.contacts.back());
    }
    state.SetLabel("64 contacts, 32 decals, a full 30-tick queue");
}
BENCHMARK(BM_Morvek2NativeContactRecord);

}  // namespace
