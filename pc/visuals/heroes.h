// The playable heroes' body parts, prepared more finely than other
// characters' when high-detail heroes are on: refined by three levels with
// their height kept, and two of them grooved.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/render_mesh/vertex.h"
#include "pc/visuals/appearance/skin.h"

namespace morvek_pc::visuals::heroes {

// Parts of the heroes' fifteen-part rig.
inline constexpr size_t kParts = 15;

// The hero part (0 to 14) a model identity names: a part of main-game actor
// model 0 or 1, or of a second-game hero's model.
std::optional<size_t> part(std::string_view key);
// The same part as the second game's rig numbers it.
std::optional<size_t> native_part(std::string_view key);

// Refines and shapes one hero part in place within the refinement budget,
// influences kept in step; a part the budget cannot refine by three levels
// stays as it is.
void prepare(std::vector<render_mesh::Vertex>& vertices, size_t part, size_t& budget,
             std::vector<appearance::skin::Influence>& influences);

}  // namespace morvek_pc::visuals::heroes
