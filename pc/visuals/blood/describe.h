// One-line texts of the blood system's arguments for its call record.
#pragma once

#include <array>
#include <string>

#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_pc::visuals::blood::describe {

// "actor 12/3/5" (owner, node, model) for an actor part, "part" otherwise.
std::string part(const interpolation::Part& key);
// "(1,2.5,-3)": the shortest text of each float.
std::string vec(const std::array<float, 3>& v);

}  // namespace morvek_pc::visuals::blood::describe
