#include "pc/debug/camera.h"

#include <cmath>

#include <glm/ext/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

namespace morvek_pc::debug::camera {

void Camera::advance(const controls::Controls&, float, float) {}

glm::mat4 Camera::matrix(float aspect) const {
    // The renderer's eye space has y up, so the world's y turns over.
    const glm::vec3 eye(position[0], -position[1], position[2]);
    const glm::vec3 forward(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch));
    const glm::mat4 view = glm::lookAt(eye, eye + forward, glm::vec3(0, 1, 0)) *
                           glm::scale(glm::mat4(1.0f), glm::vec3(1, -1, 1));
    // The game camera's depth terms: near 25, far about 250,000 units.
    const float f = 1.0f / std::tan(glm::radians(fov) * 0.5f);
    glm::mat4 projection(0.0f);
    projection[0][0] = f / aspect;
    projection[1][1] = f;
    projection[2][2] = -1.0002f;
    projection[2][3] = -1.0f;
    projection[3][2] = -50.01f;
    return projection * view;
}

// The fixed-point form comes with the debug tools' camera conversions; until
// then effects that face the camera face the identity view.
morvek_core::math::Matrix Camera::source_view() const { return morvek_core::math::Matrix::identity(); }

}  // namespace morvek_pc::debug::camera
