/*
 * Moves an ADSR level on one tick at a time. Each tick decodes the current phase's settings from
 * the packed register word and adds to a counter; the level moves only when that counter reaches
 * 32,768, so slow rates spread the steps out and fast rates enlarge them. The new level then
 * decides whether attack passes to decay, or decay to sustain.
 */
#include "audio/envelope.h"

#include <algorithm>

#include "assets/wrap.h"

namespace morvek_audio::envelope {

namespace wrap = morvek_assets::wrap;

namespace {

struct Rule {
    bool rising;
    bool exponential;
    int32_t shift;
    int32_t step;
    // Step code + 4 * shift at which the hardware never advances.
    int32_t frozen;
};

Rule rule(uint32_t adsr, Phase phase) {
    switch (phase) {
        case Phase::Attack:
            return {true, (adsr >> 15 & 1u) != 0, int32_t(adsr >> 10 & 31u), int32_t(adsr >> 8 & 3u), 127};
        case Phase::Decay:
            return {false, true, int32_t(adsr >> 4 & 15u), 0, 60};
        case Phase::Sustain:
            break;
    }
    return {(adsr >> 30 & 1u) == 0, (adsr >> 31 & 1u) != 0, int32_t(adsr >> 24 & 31u), int32_t(adsr >> 22 & 3u),
            127};
}

}  // namespace

void Envelope::tick() {
    const Rule r = rule(adsr, phase);
    // Shift 13 gives an increment of 32768 >> 2 = 8192, one step every four ticks; shift 9 steps
    // every tick by four times the base delta.
    const int32_t down = std::max(0, r.shift - 11);
    const int32_t up = std::max(0, 11 - r.shift);
    int32_t increment = 32768 >> down;
    int32_t delta;
    if (r.rising) {
        delta = wrap::shl32(7 - r.step, unsigned(up));
        if (r.exponential && level > 0x6000) {
            if (r.shift < 10) {
                delta /= 4;
            } else if (r.shift == 10) {
                delta /= 2;
                increment = 16384;
            } else {
                increment = 8192 >> down;
            }
        }
    } else {
        delta = wrap::shl32(r.step - 8, unsigned(up));
        // The fall shrinks with the level: a delta of -8 at level 16,384 becomes -4.
        if (r.exponential) delta = wrap::sar32(wrap::mul32(delta, level), 15);
    }
    if (increment == 0 && r.step + 4 * r.shift != r.frozen) increment = 1;

    counter += uint32_t(increment);
    if (counter < 32768) return;
    counter = 0;
    const int32_t next = wrap::add32(level, delta);
    level = std::clamp(next, 0, kMaxLevel);
    if (phase == Phase::Attack && next > kMaxLevel - 1) {
        phase = Phase::Decay;
    } else if (phase == Phase::Decay && level <= int32_t((adsr & 15u) + 1) * 2048) {
        phase = Phase::Sustain;
    }
}

}  // namespace morvek_audio::envelope
