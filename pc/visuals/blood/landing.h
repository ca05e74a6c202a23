// What the blood layer's own files share about laying blood on the stage
// and the receivers.
#pragma once

#include <optional>
#include <vector>

#include "pc/visuals/blood/blood.h"

namespace morvek_pc::visuals::blood {

struct Landing {
    surfaces::Surfaces::Hit hit;
    std::optional<size_t> receiver;  // none: the stage
};

// The segment's hit on the stage, or on a receiver when strictly nearer.
std::optional<Landing> land(const Receivers& receivers, const Point& from, const Point& to);

// A patch on `part` of world vertices moved into the part's frame.
Patch local_patch(const FloatMatrix& frame, const interpolation::Part& part, std::vector<render_mesh::Vertex> vertices);

}  // namespace morvek_pc::visuals::blood
