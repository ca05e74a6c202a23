/*
 * Turns a cue into a clap and renders it one stereo frame at a time. make takes its random choices
 * from the seed first and leaves the generator where they ended, so frame's noise carries on from
 * there. Each frame filters one noise draw into four bands, shapes them by elapsed time and feeds
 * the result through the echo lines. Filters, echoes and frame count persist between calls, so
 * frames must be taken in order.
 */
#include "audio/thunder/rolling.h"

#include <algorithm>
#include <cmath>

namespace morvek_audio::thunder::rolling {

namespace {

uint32_t xorshift(uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

float draw(uint32_t& x) {
    x = xorshift(x);
    return draw_value(x);
}

float unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

Echo Echo::make(double seconds, uint32_t rate) {
    Echo e;
    e.buffer.assign(size_t(std::max(1L, std::lround(seconds * double(rate)))), 0.0f);
    return e;
}

Rolling Rolling::make(const ThunderCue& cue, uint32_t rate) {
    Rolling r;
    r.rate = std::max(rate, 1u);
    // Zero stays zero in xorshift and would hold the noise at -1, so the lowest bit is set; seeds
    // 6 and 7 therefore give the same clap.
    uint32_t x = cue.seed | 1u;
    // The order of the draws decides how a seed sounds; an extra or swapped draw changes its clap.
    const float r1 = draw(x), r2 = draw(x), r3 = draw(x), r4 = draw(x), r5 = draw(x), r6 = draw(x), r7 = draw(x);
    r.peaks = {Peak{0.0f, 3.5f + 0.7f * r1, 0.85f}, Peak{0.85f + 0.35f * r2, 3.5f + 0.7f * r3, 0.45f},
               Peak{1.7f + 0.35f * r4, 3.5f + 0.7f * r5, 0.35f}, Peak{2.55f + 0.35f * r6, 3.5f + 0.7f * r7, 0.25f}};
    r.natural = cue.style == ThunderStyle::Natural;
    if (r.natural) {
        for (size_t k = 0; k < r.pulses.size(); ++k) {
            Pulse& p = r.pulses[k];
            if (k > 0) {
                const float time_draw = draw(x);
                p.time = 0.21f * float(k) + 0.1f * time_draw;
            }
            const float width_draw = draw(x);
            p.width = 0.1f + 0.11f * (width_draw + 1.0f);
            const float amplitude_draw = draw(x);
            p.amplitude = (0.55f + 0.25f * amplitude_draw) / (1.0f + 0.28f * float(k));
        }
    }
    r.seed = x;
    for (size_t j = 0; j < 4; ++j) r.echoes[j] = Echo::make(kEchoSeconds[j], r.rate);
    constexpr std::array<float, 4> kNoiseHz{45, 180, 900, 4000};
    for (size_t j = 0; j < 4; ++j) {
        r.alphas[j] = one_pole(kNoiseHz[j], r.rate);
        r.norms[j] = noise_norm(r.alphas[j]);
    }
    r.gains = stereo_gains(cue);
    r.echo_smoothing = one_pole(1500, r.rate);
    r.retro = cue.style == ThunderStyle::Retro;
    return r;
}

Stereo Rolling::frame() {
    const float noise = draw(seed);
    std::array<float, 4> n;
    for (size_t j = 0; j < 4; ++j) {
        lows[j] += alphas[j] * (noise - lows[j]);
        n[j] = lows[j] * norms[j];
    }
    const float n45 = n[0], n180 = n[1], n900 = n[2], n4000 = n[3];
    const float t = float(count) / float(rate);
    ++count;

    float env = 0.0f;
    for (const Peak& p : peaks) {
        const float d = t - p.time;
        // Before the peak d is negative and the rise factor is 0; past the decay fall is 0.
        // Halfway through the decay fall is 0.5, leaving a quarter of the amplitude.
        const float fall = unit(1.0f - d / p.decay);
        env += p.amplitude * unit(d / 0.08f) * fall * fall;
    }

    float dry;
    if (!natural) {
        dry = 0.15f * n4000 * std::min(1.0f, t / 0.006f) * std::max(0.0f, 1.0f - t / 0.23f) +
              env * (0.19f * n45 + 0.12f * n180 + 0.025f * n900);
    } else {
        float crackle = 0.0f;
        for (const Pulse& p : pulses) {
            const float d = t - p.time;
            const float fall = unit(1.0f - d / p.width);
            crackle += p.amplitude * unit(d / 0.002f) * fall * fall;
        }
        dry = env * ((0.16f - 0.1f * std::min(1.0f, t / 3.0f)) * n180 + 0.22f * n45 + 0.018f * n900) +
              crackle * (0.22f * (n4000 - n900) + 0.12f * n900 + 0.1f * n180);
    }

    // Every line is read before any is written: the network feeds back.
    for (Echo& e : echoes) e.state += echo_smoothing * (e.buffer[e.position] - e.state);
    // Half the sum, not a quarter: the differences from it then carry the same energy as the
    // states. States 1, 0, 0, 0 give -0.5, 0.5, 0.5, 0.5, and the factor 0.74 makes the echo die
    // away.
    const float mean = 0.5f * (echoes[0].state + echoes[1].state + echoes[2].state + echoes[3].state);
    for (Echo& e : echoes) {
        e.buffer[e.position] = 0.74f * (mean - e.state) + 0.3f * dry;
        if (++e.position >= e.buffer.size()) e.position = 0;
    }

    // Full level until 8.5 s, then down to silence at 10 s.
    const float fade = unit((10.0f - t) / 1.5f);
    float left = fade * (0.7f * dry + 0.5f * (echoes[0].state + echoes[2].state));
    float right = fade * (0.7f * dry + 0.5f * (echoes[1].state + echoes[3].state));
    if (retro) {
        // The remainder carries over, so the hold keeps its average rate: at 44,100 Hz held
        // changes every fourth frame, at 48,000 Hz after four or five.
        hold_counter += kRetroRate;
        if (hold_counter >= rate) {
            hold_counter %= rate;
            held = {std::round(left * 128.0f) / 128.0f, std::round(right * 128.0f) / 128.0f};
        }
        left = held[0];
        right = held[1];
    }
    return {left * gains[0], right * gains[1]};
}

}  // namespace morvek_audio::thunder::rolling
