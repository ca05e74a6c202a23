/*
 * Settles a whole shot at launch: the direction is normalized, turned into a terrain step and
 * walked until something stops it or the reach runs out. What remains is an end point and a
 * distance, where 0 tells advance to keep the height and any other value makes it look for the
 * ground below.
 */
#include "core/morvek2/items/gun.h"

#include <algorithm>

#include "assets/wrap.h"
#include "core/morvek2/items/aim.h"

namespace morvek_core::morvek2::items::gun {

namespace w = morvek_assets::wrap;

namespace {

inline constexpr int32_t kAimedShortfall = 600;
inline constexpr int32_t kUnaimedReach = 16000;
inline constexpr int16_t kEndless = -1;  // the walks' 62 steps

// The unit is 4.12, so the product is shifted down by 12: a component of 4096 with a reach of
// 16000 gives 65536000 >> 12, a move of 16000.
Vector3<int32_t> shot_end(const Vector3<int32_t>& origin, const Vector3<int32_t>& unit, int32_t reach) {
    return {w::add32(origin.x, w::mul32(unit.x, reach) >> 12), w::add32(origin.y, w::mul32(unit.y, reach) >> 12),
            w::add32(origin.z, w::mul32(unit.z, reach) >> 12)};
}

}  // namespace

Result<Gunshot> Gunshot::launch(uint64_t owner, const Vector3<int32_t>& origin, const Vector3<int16_t>& direction,
                                bool aimed, int32_t reach, const morvek_assets::morvek2::collision::Collision& terrain,
                                terrain::Cursor& cursor, const math::Math& math) {
    const Vector3<int32_t> unit = math.normalized_components(direction);
    const Vector3<int16_t> step = aim::step(as_short(unit));
    Gunshot shot;
    Vector3<int32_t> walked = origin;
    if (aimed) {
        // A reach of 600 or less gives 0 rather than a walk backward. A reach of 5000 leaves 4400,
        // and the walk is given 4400 >> 8 = 17.
        const int32_t usable = std::max(w::sub32(reach, kAimedShortfall), 0);
        const std::optional<Vector3<int32_t>> wall =
            MORVEK_TRY(aim::wall(terrain, cursor, walked, step, w::to_i16(usable >> 8), math));
        shot.position = wall ? *wall : shot_end(origin, unit, usable);
        shot.distance = wall ? 0 : usable;
    } else {
        const std::optional<Vector3<int32_t>> stop =
            MORVEK_TRY(terrain::traverse(terrain, cursor, walked, step, kEndless, math));
        shot.position = stop ? *stop : shot_end(origin, unit, kUnaimedReach);
        shot.distance = stop ? 0 : kUnaimedReach;
    }
    shot.owner = owner;
    shot.direction = unit;
    shot.age = 0;
    return shot;
}

}  // namespace morvek_core::morvek2::items::gun
