#include "pc/render_effects/combat/blood.h"

#include <algorithm>
#include <array>

namespace morvek_pc::render_effects::combat::blood {

uint8_t original_hd(std::span<render_mesh::Vertex> vertices, uint8_t blend) {
    if (vertices.empty()) return blend;
    const size_t n = std::min<size_t>(vertices.size(), 6);
    if (!(vertices[0].flags & render_mesh::TEXTURED)) {
        // The two triangles' corners in the mask's coordinates.
        constexpr std::array<std::array<float, 2>, 6> kCorners{
            {{-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, 1}}};
        for (size_t i = 0; i < n; ++i) {
            vertices[i].flags |= render_mesh::BLOOD_HD | render_mesh::STAIN | render_mesh::ALPHA;
            vertices[i].uv = kCorners[i];
        }
        return 5;
    }
    for (size_t i = 0; i < n; ++i) vertices[i].flags |= render_mesh::BLOOD_HD | render_mesh::STAIN;
    return blend;
}

}  // namespace morvek_pc::render_effects::combat::blood
