// One note of a sound-bank tone: the tone's sample resampled to the output
// rate with linear interpolation, following its loop, shaped by the console's
// envelope and placed in the stereo field by two fixed gains.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "assets/fields.h"
#include "audio/envelope.h"

namespace morvek_assets::audio::bank {
struct Bank;
}

namespace morvek_audio::voice {

using Bank = morvek_assets::audio::bank::Bank;
using Stereo = std::array<float, 2>;

// Sample and envelope values are 16-bit; both are scaled by this when read.
inline constexpr float kSampleScale = 1.0f / 32768.0f;
// A tone sounds at its centre note with this rate.
inline constexpr double kBaseRate = 44100.0;

struct Voice {
    envelope::Envelope envelope;
    // A voice keeps its bank alive.
    std::shared_ptr<const Bank> bank;
    size_t sample = 0;
    double position = 0.0;
    double step = 0.0;
    Stereo gains{};
    // Interface sounds keep playing while the mixer is paused.
    bool ui = false;

    // Tone = program * 16 + tone index. None when the tone does not resolve
    // to a sample with data. Velocities above 127 amplify.
    static std::optional<Voice> make(std::shared_ptr<const Bank> bank, uint16_t tone, uint8_t velocity, uint8_t pan,
                                     uint8_t note, uint32_t rate, bool ui);
    // Levels: left in the low byte, right in the high byte, 0 to 127 each
    // (not limited: more amplifies).
    static std::optional<Voice> stereo(std::shared_ptr<const Bank> bank, uint16_t tone, uint16_t levels, uint8_t note,
                                       uint32_t rate);

    // The next output frame after `ticks` envelope steps into `out`; false
    // once the voice has ended (its caller drops it). The flag and the
    // frame come back apart: an optional pair costs the audio loop a stall.
    bool frame(size_t ticks, Stereo& out);
    std::optional<Stereo> frame(size_t ticks) {
        Stereo out;
        if (!frame(ticks, out)) return std::nullopt;
        return out;
    }

    MORVEK_FIELDS(envelope, bank, sample, position, step, gains, ui)
};

}  // namespace morvek_audio::voice
