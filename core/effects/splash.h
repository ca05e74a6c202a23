// A water ring of the effect table: it waits until it is first seen, opens
// over its duration and closes again at half width.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::effects::splash {

struct Splash {
    static constexpr std::string_view variant_name = "Splash";
    math::Vector3<int32_t> position{};
    int16_t width = 0;
    int16_t height = 0;
    uint8_t duration = 0;  // updates to open, and again to close
    uint8_t counter = 0;
    uint8_t mode = 0;  // 0 waiting to be seen, 1 opening, 2 closing

    MORVEK_FIELDS(position, width, height, duration, counter, mode)
    bool operator==(const Splash&) const = default;
};

}  // namespace morvek_core::effects::splash
