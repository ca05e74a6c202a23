// The player's aim for thrown items and arrows, and the reticle it hands to
// the HUD: the view ray cast across the stage, the walk that finds where the
// ground ends along a line, and the search for a ledge the hook can catch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/terrain.h"

namespace morvek_core::morvek2::actor {
struct Actor;
}

namespace morvek_core::morvek2::items {

// The 16-bit cut of each component, as the console's short vectors take it.
inline math::Vector3<int16_t> as_short(const math::Vector3<int32_t>& v) {
    return {int16_t(uint16_t(uint32_t(v.x))), int16_t(uint16_t(uint32_t(v.y))), int16_t(uint16_t(uint32_t(v.z)))};
}

}  // namespace morvek_core::morvek2::items

namespace morvek_core::morvek2::items::aim {

using morvek_assets::Result;
using morvek_assets::morvek2::collision::Collision;
using morvek_core::math::Vector3;

struct Reticle {
    int16_t scale = 0;     // 4096 full size
    bool locked = false;   // the aim is usable

    MORVEK_FIELDS(scale, locked)
    bool operator==(const Reticle&) const = default;
};

// What the world's item update hands the aim each frame.
struct AimView {
    Vector3<int32_t> eye{};    // the camera
    Vector3<int32_t> focus{};  // the point it looks at
    Vector3<int32_t> hand{};   // the player's throwing hand
    uint16_t camera_mode = 0;
    bool ledges = false;  // look for a ledge the hook can catch

    bool operator==(const AimView&) const = default;
};

// Camera modes the aim answers to.
inline constexpr uint16_t kViewMode = 6;
inline constexpr uint16_t kAimingMode = 20;

struct Aim {
    Vector3<int32_t> direction{};
    std::optional<int32_t> reach;  // horizontal length to the target when it lies ahead
    Vector3<int32_t> target{};     // the aimed point
    int32_t distance = 0;
    int32_t phase = 0;  // consecutive updates in the aiming camera mode

    MORVEK_FIELDS(direction, reach, target, distance, phase)
    bool operator==(const Aim&) const = default;

    // One frame of aiming: the reticle in the first-person mode, none in the
    // others. Terrain messages, and those of `wall`.
    Result<std::optional<Reticle>> update(const AimView& view, const Collision& terrain, terrain::Cursor& cursor,
                                          const math::Math& math);
};

// A ledge found along a line: `plain` when it lies on a plain surface (the
// point then just short of its edge, a little above it).
struct Ledge {
    bool plain = false;
    Vector3<int32_t> point{};

    bool operator==(const Ledge&) const = default;
};

// The 256-unit step of a 4.12 unit direction.
Vector3<int16_t> step(const Vector3<int16_t>& unit);

// Walks `point` along `step` for `count` steps (0: as many 256-unit steps as
// the step is long; negative: 62) until the ground ends: the last point that
// had ground under it, none when the count runs out or the step has no
// horizontal part. "Missing Morvek 2 aim surface" when a surface was found
// but the cursor names none.
Result<std::optional<Vector3<int32_t>>> wall(const Collision& terrain, terrain::Cursor& cursor,
                                             Vector3<int32_t>& point, Vector3<int16_t> step, int16_t count,
                                             const math::Math& math);

// Walks `point` along `step` (a negative count: 46 steps) looking for a
// ledge more than 1000 above `reference`.
Result<std::optional<Ledge>> ledge(const Collision& terrain, terrain::Cursor& cursor, Vector3<int32_t>& point,
                                   const Vector3<int32_t>& reference, Vector3<int16_t> step, int16_t count,
                                   const math::Math& math);

// The actor a fire arrow from `start` is aimed at: of `actors` (by index,
// null where none), neither the archer nor untargetable, hurt or dead,
// within 16000 in x and z and within 30 degrees of the unit heading
// (`x`, `z`), the one at the smallest squared distance (16-bit components);
// the lower index on a tie.
std::optional<size_t> target(const Vector3<int32_t>& start, int32_t x, int32_t z, size_t archer,
                             std::span<const actor::Actor* const> actors, const math::Math& math);

}  // namespace morvek_core::morvek2::items::aim
