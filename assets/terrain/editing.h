// Surface edits of an area map, as the level studio makes them: a stored
// surface's height, slope, attributes and occupancy change while its
// rectangle stays where the disc puts it.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/terrain.h"

namespace morvek_assets::terrain::editing {

// Replaces surface `surface` of layer `row`; the bounds must stay.
struct SurfaceEdit {
    uint64_t row = 0;
    uint64_t surface = 0;
    Node node;

    MORVEK_FIELDS(row, surface, node)
    bool operator==(const SurfaceEdit&) const = default;
};

// The coordinate range every edited surface keeps.
Status validate(const Node& node);

}  // namespace morvek_assets::terrain::editing
