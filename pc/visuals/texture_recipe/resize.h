// Exact resampling of RGBA8 images: nearest sample, or a separable
// convolution in fixed point over premultiplied bytes, so that the same
// input gives the same bytes on every machine.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/visuals/pixels.h"

namespace morvek_pc::visuals::texture_recipe {

enum class Filter : uint8_t { nearest, bilinear, bicubic, lanczos };

namespace resize {

// The coefficients of one output sample along one axis, 22 fractional
// bits (1.0 is 4,194,304), applied from source index `start` on.
struct Weights {
    uint32_t start = 0;
    std::vector<int32_t> taps;
    bool operator==(const Weights&) const = default;
};

inline constexpr int kFractionBits = 22;

// The kernel's value at distance x; `nearest` has none and gives 0.
double kernel(Filter filter, double x);
// One entry per output sample, for a filter other than `nearest`.
std::vector<Weights> weights(uint32_t source, uint32_t target, Filter filter);
// A new image of `size` (each side at least 1); the same size is a copy.
pixels::Image resize(const pixels::Image& image, std::array<uint32_t, 2> size, Filter filter);

}  // namespace resize
}  // namespace morvek_pc::visuals::texture_recipe
