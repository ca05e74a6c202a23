// Where a line of sight ends: the stage-surface tree of the drawn stage,
// which the sight overlay casts into so its bounds stop at walls and
// scenery.
#pragma once

#include <span>

#include "pc/render_mesh/vertex.h"
#include "pc/visuals/surfaces/surfaces.h"

namespace morvek_pc::debug::sight {

struct Occluders {
    using Point = visuals::surfaces::Point;

    visuals::surfaces::Surfaces surfaces;

    bool operator==(const Occluders&) const = default;

    // Every three vertices a triangle; a trailing one or two are left out.
    static Occluders create(std::span<const render_mesh::Vertex> vertices);
    // Where the line from `start` first meets a triangle, else `end`.
    Point endpoint(const Point& start, const Point& end) const;
};

}  // namespace morvek_pc::debug::sight
