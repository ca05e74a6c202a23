// A flat mark to lay onto the stage's surfaces around a point: a blood
// splat, a wet patch, a footprint. Round stamps are jagged and turned by
// their seed; directional ones are stretched along their direction.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace morvek_pc::visuals::surfaces {

struct Stamp {
    using Point = std::array<float, 3>;
    std::optional<Point> direction;  // absent: a round stamp
    float aspect = 0;                // a directional stamp's half width as a share of `radius`
    Point center{};
    Point normal{};                  // unit; (0, -1, 0) on a floor
    float radius = 0;                // 0 or less lays nothing
    float depth = 0;                 // half thickness of the slab around the plane
    uint32_t seed = 0;               // varies outline and turn of equal stamps
    bool operator==(const Stamp&) const = default;
};

}  // namespace morvek_pc::visuals::surfaces
