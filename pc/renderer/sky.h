// The sky backdrop: one screen-covering quad drawn first in the scene pass,
// each pixel coloured by the scene program from its world-space view ray.
#pragma once

#include <array>

#include <glm/mat4x4.hpp>

#include "pc/render_mesh/vertex.h"

namespace morvek_pc::renderer::sky {

inline constexpr uint32_t kFlags =
    render_mesh::SKY | render_mesh::DOUBLE_SIDED | render_mesh::SCREEN_WIDE | render_mesh::SCREEN;

// Two triangles over the screen corners (-1, -1), (1, -1), (-1, 1), (1, 1)
// in the order 0, 1, 2, 1, 3, 2: console screen positions just inside the
// far plane, each vertex's normal the unnormalised world ray through its
// corner.
std::array<render_mesh::Vertex, 6> geometry(const glm::mat4& view_projection);

}  // namespace morvek_pc::renderer::sky
