// The weather bed: rain hiss and a gusting, whistling wind synthesised from
// white noise, shaped by how exposed the listener is to the open sky. No
// recorded sample is used.
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"

namespace morvek_audio::ambience {

using Stereo = std::array<float, 2>;
// Rain, wind, exposure.
using Levels = std::array<float, 3>;

inline constexpr uint32_t kNoiseSeed = 0x728AC91D;
// A faded bed below this level is dropped.
inline constexpr float kSilentLevel = 0.00001f;

struct Bed {
    float rate = 0.0f;
    Levels targets{};
    Levels levels{};
    uint32_t seed = kNoiseSeed;
    float gust = 0.0f;
    float whistle_coefficient = 0.0f;
    uint32_t frame_count = 0;
    std::array<float, 3> alphas{};  // 130, 1,100, 6,500 Hz
    std::array<float, 3> norms{};
    float fast_smoothing = 0.0f;
    float slow_smoothing = 0.0f;
    float whistle_low_left = 0.0f;
    float whistle_band_left = 0.0f;
    float whistle_low_right = 0.0f;
    float whistle_band_right = 0.0f;
    float left_low = 0.0f;
    float left_mid = 0.0f;
    float left_high = 0.0f;
    float right_low = 0.0f;
    float right_mid = 0.0f;
    float right_high = 0.0f;

    static Bed make(uint32_t rate);
    // Each level limited to 0 ... 1; not-a-number (from a restored weather
    // state) is 0.
    void set(const Levels& levels);
    Stereo frame();
    // Both targets are 0 and the smoothed rain and wind have faded out.
    bool faded() const;

    MORVEK_FIELDS(rate, targets, levels, seed, gust, whistle_coefficient, frame_count, alphas, norms, fast_smoothing,
                  slow_smoothing, whistle_low_left, whistle_band_left, whistle_low_right, whistle_band_right,
                  left_low, left_mid, left_high, right_low, right_mid, right_high)
};

// The bed's noise generator: one xorshift step, then the value in -1 ... 1.
float noise(uint32_t& state);

}  // namespace morvek_audio::ambience
