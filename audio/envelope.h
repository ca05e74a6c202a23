// The console sound processor's ADSR envelope, tick by tick at 44,100 Hz:
// attack, decay and a sustain that holds, rises or falls. There is no
// release: the game never keys a voice off, it lets it end or steals it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "assets/fields.h"
#include "assets/wrap.h"

namespace morvek_audio::envelope {

inline constexpr int32_t kMaxLevel = 32767;

enum class Phase : uint8_t { Attack, Decay, Sustain };
MORVEK_ENUM_NAMES(Phase, "Attack", "Decay", "Sustain")

struct Envelope {
    // The tone's two 16-bit registers, the first in the low half.
    uint32_t adsr = 0;
    int32_t level = 0;     // 0 to 32,767
    uint32_t counter = 0;  // sub-step accumulator, 0 to 32,767
    Phase phase = Phase::Attack;

    // One step of the envelope generator. Integer only; inline, as the
    // voices call it once per 44,100 Hz tick each.
    void tick();

    // The sustain runs down to silence.
    bool falling_sustain() const { return phase == Phase::Sustain && (adsr >> 30 & 1u) != 0; }

    bool operator==(const Envelope&) const = default;
    MORVEK_FIELDS(adsr, level, counter, phase)
};

// ---------------------------------------------------------------------------

namespace detail {

struct Rule {
    bool rising;
    bool exponential;
    int32_t shift;
    int32_t step;
    // Step code + 4 * shift at which the hardware never advances.
    int32_t frozen;
};

inline Rule rule(uint32_t adsr, Phase phase) {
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

}  // namespace detail

inline void Envelope::tick() {
    const detail::Rule r = detail::rule(adsr, phase);
    const int32_t down = std::max(0, r.shift - 11);
    const int32_t up = std::max(0, 11 - r.shift);
    int32_t increment = 32768 >> down;
    int32_t delta;
    if (r.rising) {
        delta = morvek_assets::wrap::shl32(7 - r.step, unsigned(up));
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
        delta = morvek_assets::wrap::shl32(r.step - 8, unsigned(up));
        if (r.exponential) delta = morvek_assets::wrap::sar32(morvek_assets::wrap::mul32(delta, level), 15);
    }
    if (increment == 0 && r.step + 4 * r.shift != r.frozen) increment = 1;

    counter += uint32_t(increment);
    if (counter < 32768) return;
    counter = 0;
    const int32_t next = morvek_assets::wrap::add32(level, delta);
    level = std::clamp(next, 0, kMaxLevel);
    if (phase == Phase::Attack && next > kMaxLevel - 1) {
        phase = Phase::Decay;
    } else if (phase == Phase::Decay && level <= int32_t((adsr & 15u) + 1) * 2048) {
        phase = Phase::Sustain;
    }
}

}  // namespace morvek_audio::envelope
