#include "pc/render_effects/hud_layout.h"

#include <algorithm>
#include <cmath>

namespace morvek_pc::render_effects {

namespace {

constexpr float kDesignLines = 240.0f;
constexpr float kHalfDesign = 120.0f;
constexpr float kDesignAspect = 4.0f / 3.0f;
// The widest frame the design spreads to: past 16:9 the HUD would grow with
// the width alone and crowd an ultrawide screen's centre.
constexpr float kWidestSpread = (16.0f / 9.0f) / kDesignAspect;
// Absorbs the rounding of exact ratios (720 lines × 4/3 is 4.0, not 3.99).
constexpr float kWholeSlack = 1.0f / 1024.0f;

// The largest whole step up to `widest`; below one pixel a texel has no
// whole step and the design just fits.
float whole_step(float widest) {
    const float whole = std::floor(widest + kWholeSlack);
    return whole >= 1.0f ? whole : widest;
}

// How much wider than the design's 4:3 the target is.
float widening(uint32_t width, uint32_t height) { return float(width) / float(height) / kDesignAspect; }

}  // namespace

HudLayout HudLayout::spread(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return {};
    const float unit = float(height) / kDesignLines;
    return {unit, whole_step(unit * std::min(widening(width, height), kWidestSpread)), true};
}

HudLayout HudLayout::framed(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return {};
    const float unit = float(height) / kDesignLines;
    return {unit, whole_step(unit * std::min(widening(width, height), 1.0f)), false};
}

std::array<float, 2> HudLayout::place(std::array<float, 2> point, std::array<float, 2> element) const {
    float anchor = 0.0f;
    if (from_edges) anchor = element[1] > 0.0f ? kHalfDesign : element[1] < 0.0f ? -kHalfDesign : 0.0f;
    const float k = scale();
    return {point[0] * k, anchor + (point[1] - anchor) * k};
}

}  // namespace morvek_pc::render_effects
