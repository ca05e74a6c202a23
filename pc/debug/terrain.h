// The stage's collision floor as coloured quads, one per present cell of a
// terrain node, for picking floor points and drawing the collision overlay.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/terrain.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::debug::terrain {

using Point = std::array<float, 3>;

// With the cell's columns xa < xb and rows za < zb the corners are (xa, za),
// (xb, za), (xa, zb), (xb, zb), each at its height; the quad's triangles are
// corners (0, 1, 2) and (1, 3, 2).
struct Surface {
    morvek_assets::terrain::Node node;  // its bounds and level decide a pick
    std::array<Point, 4> corners{};     // world units
    std::array<float, 3> colour{};      // red, green, blue in 0 to 1, by the node's attributes

    MORVEK_FIELDS(node, corners, colour)
    bool operator==(const Surface&) const = default;
};

// The stage's terrain map as quads, rows and nodes in map order and each
// node's cells along z then x; a node outside the map's node data fails the
// whole list.
morvek_assets::Result<std::vector<Surface>> surfaces(const morvek_core::game::Game& game);
morvek_assets::Result<std::vector<Surface>> surfaces(const morvek_assets::terrain::AreaMap& map);

// The Moller-Trumbore test: the distance along `direction` where the ray
// meets the triangle, if it does so between 0 and 250,000.
std::optional<float> triangle(const Point& origin, const Point& direction, const Point& c0, const Point& c1,
                              const Point& c2);

// The nearest floor point under the ray, in world units, its height the
// game's own floor level there (the ray's height at the hit is not used).
std::optional<std::array<int32_t, 3>> pick(const std::vector<Surface>& surfaces, const Point& origin,
                                           const Point& direction);

}  // namespace morvek_pc::debug::terrain
