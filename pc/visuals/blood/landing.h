// What the blood layer's own files share about laying blood on the stage
// and the receivers, and the order they pick the first of equal floats by.
#pragma once

#include <bit>
#include <cstdint>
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

// The IEEE total order of f32 as a signed key.
inline int32_t total_order(float v) {
    const int32_t bits = std::bit_cast<int32_t>(v);
    return bits < 0 ? int32_t(uint32_t(bits) ^ 0x7FFFFFFFu) : bits;
}

// A patch on `part` of world vertices moved into the part's frame.
Patch local_patch(const FloatMatrix& frame, const interpolation::Part& part, std::vector<render_mesh::Vertex> vertices);

}  // namespace morvek_pc::visuals::blood
