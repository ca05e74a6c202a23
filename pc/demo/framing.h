// The framing search of a showcase orbit: a yaw and pitch from which the
// focus is in clear view of the stage's triangles.
#pragma once

#include <span>

#include "pc/demo/presentation.h"
#include "pc/render_mesh/vertex.h"

namespace morvek_pc::demo::framing {

// Writes the yaw and pitch from which the focus area of `radius` is
// unobstructed into the scene and answers true; false leaves the scene as
// it was. Until the search lands it finds nothing.
inline bool unobstructed_area(presentation::Scene& scene, std::span<const render_mesh::Vertex> triangles,
                              float radius) {
    (void)scene, (void)triangles, (void)radius;
    return false;
}

}  // namespace morvek_pc::demo::framing
