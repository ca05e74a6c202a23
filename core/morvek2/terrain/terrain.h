// Floor queries over the second game's stage collision grid: the floor under
// a point, straight walks and sight segments that stop where the floor ends,
// and the traversal of a moving body. Positions are world units; the grid
// holds tenths, so coordinates are divided by 10 (toward zero) on the way in
// and heights multiplied by 10 on the way out. Every caller keeps its own
// Cursor, and which surface it remembers changes later answers (the
// shortcut), so the order of queries on a shared cursor is part of the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "assets/terrain.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/terrain.h"

namespace morvek_core::morvek2::terrain {

using morvek_assets::Result;
using morvek_assets::morvek2::collision::Collision;
using morvek_assets::terrain::Node;
using math::Vector3;

// Attributes word of a surface: bits 15-14 shape, 13-12 transition kind,
// 11-8 class.
inline constexpr uint16_t kShapeMask = 0xC000;
inline constexpr uint16_t kShapeHole = 0x0000;  // flat; a clear sub-grid bit ends the search
inline constexpr uint16_t kShapeSlopeX = 0x8000;
inline constexpr uint16_t kShapeSlopeZ = 0xC000;
inline constexpr uint16_t kSloped = 0x8000;
inline constexpr uint16_t kNotFloorClass = 1;
using morvek_assets::morvek2::collision::kWaterClass;
// Walks and sight lines cannot cross into or out of this class; from inside
// it, a sample must carry kEnclosedBit.
inline constexpr uint16_t kEnclosedClass = 3;
inline constexpr uint16_t kEnclosedBit = 0x0200;
// A division mask with every sub-grid cell set: the shortcut's condition.
inline constexpr uint16_t kSolid = 0xFFFF;

using morvek_assets::morvek2::collision::surface_class;
inline uint16_t transition_kind(uint16_t attributes) { return (attributes >> 12) & 3; }

enum class Lookup : uint8_t {
    Rough = 0,     // rectangle and band only, base height; fresh_index untouched
    Cached = 1,    // exact, may use the remembered surface
    Fresh = 2,     // exact, always searches the grid
    Relative = 3,  // as Cached, answering floor - point y
};

// The floor height under `point` (a multiple of 10), or none.
Result<std::optional<int32_t>> level(const Collision& collision, Cursor& cursor, const Vector3<int32_t>& point,
                                     Lookup lookup);

// The surface a cursor names, or nullptr when its cell or index lies outside
// the grid (a cursor restored from a save state or kept across grids): the
// one checked way to read a cursor's surfaces.
const Node* surface(const Collision& collision, const Surface& at);

// The stepping plan of walks: a positive count keeps the step; otherwise
// `step` is a whole offset cut into 256-unit steps (count 0: as many as fit;
// negative: 62). None for an offset shorter than one unit.
std::optional<std::pair<Vector3<int16_t>, int16_t>> ray_step(const Vector3<int16_t>& step, int16_t count,
                                                             const math::Math& math);

// Walks `point` count + 1 samples along `step`; the last point before the
// first sample without passable floor, none when the walk is clear (point
// then past its end), the start itself when it has no floor.
Result<std::optional<Vector3<int32_t>>> passage(const Collision& collision, Cursor& cursor, Vector3<int32_t>& point,
                                                const Vector3<int16_t>& step, int16_t count, const math::Math& math);

// A sight segment from `start` to start + delta (16-bit per axis), sampled
// at most 100 units apart per axis.
Result<std::optional<Vector3<int32_t>>> segment(const Collision& collision, Cursor& cursor, Vector3<int32_t> start,
                                                const Vector3<int32_t>& delta, const math::Math& math);

// Moves `point` along the plan until its count runs out (none) or the floor
// ends or is closed off (the point, stepped back while a surface is held).
Result<std::optional<Vector3<int32_t>>> traverse(const Collision& collision, Cursor& cursor, Vector3<int32_t>& point,
                                                 const Vector3<int16_t>& step, int16_t count, const math::Math& math);

}  // namespace morvek_core::morvek2::terrain
