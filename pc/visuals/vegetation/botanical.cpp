#include "pc/visuals/vegetation/botanical.h"

namespace morvek_pc::visuals::vegetation::botanical {

void Variant::vertex(render_mesh::Vertex&) const {}

}  // namespace morvek_pc::visuals::vegetation::botanical
