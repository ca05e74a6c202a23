#include "pc/morvek2/native/render/geometry.h"

namespace morvek_pc::morvek2::native::render {

visuals::interpolation::Part part_key(int16_t definition, size_t instance, size_t node) {
    return visuals::interpolation::part::Actor{instance, node, definition, false};
}

}  // namespace morvek_pc::morvek2::native::render
