/*
 * Synthesises a stereo bed of rain and wind one frame at a time from pseudo-random noise. make
 * derives the filter constants from the sample rate and has to come first; set gives target
 * levels, and each call of frame moves the current levels toward them, advances the filters and
 * mixes. Seed, gust and filter memories carry over between frames, so the output depends on the
 * sequence of calls.
 */
#include "audio/ambience.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/thunder.h"

namespace morvek_audio::ambience {

// A xorshift step that updates the caller's state in place; a state of 0 would stay 0 for good.
float noise(uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return thunder::draw_value(x);
}

Bed Bed::make(uint32_t rate) {
    Bed b;
    const uint32_t r = std::max(rate, 1u);
    b.rate = float(r);
    constexpr std::array<float, 3> kHz{130, 1100, 6500};
    for (size_t k = 0; k < 3; ++k) {
        b.alphas[k] = thunder::one_pole(kHz[k], r);
        b.norms[k] = thunder::noise_norm(b.alphas[k]);
    }
    // Levels close about 63% of the gap to a target in 0.35 seconds, whatever the rate; gusts use
    // 0.8 seconds.
    b.fast_smoothing = float(1.0 - std::exp(-1.0 / (0.35 * double(r))));
    b.slow_smoothing = float(1.0 - std::exp(-1.0 / (0.8 * double(r))));
    return b;
}

void Bed::set(const Levels& next) {
    // NaN is caught separately because clamp would let it through, and it would then stick in the
    // levels.
    for (size_t k = 0; k < 3; ++k) targets[k] = std::isnan(next[k]) ? 0.0f : std::clamp(next[k], 0.0f, 1.0f);
}

bool Bed::faded() const {
    // Exposure is left out since it only scales rain and wind. The smoothed levels merely approach
    // 0, hence a threshold.
    return targets[0] == 0.0f && targets[1] == 0.0f && std::max(levels[0], levels[1]) < kSilentLevel;
}

Stereo Bed::frame() {
    for (size_t k = 0; k < 3; ++k) levels[k] += fast_smoothing * (targets[k] - levels[k]);
    const float rain = levels[0], wind = levels[1], exposure = levels[2];

    const float u = noise(seed);
    gust += slow_smoothing * (u - gust);

    // Retuned every 128 frames, which spares a sine per frame; a gust of 0 gives c = 0.5 and f =
    // 470 Hz.
    if (frame_count % 128 == 0) {
        const float c = std::clamp(60.0f * gust + 0.5f, 0.0f, 1.0f);
        const float f = 240.0f + 460.0f * c;
        whistle_coefficient = 2.0f * std::sin(std::numbers::pi_v<float> * f / rate);
    }
    ++frame_count;
    const float k = whistle_coefficient;
    const float g = std::clamp(1.0f + 45.0f * gust, 0.6f, 1.4f);

    // Both channels share the gust but draw their own noise, which keeps left and right different.
    const float nl = noise(seed);
    const float nr = noise(seed);

    // The low state is updated first and its new value enters the band update; 0.18 is the
    // damping.
    whistle_low_left += k * whistle_band_left;
    whistle_band_left += k * (nl - whistle_low_left - 0.18f * whistle_band_left);
    whistle_low_right += k * whistle_band_right;
    whistle_band_right += k * (nr - whistle_low_right - 0.18f * whistle_band_right);

    left_low += alphas[0] * (nl - left_low);
    left_mid += alphas[1] * (nl - left_mid);
    left_high += alphas[2] * (nl - left_high);
    right_low += alphas[0] * (nr - right_low);
    right_mid += alphas[1] * (nr - right_mid);
    right_high += alphas[2] * (nr - right_high);
    const float l130 = left_low * norms[0], l1100 = left_mid * norms[1], l6500 = left_high * norms[2];
    const float r130 = right_low * norms[0], r1100 = right_mid * norms[1], r6500 = right_high * norms[2];

    // At zero exposure 28% of the rain and 25% of the wind remain. Wind takes the gust factor
    // squared, so it swings more, from 0.36 to 1.96.
    const float hiss = g * rain * (0.28f + 0.72f * exposure);
    const float whistle = g * g * wind * (0.25f + 0.75f * exposure);
    const float m = 0.035f * exposure + 0.015f;

    const float left = whistle * (0.18f * whistle_band_left + 0.05f * l130 + 0.015f * l1100) +
                       hiss * (0.035f * l130 + m * l1100 + 0.025f * exposure * l6500);
    const float right = whistle * (0.18f * whistle_band_right + 0.05f * r130 + 0.015f * r1100) +
                        hiss * (0.035f * r130 + m * r1100 + 0.025f * exposure * r6500);
    return {left, right};
}

}  // namespace morvek_audio::ambience
