// The HD form of a retail blood sprite: the same triangles drawn with the
// HD blood treatment.
#pragma once

#include <cstdint>
#include <span>

#include "pc/render_mesh/vertex.h"

namespace morvek_pc::render_effects::combat::blood {

// Rewrites the first six vertices (or fewer) and returns the blend to draw
// them with: an untextured sprite becomes a soft translucent stain drawn
// with blend 5, a textured one keeps its blend.
uint8_t original_hd(std::span<render_mesh::Vertex> vertices, uint8_t blend);

}  // namespace morvek_pc::render_effects::combat::blood
