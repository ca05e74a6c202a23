#include "pc/camera/matrices.h"

#include <bit>

namespace morvek_pc::renderer {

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

glm::mat4 game_camera(const morvek_core::math::Matrix& camera, float aspect) {
    // The float just below 2.5, and the depth terms as the retail renderer
    // stores them, not recomputed from the planes.
    const float f = std::bit_cast<float>(0x401FFFFFu);
    glm::mat4 projection(0.0f);
    projection[0][0] = f / aspect;
    projection[1][1] = f;
    projection[2][2] = -1.0002f;
    projection[2][3] = -1.0f;
    projection[3][2] = -50.01f;
    return projection * view_matrix(camera);
}

}  // namespace morvek_pc::renderer
