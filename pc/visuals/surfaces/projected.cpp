#include "pc/visuals/surfaces/projected.h"

#include <cstring>

namespace morvek_pc::visuals::surfaces::projected {

static_assert(sizeof(render_mesh::Vertex) == 16 * sizeof(uint32_t));

std::array<render_mesh::Vertex, 3> Source::vertices() const {
    std::array<render_mesh::Vertex, 3> out;
    std::memcpy(static_cast<void*>(out.data()), bits.data(), sizeof(bits));
    return out;
}

}  // namespace morvek_pc::visuals::surfaces::projected
