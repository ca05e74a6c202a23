// The console sound processor's ADSR envelope, tick by tick at 44,100 Hz:
// attack, decay and a sustain that holds, rises or falls. There is no
// release: the game never keys a voice off, it lets it end or steals it.
#pragma once

#include <cstdint>

#include "assets/fields.h"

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

    // One step of the envelope generator. Integer only.
    void tick();

    // The sustain runs down to silence.
    bool falling_sustain() const { return phase == Phase::Sustain && (adsr >> 30 & 1u) != 0; }

    bool operator==(const Envelope&) const = default;
    MORVEK_FIELDS(adsr, level, counter, phase)
};

}  // namespace morvek_audio::envelope
