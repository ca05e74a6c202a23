/*
 * Spawns snowflakes into the effect table and forwards their updates to the inline step, which
 * goes on using the ground and ceiling stored at spawn.
 */
#include "core/effects/snow.h"

#include "assets/wrap.h"
#include "core/effects/effects.h"
#include "core/effects/snow_step.h"

namespace morvek_core::effects {

namespace w = morvek_assets::wrap;

Status Effects::snow(const Vector3<int32_t>& position, const std::array<int16_t, 3>& velocity, int32_t scale,
                     const terrain::AreaMap& map, terrain::Cursor& row_cursor) {
    const size_t slot = allocate();
    const int32_t ceiling = w::sub32(position.y, snow::kCeiling);
    // The probe starts 8000 above the flake, +y being down; if it fails, the error returns before
    // the slot is written.
    const int32_t ground =
        MORVEK_TRY(terrain::level(map, row_cursor, {position.x, ceiling, position.z}, snow::kProbeFlags));
    slots[slot] = snow::Snow{position, velocity, ground, ceiling, scale};
    return {};
}

Result<Outcome> Effects::update_snow(snow::Snow& snow, const View& view, const AdvanceContext& context) {
    return snow::step(*this, snow, view, context);
}

}  // namespace morvek_core::effects
