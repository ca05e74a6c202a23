// The playable heroes' body parts, prepared more finely than other
// characters' when high-detail heroes are on.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/render_mesh/vertex.h"
#include "pc/visuals/appearance/skin.h"

namespace morvek_pc::visuals::heroes {

// The hero part (0 to 14) a model identity names. Not in this build: none.
std::optional<size_t> part(std::string_view key);

// Refines and shapes one hero part in place within the refinement budget,
// influences kept in step. Not in this build: nothing changes.
void prepare(std::vector<render_mesh::Vertex>& vertices, size_t part, size_t& budget,
             std::vector<appearance::skin::Influence>& influences);

}  // namespace morvek_pc::visuals::heroes
