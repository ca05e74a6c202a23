// A coloured-rice marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <optional>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/items/context.h"
#include "core/morvek2/terrain.h"

namespace morvek_core::morvek2::items::marker {

using morvek_core::math::Vector3;

struct Marker {
    static constexpr std::string_view variant_name = "Marker";
    uint64_t owner = 0;
    uint8_t color = 0;  // 0 to 4: also its slot in the table's markers
    Vector3<int32_t> position{};
    std::optional<int32_t> floor;  // once it stands on ground

    MORVEK_FIELDS(owner, color, position, floor)
    bool operator==(const Marker&) const = default;

    // A marker 512 ahead of `point` (moved there); standing on the ground
    // found there unless that is water.
    static morvek_assets::Result<Marker> place(uint64_t owner, uint8_t color, Vector3<int32_t>& point, int16_t yaw,
                                               const morvek_assets::morvek2::collision::Collision& terrain,
                                               morvek2::terrain::Cursor& cursor, const math::Math& math);
    // One update: following its ground, gone once on water, shown upright.
    morvek_assets::Result<bool> advance(size_t model, ItemContext& context);
};

}  // namespace morvek_core::morvek2::items::marker
