/*
 * Computes the light for one minute of the day from the sky settings, without keeping any state.
 * The minute becomes an angle on a tilted circle, and the height on that circle decides whether
 * sun or moon shines and drives every fade. Clock::sample calls it with its blended minute.
 */
#include "pc/visuals/sky.h"

#include <algorithm>
#include <cmath>

namespace morvek_pc::visuals::sky {

namespace {

constexpr double kDay = 1440;  // minutes
// Sunrise, at phase 0.
constexpr double kSunrise = 360;
constexpr float kTurn = 6.28318548f;
constexpr float kDegree = 0.0174532924f;
// The sun's path, tilted 30 degrees from the vertical.
constexpr float kTiltY = 0.866025448f;
constexpr float kTiltZ = 0.49999997f;
// Caps of the sky settings.
constexpr uint16_t kStrongest = 200;
constexpr uint16_t kFullAmbient = 100;
constexpr uint16_t kFullRelight = 100;

float clamp01(float x) { return std::min(1.0f, std::max(0.0f, x)); }
float smooth(float t) { return (3.0f - 2.0f * t) * t * t; }

}  // namespace

Daylight Daylight::at(double minutes, const settings::sky::Sky& sky) {
    Daylight d;
    double a = std::fmod(minutes - kSunrise, kDay);
    // fmod keeps the sign of its input, so minutes before sunrise need a day added: midnight gives
    // -360, then 1080, three quarters of a turn.
    if (a < 0) a += kDay;
    const float phase = float(a / kDay) * kTurn;
    const float heading = float(sky.heading) * kDegree;
    const float bx = std::cos(phase), by = -kTiltY * std::sin(phase), bz = kTiltZ * std::sin(phase);
    const float sx = std::cos(heading) * bx + std::sin(heading) * bz;
    const float sy = by;
    const float sz = -std::sin(heading) * bx + std::cos(heading) * bz;
    float strength = 0, divisor = 1;
    // Negative y is up, so at noon, a quarter turn, sy is about -0.87 and the sun shines. Below
    // the horizon the vector is negated, which puts the moon opposite the sun.
    if (sy <= 0) {
        d.direction = {sx, sy, sz};
        const float t = clamp01(-sy / 0.6f);
        const float u = smooth(t);
        d.color = {(1 - u) + u, 0.96f * u + 0.42f * (1 - u), 0.86f * u + 0.18f * (1 - u)};
        strength = float(std::min(sky.sun, kStrongest));
        divisor = 125;
    } else {
        d.direction = {-sx, -sy, -sz};
        d.color = {0.58f, 0.72f, 1.0f};
        strength = float(std::min(sky.moon, kStrongest));
        divisor = 400;
    }
    // Intensity falls to zero at the horizon, which hides the jump in direction and colour when
    // sun and moon swap.
    const float g = smooth(clamp01(4 * std::fabs(sy)));
    d.intensity = strength / divisor * g;
    const float h1 = smooth(clamp01(-2 * sy));
    // Daylight starts with the sun slightly below the horizon (sy 0.18) and is full at sy -0.22.
    const float h2 = smooth(clamp01((0.18f - sy) / 0.4f));
    d.day = h2;
    d.ambient = (float(std::min(sky.day_ambient, kFullAmbient)) * h2 +
                 (1 - h2) * float(std::min(sky.night_ambient, kFullAmbient))) /
                100;
    d.shade = 0.65f - 0.5f * h2;
    // The warm tint exists only in twilight: h2 removes it at night and h1 once the sun is high.
    const float w = (1 - h1) * h2 * 0.7f;
    d.sky = {0.5f * w + (1 - w) * (0.14f * h2 + 0.0007f * (1 - h2)),
             0.15f * w + (1 - w) * (0.28f * h2 + 0.0014f * (1 - h2)),
             0.045f * w + (1 - w) * (0.45f * h2 + 0.004f * (1 - h2))};
    d.relight = float(std::min(sky.relighting, kFullRelight)) * h2 / 100;
    return d;
}

}  // namespace morvek_pc::visuals::sky
