// Water ripples: rings growing on a surface from a centre.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/effects/surface.h"

namespace morvek_core::morvek2::effects::water {

struct Ripple {
    static constexpr std::string_view variant_name = "Ripple";
    std::optional<size_t> node;  // a ripple with a node reports no contact
    surface::Plane plane;
    math::Vector3<int32_t> position{};
    int32_t speed = 0;     // radius growth per frame
    int16_t age = 0;       // negative: a start delay
    int16_t lifetime = 0;

    // Stored centre first.
    MORVEK_FIELDS(position, node, age, lifetime, speed, plane)
    bool operator==(const Ripple&) const = default;

    // Four quadrant quads of a ring growing by `speed` a frame and fading.
    morvek_assets::Result<bool> update(std::vector<surface::Quad>& quads);
};

}  // namespace morvek_core::morvek2::effects::water
