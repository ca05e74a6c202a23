// A main-game terrain carried by a second-game collision grid: the stage
// imported into the second game's engine keeps its source map, and per grid
// cell where each of the cell's surfaces came from, so the terrain queries
// can answer from the map and the water bottoms can be rebuilt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/fields.h"
#include "assets/terrain.h"

namespace morvek_assets::morvek2::collision::dravel {

// The second game's attributes word for a main-game surface: the class from
// its flags (0x2, 0x4, 0x200, 0x100, tested in that order) and the side from
// its top two bits.
uint16_t imported_attributes(uint16_t flags);

struct Dravel {
    terrain::AreaMap terrain;
    // Per grid cell, in cell order: the byte offset in `terrain.bytes` of the
    // node behind each of the cell's surfaces, in the order of the surfaces.
    std::vector<std::vector<size_t>> cell_nodes;
    // World units; 0 when the stage has no water bottoms.
    int16_t water_depth = 0;

    MORVEK_FIELDS(terrain, cell_nodes, water_depth)
    bool operator==(const Dravel&) const = default;
};

}  // namespace morvek_assets::morvek2::collision::dravel
