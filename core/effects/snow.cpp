#include "core/effects/snow.h"

#include <cstdlib>

#include "assets/wrap.h"
#include "core/effects/effects.h"

namespace morvek_core::effects {

namespace w = morvek_assets::wrap;

namespace {

constexpr Graphic kFlake = Plain{55, 2};
constexpr Colour kFlakeColour{128, 128, 128};
// The terrain is probed from this far above the spawn height, taking the
// first floor found.
constexpr int32_t kCeiling = 8000;
constexpr uint16_t kProbeFlags = terrain::kFirstMatch;
// Flakes stay inside a box of this size around the camera target.
constexpr int32_t kBox = 6000;
constexpr int32_t kHalfBox = kBox / 2;

// Moves a coordinate across the box; the console takes the remainder of the
// difference unsigned, so one below the box lands (d + 2^32) mod 6000 from
// its low edge.
int32_t across(int32_t d, int32_t centre) {
    return w::sub32(w::add32(int32_t(uint32_t(d) % uint32_t(kBox)), centre), kHalfBox);
}

}  // namespace

Status Effects::snow(const Vector3<int32_t>& position, const std::array<int16_t, 3>& velocity, int32_t scale,
                     const terrain::AreaMap& map, terrain::Cursor& row_cursor) {
    const size_t slot = allocate();
    const int32_t ceiling = w::sub32(position.y, kCeiling);
    const int32_t ground = MORVEK_TRY(terrain::level(map, row_cursor, {position.x, ceiling, position.z}, kProbeFlags));
    slots[slot] = snow::Snow{position, velocity, ground, ceiling, scale};
    return {};
}

Result<Outcome> Effects::update_snow(snow::Snow& snow, const View& view, const AdvanceContext& context) {
    int32_t y = w::add32(snow.position.y, snow.velocity[1]);
    if (snow.ground < y) return Outcome::Drop;
    int32_t x = w::add32(snow.position.x, snow.velocity[0]);
    int32_t z = w::add32(snow.position.z, snow.velocity[2]);

    const Vector3<int32_t>& c = context.camera_target;
    bool wrapped = false;
    if (const int32_t dy = w::sub32(y, c.y); dy > kHalfBox) {
        y = across(dy, c.y);
        wrapped = true;
    }
    if (const int32_t dx = w::sub32(x, c.x); std::llabs(dx) > kHalfBox) {
        x = across(dx, c.x);
        wrapped = true;
    }
    if (const int32_t dz = w::sub32(z, c.z); std::llabs(dz) > kHalfBox) {
        z = across(dz, c.z);
        wrapped = true;
    }
    if (wrapped) {
        // Re-probed from the spawn's ceiling, not from the flake's height.
        const int32_t level = MORVEK_TRY(terrain::level(context.terrain, context.cursor, {x, snow.ceiling, z}, kProbeFlags));
        if (level < y) return Outcome::Drop;
        snow.ground = level;
    }
    snow.position = {x, y, z};

    push_billboard(kFlake, snow.position, {snow.scale, snow.scale}, kFlakeColour, 0);
    draw_standard(kFlake, view.project(snow.position), snow.scale, kFlakeColour, 0);
    return Outcome::Keep;
}

}  // namespace morvek_core::effects
