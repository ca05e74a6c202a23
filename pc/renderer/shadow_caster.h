// The depth-only program that draws shadow casters: retail texels cut out
// by palette index and semi-transparency bit, replaced materials by their
// coverage, and foliage displaced as the scene displaces it.
#pragma once

#include <vector>

#include "pc/gpu/gpu.h"

namespace morvek_pc::renderer::shadows {

// The three pieces of "Paletted cutout shadows": the face block, video
// memory and cutout test; the material table (storage or texture form) as
// group 1; the foliage displacement.
std::vector<gpu::ShaderSource> caster_program(bool storage);

}  // namespace morvek_pc::renderer::shadows
