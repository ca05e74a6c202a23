// The visible floor of an edited campaign surface: its triangles follow the
// new height or ramp, cut-away sub-cells become holes and a raised or
// lowered section gains side walls in the floor's own material. Everything
// is worked in 32-bit floats, as the surface height rule is.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "assets/model/model.h"
#include "assets/result.h"
#include "assets/terrain.h"

namespace morvek_pc::level_editor::campaign::mesh {

// One corner being worked on: texture coordinates, world position (the
// part's origin added) and colour 0 to 255.
struct Vertex {
    float u = 0, v = 0;
    float x = 0, y = 0, z = 0;
    float r = 0, g = 0, b = 0;
    bool operator==(const Vertex&) const = default;
};

// The surface's height at the point's x and z, in world units: (y + dy * l)
// * 10 with l the ramp parameter along the surface's ramp axis, whose codes
// and far-edge allowance differ between the games.
float height(const morvek_assets::terrain::Node& node, const std::array<float, 3>& point, bool second_game);
// Whether the surface is level: no ramp code of the game, so its height is
// the same at every point.
bool level(const morvek_assets::terrain::Node& node, bool second_game);

// The polygon as a fan of new three-corner faces copying the template
// (never sharing a vertex); triangles of no area are skipped. Fails when the
// geometry would pass 65,536 vertices or a vertex would leave the chunk's
// 16-bit local range; what was appended before the failure stays.
morvek_assets::Status append(morvek_assets::model::Geometry& geometry, const morvek_assets::model::Face& templ,
                             const std::vector<Vertex>& polygon, const std::array<float, 3>& origin);

// Reshapes the map model's floor on the surface from `original` to `node`,
// in place; the number of floor triangles found on it (0 when nothing the
// floor shows changes).
morvek_assets::Result<uint64_t> sculpt(std::vector<morvek_assets::model::Part>& parts,
                                       const morvek_assets::terrain::Node& original,
                                       const morvek_assets::terrain::Node& node, bool second_game);

}  // namespace morvek_pc::level_editor::campaign::mesh
