/*
 * Gives the placed items their shared steps: a point ahead, the ground under a point, and a
 * model's new transform. The ground probe and the water test work through one cursor, so the water
 * answer holds for the surface probed last.
 */
#include "core/morvek2/items/placement.h"

#include "assets/wrap.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::items {

namespace w = morvek_assets::wrap;

inline constexpr uint16_t kWaterBit = 0x0200;

void move_ahead(math::Vector3<int32_t>& point, int16_t yaw, const math::Math& math) {
    const auto [s, c] = math.pair(yaw);
    // Negating before the shift matters for rounding: an s of 1 gives -1 here, where shifting
    // first would give 0.
    point.x = w::add32(point.x, w::neg32(s) >> 3);
    point.z = w::add32(point.z, w::neg32(c) >> 3);
}

bool on_water(const morvek2::terrain::Cursor& cursor) {
    return cursor.current.has_value() && (cursor.attributes & kWaterBit) != 0;
}

morvek_assets::Result<Footing> footing(const math::Vector3<int32_t>& at, int32_t reach,
                                       const morvek_assets::morvek2::collision::Collision& terrain,
                                       morvek2::terrain::Cursor& cursor) {
    // Heights grow downward, so subtracting the reach lifts the probe above the point.
    const math::Vector3<int32_t> above{at.x, w::sub32(at.y, reach), at.z};
    const std::optional<int32_t> ground =
        MORVEK_TRY(morvek2::terrain::level(terrain, cursor, above, morvek2::terrain::Lookup::Fresh));
    // The cursor is read after the probe has updated it; without ground, water is false.
    return Footing{ground, ground && on_water(cursor)};
}

morvek_assets::Status show(scene::Models& models, size_t model, const math::Matrix& local) {
    if (model >= models.size()) return morvek_assets::fail("Missing Morvek 2 item model");
    models[model].set_local(local);
    return {};
}

math::Matrix upright(const math::Vector3<int32_t>& position) {
    math::Matrix m;
    m.translation = position;
    return m;
}

}  // namespace morvek_core::morvek2::items
