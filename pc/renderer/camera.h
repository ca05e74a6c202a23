// Free functions of the renderer that adapt the device's array textures;
// the game's view as matrices beside them.
#pragma once

#include <cstdint>

#include "pc/camera/matrices.h"
#include "pc/gpu/gpu.h"

namespace morvek_pc::renderer {

// The layers to allocate for an array of `layers`: unchanged with storage
// buffers in shaders; otherwise (the reduced OpenGL class) at least 2, and
// one more for a multiple of 6, so that no array there has the layer count
// of a cube map (0 gives 3, 1 gives 2, 6 gives 7).
uint32_t array_layers(const gpu::Device& device, uint32_t layers);

}  // namespace morvek_pc::renderer
