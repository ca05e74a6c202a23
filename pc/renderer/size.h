// The size, in pixels, of the target a renderer or one of its components
// draws into.
#pragma once

#include <cstdint>

namespace morvek_pc::renderer {

struct Size {
    uint32_t width = 1;
    uint32_t height = 1;
    bool operator==(const Size&) const = default;
};

}  // namespace morvek_pc::renderer
