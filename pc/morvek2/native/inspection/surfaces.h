// The collision floor of the inspection view: the pieces of the stage's
// collision surfaces, shared by the drawing and the floor pick.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/morvek2/collision.h"
#include "assets/terrain.h"

namespace morvek_pc::morvek2::native::inspection::surfaces {

using Point = std::array<float, 3>;

// Surface kinds, bits 8 to 11 of the attributes.
inline constexpr uint16_t kKindMask = 0x0F00;
inline constexpr uint16_t kCeiling = 0x0100;
inline constexpr uint16_t kWater = 0x0200;
inline constexpr uint16_t kWaterBottom = 0x0300;
inline constexpr uint16_t kTrigger = 0x0400;

inline uint16_t kind(uint16_t attributes) { return attributes & kKindMask; }

// The quads of one surface in world units, corners (x0, z0), (x1, z0),
// (x0, z1), (x1, z1): the whole rectangle for a full mask, else one per
// selected quarter cell of the 4 x 4 split; a slope rises along x or z.
struct Pieces {
    std::array<std::array<Point, 4>, 16> quads{};
    size_t count = 0;
};
Pieces surfaces(const morvek_assets::terrain::Node& surface);

// Every distinct surface of the grid once, in grid order: a surface that
// touches several cells is listed by each of them.
std::vector<const morvek_assets::terrain::Node*> distinct(const morvek_assets::morvek2::collision::Collision& collision);

// The confirmed collision floor point nearest along the ray, in integer
// world units: the terrain's own level within 20 units of the hit.
std::optional<std::array<int32_t, 3>> pick(const morvek_assets::morvek2::collision::Collision& collision,
                                           const Point& origin, const Point& direction);

}  // namespace morvek_pc::morvek2::native::inspection::surfaces
