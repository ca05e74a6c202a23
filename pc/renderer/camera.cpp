#include "pc/renderer/camera.h"

#include <algorithm>

namespace morvek_pc::renderer {

uint32_t array_layers(const gpu::Device& device, uint32_t layers) {
    if (device.limits().max_storage_buffers_per_shader_stage != 0) return layers;
    return std::max(layers, 2u) + (layers % 6 == 0 ? 1 : 0);
}

glm::mat4 view_matrix(const morvek_core::math::Matrix& camera) {
    constexpr float kSign[3] = {1.0f, -1.0f, -1.0f};
    constexpr float kUnit = 1.0f / 4096.0f;
    glm::mat4 view(1.0f);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            view[column][row] = kSign[row] * (static_cast<float>(camera.rotation[row][column]) * kUnit);
        view[3][row] = kSign[row] * static_cast<float>(camera.translation[row]);
    }
    return view;
}

}  // namespace morvek_pc::renderer
