/*
 * Builds the six vertices of the sky quad from the camera matrix: it unprojects the four screen
 * corners into world rays, stores these as normals, then expands the corners into two triangles.
 */
#include "pc/renderer/sky.h"

#include <bit>

#include <glm/matrix.hpp>

namespace morvek_pc::renderer::sky {

std::array<render_mesh::Vertex, 6> geometry(const glm::mat4& view_projection) {
    constexpr float kCorners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}};
    constexpr int kOrder[6] = {0, 1, 2, 1, 3, 2};
    // The float just below 1: the shader keeps the quad inside the far plane.
    const float depth = std::bit_cast<float>(0x3F7FFFFFu);
    const glm::mat4 inverse = glm::inverse(view_projection);

    std::array<render_mesh::Vertex, 4> corners{};
    for (int i = 0; i < 4; ++i) {
        const float x = kCorners[i][0], y = kCorners[i][1];
        // Two points on the corner's line give its ray; each needs its own divide by w before the
        // subtraction.
        const glm::vec4 near_h = inverse * glm::vec4(x, y, 0.0f, 1.0f);
        const glm::vec4 far_h = inverse * glm::vec4(x, y, 0.9f, 1.0f);
        const glm::vec3 ray = glm::vec3(far_h) / far_h.w - glm::vec3(near_h) / near_h.w;
        auto& v = corners[i];
        // Screen y runs down, so corner (-1, 1) lands at (-160, -120).
        v.position = {160.0f * x, -120.0f * y, depth};
        v.flags = kFlags;
        v.normal = {ray.x, ray.y, ray.z};
        v.opacity = 1.0f;
    }
    std::array<render_mesh::Vertex, 6> out;
    for (int i = 0; i < 6; ++i) out[i] = corners[kOrder[i]];
    return out;
}

}  // namespace morvek_pc::renderer::sky
