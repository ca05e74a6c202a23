#include "pc/renderer/sun.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "pc/settings/graphics.h"

namespace morvek_pc::renderer::sun {

gpu::TextureView target(const gpu::Device& device, uint32_t size) {
    gpu::TextureDescriptor d;
    d.label = "Directional shadow";
    d.size = {size, size, 1};
    d.format = gpu::TextureFormat::Depth32Float;
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding;
    return device.create_texture(d).create_view();
}

glm::mat4 matrix(const settings::Directional& settings, const glm::mat4& view_projection, const glm::vec3& direction) {
    // The focus on the view axis, 8000 units beyond the near plane.
    const glm::mat4 inverse = glm::inverse(view_projection);
    const glm::vec4 near_h = inverse * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const glm::vec4 far_h = inverse * glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    const glm::vec3 near = glm::vec3(near_h) / near_h.w;
    const glm::vec3 far = glm::vec3(far_h) / far_h.w;
    const glm::vec3 focus = near + glm::normalize(far - near) * 8000.0f;

    // Looking along the light from the world origin, up toward world +y;
    // a vertical light has no side vector against +y and takes +z instead.
    const glm::vec3& forward = direction;
    glm::vec3 side = glm::cross(forward, glm::vec3(0.0f, 1.0f, 0.0f));
    if (!(glm::length(side) >= 1e-6f)) side = glm::cross(forward, glm::vec3(0.0f, 0.0f, 1.0f));
    side = glm::normalize(side);
    const glm::vec3 up = glm::cross(side, forward);
    glm::mat4 look(1.0f);
    for (int column = 0; column < 3; ++column) {
        look[column][0] = side[column];
        look[column][1] = up[column];
        look[column][2] = -forward[column];
    }
    const glm::vec4 f = look * glm::vec4(focus, 1.0f);

    // The square's centre snapped down to the texel grid.
    const float half = static_cast<float>(settings.radius) * 1000.0f;
    const float texel = 2.0f * half / static_cast<float>(settings.resolution);
    const float sx = std::floor(f.x / texel) * texel;
    const float sy = std::floor(f.y / texel) * texel;

    // Orthographic, depth 0 to 1, the focus at depth one half.
    const float left = sx - half, right = sx + half, bottom = sy - half, top = sy + half;
    const float near_plane = -f.z - 100000.0f, far_plane = -f.z + 100000.0f;
    glm::mat4 ortho(0.0f);
    ortho[0][0] = 2.0f / (right - left);
    ortho[1][1] = 2.0f / (top - bottom);
    ortho[2][2] = 1.0f / (near_plane - far_plane);
    ortho[3] = {-(left + right) / (right - left), -(top + bottom) / (top - bottom),
                near_plane / (near_plane - far_plane), 1.0f};

    return ortho * look;
}

}  // namespace morvek_pc::renderer::sun
