// The bindings' per-input lookups (a held key's pad bit, the movement of the
// sticks), the touch overlay's layout and sample of one frame of play with
// three fingers down, and reading a whole controls.json.
#include <benchmark/benchmark.h>

#include <string>

#include "pc/controls/bindings.h"
#include "pc/touch/overlay.h"

namespace {

using namespace morvek_pc::controls::bindings;
namespace touch = morvek_pc::touch;

void BM_BindingsKey(benchmark::State& state) {
    const Bindings b = Bindings::defaults();
    // The last target's key: the longest walk.
    for (auto _ : state) benchmark::DoNotOptimize(b.key(Key::KeyB));
}
BENCHMARK(BM_BindingsKey);

void BM_MovementStick(benchmark::State& state) {
    const Bindings b = Bindings::defaults();
    std::array<Vec2, 2> sticks{{{0.3f, 0.6f}, {0.1f, 0.0f}}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(sticks);
        benchmark::DoNotOptimize(b.movement_stick(sticks, 20));
    }
}
BENCHMARK(BM_MovementStick);

void BM_TouchFrame(benchmark::State& state) {
    touch::Overlay o;
    const touch::Settings settings{touch::Visibility::Always, 100, 55, false};
    const touch::Rect screen{{0, 0}, {1920, 1080}};
    o.layout(screen, settings, touch::kModePlay, false, true);
    uint64_t finger = 0;
    for (const char* label : {"Move", "Jump", "Camera"})
        for (const touch::Control& c : o.controls)
            if (c.label == label) o.event(++finger, touch::Phase::Started, c.center[0] + 5, c.center[1] - 5);
    if (o.fingers.size() != 3) state.SkipWithError("three fingers down");
    for (auto _ : state) {
        o.layout(screen, settings, touch::kModePlay, false, true);
        benchmark::DoNotOptimize(o.sample());
    }
}
BENCHMARK(BM_TouchFrame);

void BM_ReadControlsFile(benchmark::State& state) {
    const std::string text = Bindings::defaults().to_text();
    for (auto _ : state) {
        auto b = Bindings::read(text);
        benchmark::DoNotOptimize(b);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadControlsFile);

}  // namespace
