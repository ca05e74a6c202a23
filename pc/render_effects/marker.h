// The two shading flags that tell the scene shader a world quad is a retail
// weather or splash sprite, beside the vertex flags they extend, and the one
// reading of a retail sprite's kind that chooses its marker.
#pragma once

#include <cstdint>

#include "core/effects/effects.h"
#include "pc/render_mesh/vertex.h"

namespace morvek_pc::render_effects {

// The bits the vertex flags leave free.
inline constexpr uint32_t RETAIL_WEATHER = 1u << 15;
inline constexpr uint32_t RETAIL_SPLASH = 1u << 22;

// Rain drops (the plain sprite 55 drawn additively) are weather; ring
// ripples and bluish particles are splashes; ground blood is a stain.
uint32_t marker(const morvek_core::effects::Graphic& graphic, const morvek_core::effects::Colour& color);

}  // namespace morvek_pc::render_effects
