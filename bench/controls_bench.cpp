// The bindings' per-input lookups (a held key's pad bit, the movement of the
// sticks), the touch overlay's layout and sample of one frame of play with
// three fingers down, reading a whole controls.json, and the controls
// object: a key event, the masks of one update with three keys held and a
// pad's stick and button down, and a poll that drains 64 controller events
// of a virtual pad through SDL's queue.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/game/game.h"
#include "pc/controls/bindings.h"
#include "pc/controls/controls.h"
#include "pc/settings/vibration.h"
#include "pc/touch/overlay.h"
#include "tests/support/virtual_pad.h"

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

// Controls with no controls.json and only virtual gamepads.
morvek_pc::controls::Controls bench_controls() {
    setenv("MORVEK_CONTROLS", "/nonexistent/morvek-bench/controls.json", 1);
    setenv("SDL_JOYSTICK_HIDAPI", "0", 1);
    return morvek_pc::controls::Controls::create();
}

void BM_ControlsKey(benchmark::State& state) {
    auto c = bench_controls();
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.key(Key::KeyJ, true));
        benchmark::DoNotOptimize(c.key(Key::KeyJ, false));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
BENCHMARK(BM_ControlsKey);

// Three keys held (one bound to a direction) and a pad with the left stick
// pushed and cross down: the masks the shell takes once per update.
template <bool kWalking>
void BM_ControlsUpdateMask(benchmark::State& state) {
    auto c = bench_controls();
    morvek_test::VirtualPad pad;
    c.poll(true);
    pad.move(SDL_CONTROLLER_AXIS_LEFTX, 0.7f);
    pad.press(SDL_CONTROLLER_BUTTON_A);
    c.poll(true);
    for (Key k : {Key::KeyJ, Key::KeyE, Key::AltLeft}) c.key(k, true);
    if (!c.active) state.SkipWithError("the pad is in use");
    for (auto _ : state) {
        if constexpr (kWalking)
            benchmark::DoNotOptimize(c.walking_buttons(20));
        else
            benchmark::DoNotOptimize(c.buttons());
    }
}
BENCHMARK(BM_ControlsUpdateMask<true>)->Name("BM_ControlsWalkingButtons");
BENCHMARK(BM_ControlsUpdateMask<false>)->Name("BM_ControlsButtons");

void BM_ControlsPoll64Events(benchmark::State& state) {
    auto c = bench_controls();
    morvek_test::VirtualPad pad;
    c.poll(true);
    pad.move(SDL_CONTROLLER_AXIS_LEFTX, 0.2f);
    c.poll(true);
    for (auto _ : state) {
        state.PauseTiming();
        // 48 axis changes and 16 button events; SDL queues a joystick event
        // beside each controller event, which the poll skips.
        for (int i = 0; i < 16; ++i) {
            pad.move(SDL_CONTROLLER_AXIS_LEFTX, (i & 1) ? 0.8f : -0.8f);
            pad.move(SDL_CONTROLLER_AXIS_LEFTY, (i & 2) ? 0.6f : -0.6f);
            pad.move(SDL_CONTROLLER_AXIS_RIGHTX, (i & 1) ? 0.3f : -0.3f);
            if (i & 1)
                pad.release(SDL_CONTROLLER_BUTTON_X);
            else
                pad.press(SDL_CONTROLLER_BUTTON_X);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(c.poll(true));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(BM_ControlsPoll64Events)->Unit(benchmark::kMicrosecond);

// Rumble: the update's request list of four, the last for the player, and
// the per-poll step of a playing effect on a pad with motors.
void BM_RumbleFeedback(benchmark::State& state) {
    auto c = bench_controls();
    morvek_core::game::Game game;
    game.player = 2;
    using morvek_core::effects::RumbleAction;
    game.effects.rumble(1, RumbleAction::Hit, 200, 3, 6);
    game.effects.rumble(2, RumbleAction::Landing, 120, 0, 9);
    game.effects.rumble(0, RumbleAction::Attack, 80, 3, 3);
    game.effects.rumble(2, RumbleAction::Damage, 250, 6, 12);
    morvek_pc::settings::vibration::Vibration vibration;
    vibration.actions[RumbleAction::Damage] = 80;
    for (auto _ : state) c.feedback(game, true, vibration);  // no pad: the effect described, not sent
}
BENCHMARK(BM_RumbleFeedback);

void BM_RumblePollStep(benchmark::State& state) {
    auto c = bench_controls();
    morvek_test::RumbleRecorder motors;
    morvek_test::VirtualPad pad("Bench motors", 0x1234, std::nullopt, &motors);
    c.poll(true);
    pad.press(SDL_CONTROLLER_BUTTON_A);
    c.poll(true);
    if (!c.active) state.SkipWithError("the pad is in use");
    uint64_t now = 0;
    c.clock = [&] { return now; };
    // A long effect whose motors change every 50 ms tick: a send per tick.
    c.play_feedback(morvek_pc::controls::rumble::request(255, 65535, 65535, 1));
    for (auto _ : state) {
        now += 17;
        benchmark::DoNotOptimize(c.poll(true));
        if (!c.rumble.effect || c.rumble.effect->finished)
            c.play_feedback(morvek_pc::controls::rumble::request(255, 65535, 65535, 1));
    }
    state.counters["sends"] = double(motors.sent.size()) / double(state.iterations());
    c.stop_rumble();
}
BENCHMARK(BM_RumblePollStep);

}  // namespace
