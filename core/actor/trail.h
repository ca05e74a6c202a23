// Where a blade's two ends were during the last few updates, in the world and
// on screen, so the renderer can draw the swing as a ribbon. The history
// holds ten entries of which at most nine are ever used; the tenth stays as
// created, as on the console.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/weapon/weapons.h"
#include "core/math/math.h"
#include "core/scene.h"

namespace morvek_core::actor::trail {

using morvek_assets::Result;
using morvek_assets::Status;
using math::Matrix;
using math::Vector3;

inline constexpr size_t kEntries = 10;   // stored history entries
inline constexpr size_t kMaxCount = 9;   // entries ever in use
inline constexpr uint32_t kSegmentBytes = 52;  // draw cost of one ribbon segment

using Point = std::array<int16_t, 3>;
using ScreenPoint = std::array<int16_t, 2>;

struct Trail {
    size_t model = 0;                 // scene coordinate carrying the blade
    std::array<Point, 2> ends{};      // blade ends in `model`'s space
    std::array<std::array<ScreenPoint, 2>, kEntries> screen{};  // newest first
    std::array<std::array<Vector3<int32_t>, 2>, kEntries> world{};  // newest first
    size_t count = 0;                 // entries in use, at most kMaxCount
    uint16_t depth = 0;               // view depth of `model`'s origin / 4; 0 at or behind the eye

    MORVEK_FIELDS(model, ends, screen, world, count, depth)
    bool operator==(const Trail&) const = default;
    // The history is indexed by `count`: a stored count past it is refused.
    Status validate() const;

    // A fresh trail for a hand's coordinate and a hit volume's blade.
    static Trail make(size_t model, const morvek_assets::weapon::Hitbox& hitbox);

    // One drawing step. Active: the history moves up one entry and entry 0
    // takes the blade's current world and screen positions. Inactive: the
    // history shortens by one. Returns the ribbon's draw cost in bytes, or
    // the scene's error (nothing changed) when `model` has no coordinate.
    Result<uint32_t> draw(scene::Scene& scene, const Matrix& view, bool active);
};

// The blade ends under a matrix: the world pair and the screen pair.
std::array<Vector3<int32_t>, 2> world_pair(const Matrix& m, const std::array<Point, 2>& ends);
std::array<ScreenPoint, 2> screen_pair(const Matrix& view, const std::array<Point, 2>& ends);

}  // namespace morvek_core::actor::trail
