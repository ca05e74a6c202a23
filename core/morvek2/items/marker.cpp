/*
 * Sets a marker down ahead of a point and then keeps it on its ground, looking the footing up
 * again at each update.
 */
#include "core/morvek2/items/marker.h"

#include "core/morvek2/items/placement.h"

namespace morvek_core::morvek2::items::marker {

using morvek_assets::Result;

namespace {
constexpr int32_t kMarkerReach = 300;  // its ground is looked for from this far above
}

Result<Marker> Marker::place(uint64_t owner, uint8_t color, Vector3<int32_t>& point, int16_t yaw,
                             const morvek_assets::morvek2::collision::Collision& terrain,
                             morvek2::terrain::Cursor& cursor, const math::Math& math) {
    move_ahead(point, yaw, math);
    const auto [ground, water] = MORVEK_TRY(footing(point, 0, terrain, cursor));
    Marker m;
    m.owner = owner;
    m.color = color;
    // Over water or without ground the floor stays empty, and the point keeps the height it had
    // after the move.
    if (ground && !water) {
        point.y = *ground;
        m.floor = *ground;
    }
    m.position = point;
    return m;
}

Result<bool> Marker::advance(size_t model, ItemContext& context) {
    const auto [ground, water] = MORVEK_TRY(footing(position, kMarkerReach, context.terrain, context.cursor));
    if (ground) floor = position.y = *ground;
    MORVEK_TRY(show(context.models, model, upright(position)));
    // The marker is still shown on the update that finds water. Missing ground alone does not end
    // it: height and floor then stay as they were.
    return !water;
}

}  // namespace morvek_core::morvek2::items::marker
