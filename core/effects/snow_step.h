// The snowflake's step, inline for the effect pass, which steps flakes by
// the dozen (only snow.cpp and advance.cpp include it).
#pragma once

#include <cstdlib>

#include "assets/wrap.h"
#include "core/effects/effects.h"
#include "core/effects/view_projection.h"

namespace morvek_core::effects::snow {

inline constexpr Graphic kFlake = Plain{55, 2};
inline constexpr Colour kFlakeColour{128, 128, 128};
// The terrain is probed from this far above the spawn height, taking the
// first floor found.
inline constexpr int32_t kCeiling = 8000;
inline constexpr uint16_t kProbeFlags = terrain::kFirstMatch;
// Flakes stay inside a box of this size around the camera target.
inline constexpr int32_t kBox = 6000;
inline constexpr int32_t kHalfBox = kBox / 2;

// Moves a coordinate across the box; the console takes the remainder of the
// difference unsigned, so one below the box lands (d + 2^32) mod 6000 from
// its low edge.
inline int32_t across(int32_t d, int32_t centre) {
    namespace w = morvek_assets::wrap;
    return w::sub32(w::add32(int32_t(uint32_t(d) % uint32_t(kBox)), centre), kHalfBox);
}

// One update of a flake: fall, wrap around the camera target, die below
// the ground, then its billboard and draw record.
inline Result<Outcome> step(Effects& fx, Snow& snow, const View& view, const AdvanceContext& context) {
    namespace w = morvek_assets::wrap;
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
        const int32_t level =
            MORVEK_TRY(terrain::level(context.terrain, context.cursor, {x, snow.ceiling, z}, kProbeFlags));
        if (level < y) return Outcome::Drop;
        snow.ground = level;
    }
    snow.position = {x, y, z};

    fx.push_billboard(kFlake, snow.position, {snow.scale, snow.scale}, kFlakeColour, 0);
    append_standard(fx.drawings, kFlake, project_inline(view, snow.position), snow.scale, kFlakeColour, 0);
    return Outcome::Keep;
}

}  // namespace morvek_core::effects::snow
