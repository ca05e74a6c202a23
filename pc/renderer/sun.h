// The directional (sun) shadow map's building blocks.
#pragma once

#include <cstdint>

#include "pc/gpu/gpu.h"

namespace morvek_pc::renderer::sun {

// A "Directional shadow" depth32float texture of size × size, render
// attachment and texture binding; its default view.
gpu::TextureView target(const gpu::Device& device, uint32_t size);

}  // namespace morvek_pc::renderer::sun
