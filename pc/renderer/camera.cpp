/*
 * Chooses an array's layer count, taking zero storage buffers per stage as the reduced class.
 */
#include "pc/renderer/camera.h"

#include <algorithm>

namespace morvek_pc::renderer {

uint32_t array_layers(const gpu::Device& device, uint32_t layers) {
    if (device.limits().max_storage_buffers_per_shader_stage != 0) return layers;
    return std::max(layers, 2u) + (layers % 6 == 0 ? 1 : 0);
}

}  // namespace morvek_pc::renderer
