/*
 * Turns rumble requests into effects and reads motor values back from them by tick. request() and
 * native() build an Effect of one or two motors; levels() evaluates it at a tick, and
 * next_change() steps through levels() to find when the values next differ. The effect functions
 * keep no state: the caller supplies ticks counted from the effect's start.
 */
#include "pc/controls/rumble.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace morvek_pc::controls::rumble {

uint64_t steady_milliseconds() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t ticks(uint16_t updates) {
    // Both divisions round up, so a non-zero duration lasts at least one tick: 1 update is 34 ms
    // and 1 tick, 3 updates are 100 ms and 2 ticks.
    const uint64_t ms = (uint64_t(updates) * 1000 + 29) / 30;
    return uint32_t((ms + kTickMs - 1) / kTickMs);
}

namespace {

uint16_t magnitude(double value) {
    if (!(value > 0)) return 0;  // NaN too
    return uint16_t(std::min(value, 65535.0));
}

// The envelope of one motor at a tick of its own (0 outside it).
double envelope(const BaseEffect& base, uint64_t tick) {
    // The start is tested first because the unsigned subtraction would wrap.
    if (tick < base.start || tick - base.start >= base.length) return 0;
    const uint64_t t = tick - base.start;
    if (t < base.attack) return double(t) / double(base.attack);
    if (base.fade != 0 && t + base.fade >= base.length) return double(base.length - 1 - t) / double(base.fade);
    return 1;
}

}  // namespace

Effect request(uint8_t strength, uint16_t pulse, uint16_t fade, float gain) {
    const uint32_t attack = ticks(pulse);
    const uint32_t falling = ticks(fade);
    // The extra tick is the peak: attack 2 and fade 2 give length 5 and the envelope 0, 0.5, 1,
    // 0.5, 0.
    const uint32_t length = attack + falling + 1;
    Effect out;
    out.ticks = length;
    // 257 spreads strength 255 to the full 65535; a gain above 1 is cut there.
    out.motors.push_back(BaseEffect{Motor::Strong, magnitude(double(strength) * 257 * double(gain)), 0, length, attack,
                                    falling});
    if (pulse != 0) out.motors.push_back(BaseEffect{Motor::Weak, magnitude(65535.0 * double(gain)), 0, attack, 0, 0});
    return out;
}

Effect native(uint16_t small, uint16_t large) {
    Effect out;
    out.ticks = kNativeTicks;
    out.repeat = true;
    out.motors = {BaseEffect{Motor::Weak, small, 0, kNativeTicks, 0, 0},
                  BaseEffect{Motor::Strong, large, 0, kNativeTicks, 0, 0}};
    return out;
}

std::array<uint16_t, 2> levels(const Effect& effect, uint64_t tick) {
    if (effect.ticks == 0) return {0, 0};
    if (effect.repeat) {
        tick %= effect.ticks;
    } else if (tick >= effect.ticks) {
        return {0, 0};
    }
    std::array<uint16_t, 2> out{};
    for (const BaseEffect& base : effect.motors) {
        auto& motor = out[base.motor == Motor::Strong ? 0 : 1];
        const auto value = uint16_t(std::lround(double(base.magnitude) * envelope(base, tick)));
        motor = std::max(motor, value);
    }
    return out;
}

std::optional<uint64_t> next_change(const Effect& effect, uint64_t tick) {
    if (effect.ticks == 0) return std::nullopt;
    const auto now = levels(effect, tick);
    // A repeating effect shows every value within one period; a one-shot
    // one ends at its length.
    const uint64_t last = effect.repeat ? tick + effect.ticks : std::max<uint64_t>(effect.ticks, tick + 1);
    // Only values are compared, so a one-shot effect already at (0, 0) gives none at its end.
    for (uint64_t t = tick + 1; t <= last; ++t)
        if (levels(effect, t) != now) return t;
    return std::nullopt;
}

}  // namespace morvek_pc::controls::rumble
