// One body part's rendered surface in world space, collected for placing a
// wound on it; built per use, never stored.
#pragma once

#include <vector>

#include "core/math/math.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/interpolation.h"

namespace morvek_pc::visuals::blood::body {

struct BodyPart {
    std::vector<render_mesh::Vertex> triangles;  // three per triangle
    interpolation::Part part;
    morvek_core::math::Matrix matrix;

    bool operator==(const BodyPart&) const = default;
};

}  // namespace morvek_pc::visuals::blood::body
