/*
 * Builds powder from a copy of the thrower's position, which the surface probe moves, so the
 * caller's vector is untouched. The height it leaves serves as both position and floor, and a
 * failed probe yields no powder.
 */
#include "core/morvek2/items/powder.h"

#include "core/morvek2/items/flight.h"

namespace morvek_core::morvek2::items::powder {

morvek_assets::Result<Powder> Powder::blow(uint64_t owner, const Vector3<int32_t>& position, int16_t yaw,
                                           const morvek_assets::morvek2::collision::Collision& terrain,
                                           morvek2::terrain::Cursor& cursor, const math::Math& math) {
    Vector3<int32_t> point = position;
    MORVEK_TRY(surface_ahead(point, yaw, terrain, cursor, math));
    Powder powder;
    powder.owner = owner;
    powder.position = point;
    powder.floor = point.y;
    return powder;
}

}  // namespace morvek_core::morvek2::items::powder
