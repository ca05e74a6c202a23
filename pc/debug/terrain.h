// The stage's collision floor as coloured quads, one per present cell of a
// terrain node, for picking floor points and drawing the collision overlay.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/terrain.h"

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

// The nearest point where the ray meets one of the surfaces, in game units.
// The surface test comes with the debug tools' floor picking; until then
// nothing is hit.
inline std::optional<std::array<int32_t, 3>> pick(const std::vector<Surface>&, const Point&, const Point&) {
    return std::nullopt;
}

}  // namespace morvek_pc::debug::terrain
