// The richer clap of the rolling, retro and natural styles: four rumble
// peaks, a small feedback echo of four delay lines, the retro reduction to a
// coarse 11,025 Hz sound and the natural style's train of six crackles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/fields.h"
#include "audio/thunder.h"

namespace morvek_audio::thunder::rolling {

// Delay lengths in seconds; the first and third feed the left side.
inline constexpr std::array<double, 4> kEchoSeconds{0.071, 0.113, 0.179, 0.293};

struct Echo {
    std::vector<float> buffer;
    size_t position = 0;
    float state = 0.0f;

    // max(1, round(seconds x rate)) silent samples.
    static Echo make(double seconds, uint32_t rate);
    MORVEK_FIELDS(buffer, position, state)
};

struct Peak {
    float time = 0.0f;
    float decay = 0.0f;
    float amplitude = 0.0f;
    MORVEK_FIELDS(time, decay, amplitude)
};

struct Pulse {
    float time = 0.0f;
    float width = 0.0f;
    float amplitude = 0.0f;
    MORVEK_FIELDS(time, width, amplitude)
};

struct Rolling {
    std::array<Echo, 4> echoes;
    std::array<float, 4> lows{};    // noise at 45, 180, 900, 4,000 Hz
    std::array<float, 4> alphas{};
    std::array<float, 4> norms{};
    std::array<Peak, 4> peaks{};
    Stereo gains{};
    Stereo held{};
    bool natural = false;
    std::array<Pulse, 6> pulses{};
    uint32_t seed = 1;
    uint32_t count = 0;
    uint32_t rate = 1;
    float echo_smoothing = 0.0f;
    uint32_t hold_counter = 0;
    bool retro = false;

    // The seed's peak draws (and a natural clap's pulse draws) are taken here.
    static Rolling make(const ThunderCue& cue, uint32_t rate);
    Stereo frame();

    MORVEK_FIELDS(echoes, lows, alphas, norms, peaks, gains, held, natural, pulses, seed, count, rate,
                  echo_smoothing, hold_counter, retro)
};

// The rate that retro claps are held down to.
inline constexpr uint32_t kRetroRate = 11025;

}  // namespace morvek_audio::thunder::rolling
