#include "pc/visuals/contact/foliage.h"

namespace morvek_pc::visuals::contact::foliage {

std::vector<Canopy> Canopy::local(std::span<const render_mesh::Vertex>, std::span<const models::Material>,
                                  const vegetation::Rules&) {
    return {};
}

}  // namespace morvek_pc::visuals::contact::foliage
