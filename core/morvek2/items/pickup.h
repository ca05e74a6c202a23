// An item lying in the stage, placed by the layout or a training course.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/morvek2/items/context.h"
#include "core/morvek2/items/flight.h"

namespace morvek_core::morvek2::items::pickup {

struct Pickup {
    static constexpr std::string_view variant_name = "Pickup";
    uint8_t item = 0;  // the layout's item code
    flight::Flight flight;
    math::Matrix transform;
    bool falling = false;  // dropping to a lower floor

    MORVEK_FIELDS(item, flight, transform, falling)
    bool operator==(const Pickup&) const = default;

    // Upright and at rest on a floor at `at`.
    static Pickup resting(uint8_t item, const math::Vector3<int32_t>& at) {
        Pickup p;
        p.item = item;
        p.flight.position = at;
        p.flight.floor = at.y;
        p.transform.translation = at;
        return p;
    }

    // One update: settling on its ground, dropping while it falls.
    morvek_assets::Result<bool> advance(size_t model, ItemContext& context);
};

}  // namespace morvek_core::morvek2::items::pickup
