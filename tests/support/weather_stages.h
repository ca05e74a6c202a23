// Stages for the weather's tests and benchmarks, built as surface trees
// (+Y down, so a floor at y 0 lies below a roof at y -1000), and the
// weather's generator stepped as the weather steps it, to count draws.
#pragma once

#include <array>
#include <cstdint>

#include "pc/visuals/surfaces/surfaces.h"

namespace weather_stages {

using Surfaces = morvek_pc::visuals::surfaces::Surfaces;
using Point = std::array<float, 3>;

// The viewer of most cases: 600 above the floor's centre.
inline constexpr Point kEye{0, -600, 0};

// No triangles at all: the stage top is 0, nothing shelters, nothing lands.
Surfaces empty_tree();
// A floor at y 0 over x and z from -20000 to 20000.
Surfaces open_floor();
// The floor with a flat roof 1000 above it over x and z from -2000 to 2000.
Surfaces floor_under_roof();
// One flat roof 9000 above the viewer's height covering every spawn point.
Surfaces covered();
// The floor with a 30° gable roof running along z (-1000 to 1000): its
// ridge 1400 up at x 0, its +x edge at x 1732 open 400 above the floor,
// its -x edge 300 above a balcony (y -100, x -2600 to -1500).
Surfaces roofs();
// 400 of `roofs`' gables on a grid over a floor of tiles, at least
// `triangles` in all.
Surfaces roof_town(size_t triangles);

// The weather's generator: one draw, and `n` draws from `seed`.
float draw(uint32_t& seed);
uint32_t stepped(uint32_t seed, uint32_t n);

}  // namespace weather_stages
