// The frame's dynamic lights chosen from the candidates under the lighting
// settings: an optional placed light, the two nearest short-lived lights,
// then lamps and fires nearest first, at most 256 in all.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "pc/lighting/light.h"

namespace morvek_pc::settings {
struct Lighting;
}

namespace morvek_pc::lighting {

using Point = std::array<float, 3>;

// A selected list never holds more.
inline constexpr size_t kMaxSources = 256;
// Of the short-lived lights only the nearest count.
inline constexpr size_t kTransients = 2;

struct Candidates {
    std::vector<Source> lamps;       // lanterns, prop lights, steady lights of the caller
    std::vector<Source> fires;       // burning stage props
    std::vector<Source> transients;  // explosions, embers, burning bodies, the flame weapon
};

// Nearness is measured from `reference`; `movable` is the light the tools
// placed. Empty while dynamic lighting is off or its count is 0.
std::vector<Source> select(const settings::Lighting& settings, const Point& reference, std::optional<Point> movable,
                           Candidates candidates);

// Orders `sources` by squared distance from `reference`, nearest first,
// under the IEEE total order; equal distances keep their order.
void sort_nearest(std::vector<Source>& sources, const Point& reference);

}  // namespace morvek_pc::lighting
