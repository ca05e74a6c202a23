// The game's camera as the matrices the renderer and the lights draw with.
#pragma once

#include <glm/mat4x4.hpp>

#include "core/math/math.h"

namespace morvek_pc::renderer {

// The game's camera transform (camera space x right, y down, z forward) as a
// right-handed view matrix looking down -z: the y and z rows negated, the
// rotation scaled from 4.12, the translation kept in world units.
// Column-major, for column vectors.
glm::mat4 view_matrix(const morvek_core::math::Matrix& camera);

// The main game's view-projection for a target of width / height `aspect`:
// the view matrix above under a perspective of about 43.6 degrees vertical
// field of view, depth 0 at 50 world units and 1 at 250,000.
glm::mat4 game_camera(const morvek_core::math::Matrix& camera, float aspect);

}  // namespace morvek_pc::renderer
