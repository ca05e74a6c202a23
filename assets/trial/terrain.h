// The stage a tile mission becomes: one textured, vertex-shaded mesh per
// chunk of 4 × 4 cells, the ornament models placed on their cells, and the
// walkable area map. Model units: a cell is 2000 wide, y negative up, the
// centre of cell (x, z) at (2000x + 1000, −2000z − 1000).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/random.h"
#include "assets/stage/layout.h"
#include "assets/terrain.h"
#include "assets/trial/mission.h"

namespace morvek_assets::trial::terrain {

// The flag word of every terrain face: an unlit, shaded, textured quad.
inline constexpr uint8_t kFaceMode = 0x3C;
inline constexpr uint8_t kFaceFlags = 0x01;

struct Terrain {
    morvek_assets::terrain::AreaMap collision;
    std::vector<model::Part> parts;  // chunks with faces and ornaments, in creation order
    std::vector<std::string> part_names;
    std::vector<stage::Placement> part_placements;  // one per part
    std::vector<std::pair<mission::Point, uint64_t>> ornament_parts;  // cell and part index

    MORVEK_FIELDS(collision, parts, part_names, part_placements, ornament_parts)
    bool operator==(const Terrain&) const = default;

    // One root part holding `geometry`, with its name and placement.
    void add(std::vector<model::Geometry> geometry, std::string name, stage::Point position, int32_t yaw);
};

// One chunk under construction; equal positions share a vertex.
struct Mesh {
    std::vector<model::Short3> vertices;  // model units
    std::vector<uint8_t> shades;          // one per vertex
    std::vector<model::Face> faces;
    std::map<model::Short3, uint16_t> positions;  // scaled position to vertex index

    MORVEK_FIELDS(vertices, shades, faces, positions)

    // The vertex at `position` × `scale` (each a 16-bit product); a new one
    // draws twice for its shade, a known one draws nothing.
    uint16_t vertex(std::array<int16_t, 3> position, int16_t scale, random::Random& random);
};

}  // namespace morvek_assets::trial::terrain
