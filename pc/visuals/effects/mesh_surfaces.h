// The faces of retail model parts as surfaces with their view depth, so
// that translucent ones draw back to front among the other effects as the
// console's ordering table drew them.
#pragma once

#include <vector>

#include "core/math/math.h"
#include "pc/render_effects/geometry.h"
#include "pc/visuals/mesh/model_set.h"

namespace morvek_pc::render_effects {

// One surface per drawn face, or per triangle of the model set's deformed
// mesh when it holds one for the parts. `models` may be null.
void mesh_surfaces(std::vector<Surface>& surfaces, render_mesh::Geometries parts,
                   const morvek_core::math::Matrix& part, const morvek_core::math::Matrix& camera,
                   bool translucent_only, bool fog, const render_mesh::ModelSet* models);

}  // namespace morvek_pc::render_effects
