// A scrolling texture's per-update copy inside video memory.
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::effects::texture {

struct TextureMove {
    std::array<uint16_t, 4> rect{};         // x, y, width, height to copy
    std::array<uint16_t, 2> destination{};  // where its top-left corner goes

    MORVEK_FIELDS(rect, destination)
    bool operator==(const TextureMove&) const = default;
};

}  // namespace morvek_core::effects::texture
