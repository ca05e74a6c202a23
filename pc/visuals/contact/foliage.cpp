#include "pc/visuals/contact/foliage.h"

namespace morvek_pc::visuals::contact::foliage {

std::vector<Canopy> Canopy::local(std::span<const render_mesh::Vertex>, std::span<const models::Material>,
                                  const vegetation::Rules&) {
    return {};
}

Canopy Canopy::transformed(const Canopy& canopy, const std::array<std::array<float, 3>, 3>&,
                           const std::array<float, 3>&, const std::optional<vegetation::botanical::Variant>&) {
    return canopy;
}

}  // namespace morvek_pc::visuals::contact::foliage
