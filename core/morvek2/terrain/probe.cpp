#include "core/morvek2/terrain/probe.h"

#include "assets/morvek2/collision.h"
#include "assets/wrap.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::terrain::probe {

namespace w = morvek_assets::wrap;
using morvek_assets::Status;
using morvek_assets::morvek2::collision::Rules;

namespace {

inline constexpr uint16_t kAllBlocked = 15;
// The forced full search after a probe this far above its floor.
inline constexpr int32_t kHighAbove = 2000;
// A floor this much higher is a wall, unless either side is sloped.
inline constexpr int32_t kWallStep = 501;

// A floor query's answer, taken by its parts: the lookup writes it in
// parts, and read back whole it waits for those writes to land.
std::optional<int32_t> by_parts(const std::optional<int32_t>& answer) {
    return answer ? std::optional<int32_t>(*answer) : std::nullopt;
}

}  // namespace

Status Probe::sample(const Collision& collision, Cursor& cursor, const Rules& rules, const Vector3<int32_t>& point,
                     int16_t distance, bool avoid_water, bool ignore_steps) {
    if (lower != 0 || higher != 0 || height >= kHighAbove) cursor.current.reset();
    floor = by_parts(MORVEK_TRY(level(collision, cursor, point, Lookup::Fresh)));
    const uint16_t kind = transition_kind(cursor.attributes);
    if (rules.transition(transition_kind(material), kind) == 1) floor.reset();
    material = cursor.attributes;
    lower = 0;
    higher = 0;
    if (!floor) {
        height = 0;
        blocked = kAllBlocked;
        return {};
    }

    const int32_t centre = *floor;
    height = w::sub32(centre, point.y);
    blocked = 0;
    for (size_t i = 0; i < 4; ++i) {
        const uint16_t bit = uint16_t(1u << i);
        const auto& [dx, dz] = rules.probe_direction(i);
        const Vector3<int32_t> at{w::add32(point.x, int32_t(dx) * distance), point.y,
                                  w::add32(point.z, int32_t(dz) * distance)};
        const std::optional<int32_t> found = by_parts(MORVEK_TRY(level(collision, cursor, at, Lookup::Fresh)));
        const uint16_t attributes = cursor.attributes;
        if (!found) {
            blocked |= bit;
        } else if (avoid_water && surface_class(attributes) == kWaterClass) {
            blocked |= bit;
        } else if (!ignore_steps && rules.transition(kind, transition_kind(attributes)) != 0) {
            blocked |= bit;
        } else if (!ignore_steps && height < 4 * int32_t(distance) && w::sub32(centre, *found) >= kWallStep &&
                   !(material & kSloped) && !(attributes & kSloped)) {
            blocked |= bit;
        } else if (centre < *found) {
            lower |= bit;
        } else if (centre > *found) {
            higher |= bit;
        }
    }
    return {};
}

bool Probe::repeats(const Collision& collision, const Cursor& cursor, const Rules& rules) const {
    const uint16_t kind = transition_kind(material);
    const bool drops = rules.transition(kind, kind) == 1;
    // A floor: the centre's query wrote the cursor whole, and each query
    // after it reads nothing of the cursor before writing it.
    if (floor) return !drops;
    // None: the sample ended at the centre. Over an imported grid a floor
    // the transition dropped cannot be told from none.
    if (collision.dravel) return false;
    // A surface held is a floor the transition dropped (or a query that
    // wrote nothing), dropped again only by its own kind; none held, a miss
    // that moves the held surface back, which changes nothing only when
    // none was held before it either.
    if (cursor.current) return cursor.previous == cursor.current && drops;
    return !cursor.previous;
}

}  // namespace morvek_core::morvek2::terrain::probe
