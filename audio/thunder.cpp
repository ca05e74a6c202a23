/*
 * Synthesises a thunder clap from seeded noise and hides its two kinds behind one type. A simple
 * clap is computed here: three low-pass filters share one noise value per frame, and a fading
 * envelope shapes their mix. A rolling clap lives on the heap and is only forwarded to. Both kinds
 * count their frames, and finished() compares that count with a fixed length in seconds.
 */
#include "audio/thunder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/thunder/rolling.h"

namespace morvek_audio::thunder {

namespace {

// Limits into [lo, hi]; not-a-number (a restored state may hold one) is 0.
float limit(float v, float lo, float hi) { return std::isnan(v) ? 0.0f : std::clamp(v, lo, hi); }

uint32_t lcg(uint32_t s) { return s * 1664525u + 1013904223u; }

}  // namespace

// Panning only turns down the far side: pan 0.5 at full intensity gives 0.5 left and 1 right.
Stereo stereo_gains(const ThunderCue& cue) {
    const float i = limit(cue.intensity, 0.0f, 1.0f);
    const float p = limit(cue.pan, -1.0f, 1.0f);
    return {i * (1.0f - std::max(p, 0.0f)), i * (1.0f + std::min(p, 0.0f))};
}

float one_pole(float hz, uint32_t rate) {
    return float(1.0 - std::exp(-2.0 * std::numbers::pi * double(hz) / double(std::max(rate, 1u))));
}

// Low-passing white noise with this coefficient scales its power by alpha / (2 - alpha); the root
// of the inverse restores the level. Alpha must be above 0.
float noise_norm(float alpha) { return std::sqrt((2.0f - alpha) / alpha); }

Simple Simple::make(const ThunderCue& cue, uint32_t rate) {
    Simple s;
    s.gains = stereo_gains(cue);
    s.seed = cue.seed;
    s.rate = std::max(rate, 1u);
    s.alphas = {one_pole(65, s.rate), one_pole(350, s.rate), one_pole(1800, s.rate)};
    return s;
}

Stereo Simple::frame() {
    seed = lcg(seed);
    const float r = draw_value(seed);
    const float t = float(count) / float(rate);
    ++count;
    for (size_t k = 0; k < 3; ++k) lows[k] += alphas[k] * (r - lows[k]);
    const float attack = std::min(1.0f, t / 0.04f);
    const float long_tail = std::max(0.0f, 1.0f - t / 6.0f);
    const float short_tail = std::max(0.0f, 1.0f - t / 0.28f);
    // The long tail is squared, so it stands at a quarter after three seconds and reaches zero at
    // six; the brightest band is gone after 0.28 seconds.
    const float v =
        attack * ((2.8f * lows[0] + 0.6f * lows[1]) * long_tail * long_tail + 0.25f * lows[2] * short_tail);
    return {v * gains[0], v * gains[1]};
}

Thunder::Thunder(Simple s) : clap_(s) {}
Thunder::Thunder(std::unique_ptr<rolling::Rolling> r) : clap_(std::move(r)) {}
Thunder::Thunder(Thunder&&) noexcept = default;
Thunder& Thunder::operator=(Thunder&&) noexcept = default;
Thunder::~Thunder() = default;

Thunder Thunder::make(const ThunderCue& cue, uint32_t rate) {
    if (cue.style == ThunderStyle::Simple) return Thunder(Simple::make(cue, rate));
    return Thunder(std::make_unique<rolling::Rolling>(rolling::Rolling::make(cue, rate)));
}

Stereo Thunder::frame() {
    if (auto* s = std::get_if<Simple>(&clap_)) return s->frame();
    return std::get<1>(clap_)->frame();
}

bool Thunder::finished() const {
    // The product is formed in 64 bits, so a high rate cannot wrap it.
    if (const auto* s = std::get_if<Simple>(&clap_)) return uint64_t(s->count) >= uint64_t(kSimpleSeconds) * s->rate;
    const rolling::Rolling& r = *std::get<1>(clap_);
    return uint64_t(r.count) >= uint64_t(kRollingSeconds) * r.rate;
}

}  // namespace morvek_audio::thunder
