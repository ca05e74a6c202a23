#include "pc/visuals/heroes.h"

namespace morvek_pc::visuals::heroes {

std::optional<size_t> part(std::string_view) { return std::nullopt; }

void prepare(std::vector<render_mesh::Vertex>&, size_t, size_t&, std::vector<appearance::skin::Influence>&) {}

}  // namespace morvek_pc::visuals::heroes
