// The directional (sun) shadow map's building blocks.
#pragma once

#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "pc/gpu/gpu.h"

namespace morvek_pc::settings {
struct Directional;
}

namespace morvek_pc::renderer::sun {

// A "Directional shadow" depth32float texture of size × size, render
// attachment and texture binding; its default view.
gpu::TextureView target(const gpu::Device& device, uint32_t size);

// The light's view-projection for the shadow map: a square of half-width
// `radius` thousand world units around the point 8000 units in front of
// the camera's near plane, snapped to whole texels so that the map does not
// shimmer as the camera moves, with depth 0 to 1 over 100,000 units on
// either side of that point.
//
// `direction` is the unit vector in which the light travels, from the sun
// into the scene: depth grows away from the sun, as the shadow pass's
// less-or-equal test needs. The day-light sample and the lighting uniform
// hold the opposite, toward-sun vector; callers negate it. A direction
// along the vertical axis takes +z as its up reference.
glm::mat4 matrix(const settings::Directional& settings, const glm::mat4& view_projection, const glm::vec3& direction);

}  // namespace morvek_pc::renderer::sun
