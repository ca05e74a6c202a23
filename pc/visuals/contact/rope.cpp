#include "pc/visuals/contact/rope.h"

namespace morvek_pc::visuals::contact::rope {

render_effects::Geometry path(std::span<const render_effects::Vec3> points) {
    render_effects::Geometry out;
    if (points.size() < 2) return out;
    out.vertices.reserve((points.size() - 1) * 3);
    const auto vertex = [](const render_effects::Vec3& p) {
        render_mesh::Vertex v;
        v.position = p;
        v.color = {0.3f, 0.26f, 0.2f};
        return v;
    };
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        out.vertices.push_back(vertex(points[i]));
        out.vertices.push_back(vertex(points[i + 1]));
        out.vertices.push_back(vertex(points[i + 1]));
    }
    out.batches.push_back({{0, uint32_t(out.vertices.size())}, 0});
    return out;
}

}  // namespace morvek_pc::visuals::contact::rope
