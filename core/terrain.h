// Floor queries over a stage's area map, reproducing the console's integer
// arithmetic exactly: the floor under a point, the particle variant with its
// one-node cache, a ray marched toward the floor, the four-corner probe and
// the stepped passage test. World coordinates become terrain coordinates by a
// truncating division by 10; kNoFloor stands for "no floor here".
#pragma once

#include <climits>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/terrain.h"
#include "core/math/math.h"
#include "core/math/vector.h"

namespace morvek_core::terrain {

using morvek_assets::Result;
using morvek_assets::terrain::AreaMap;
using morvek_assets::terrain::Grid;
using morvek_assets::terrain::Node;
using morvek_assets::terrain::Row;
using math::Vector3;

inline constexpr int32_t kNoFloor = INT32_MIN;

// Lookup flags of `level`.
inline constexpr uint16_t kRaisedStart = 0x01;     // floors up to 1,500 units above count
inline constexpr uint16_t kRelative = 0x02;        // answer floor - point y
inline constexpr uint16_t kNoHeightLimit = 0x04;   // keep floors more than 1,000 units above
inline constexpr uint16_t kFirstMatch = 0x08;      // the first node containing the point wins
inline constexpr uint16_t kCursorShortcut = 0x10;  // try the cursor's node first

// Surface attribute bits the queries read.
inline constexpr uint16_t kAttributeNoFloor = 0x0002;
inline constexpr uint16_t kAttributeStop = 0x2000;
inline constexpr uint16_t kAttributeSlopeX = 0x4000;
inline constexpr uint16_t kAttributeSlopeZ = 0x8000;
// A cursor's attributes when no node was settled on.
inline constexpr uint16_t kNoNode = 0x81;

// A terrain user's memory of its last lookup; saved with its owner.
struct Cursor {
    uint64_t row = 0;   // row of the last node examined
    uint64_t node = 0;  // byte offset of the last node examined
    int32_t key = kNoFloor;  // search key of the last lookup (terrain units)
    uint16_t attributes = kNoNode;

    MORVEK_FIELDS(row, node, key, attributes)
    bool operator==(const Cursor&) const = default;

    Cursor() = default;
    // A fresh cursor at the map's first row.
    explicit Cursor(const AreaMap& map);
};

// The four-corner probe around a point. Corner bits: 1 = (x - d, z - d),
// 2 = (x + d, z - d), 4 = (x - d, z + d), 8 = (x + d, z + d).
struct Probe {
    int32_t level = kNoFloor;  // the centre floor
    int32_t height = 0;        // level - point y; 0 without a centre floor
    uint16_t attributes = 0;
    uint8_t walls = 0;   // corners without floor or walled off
    uint8_t lower = 0;   // corners whose floor is lower than the centre's
    uint8_t higher = 0;  // corners whose floor is higher
    uint64_t node = 0;
    uint64_t row = 0;

    MORVEK_FIELDS(level, height, attributes, walls, lower, higher, node, row)
    bool operator==(const Probe&) const = default;
    // The corner bytes index 16-entry tables: a decoded probe keeps them
    // within four bits ("Invalid terrain probe corners").
    morvek_assets::Status validate() const;
};

struct GroundRay {
    int32_t t = 0;  // ray parameter in 4096ths where the march stopped
    Vector3<int32_t> last{};  // the last sample still above its floor

    MORVEK_FIELDS(t, last)
    bool operator==(const GroundRay&) const = default;
};

// The floor of one node at (x, z) in terrain units, or kNoFloor where its
// 4 x 4 mask leaves that part out.
Result<int32_t> node_level(const Node& node, int32_t x, int32_t z);

// The floor under a point: floor y in world units, or with `kRelative` the
// floor minus the point's y, or kNoFloor.
Result<int32_t> level(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point, uint16_t flags);

// Whether a corner of `vector` at this point would meet a wall: no floor
// under it, or one more than 500 units above it that is not a slope.
Result<bool> wall_at(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point, uint16_t flags);

namespace grid {
// `level` for maps built from a cell grid.
Result<int32_t> level(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point, uint16_t flags);
}  // namespace grid

// `level` for small particles, remembering one full-mask node in `cache`.
Result<int32_t> particle_floor(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point,
                               std::optional<Node>& cache, uint16_t flags);

// Marches from `from` toward `to` in steps of about 500 units until a sample
// falls below its floor.
Result<GroundRay> ground_ray(const AreaMap& map, Cursor& cursor, const math::Math& math,
                             const Vector3<int32_t>& from, const Vector3<int32_t>& to, uint16_t flags);

// The floor at a point and at the four corners `distance` away.
Result<Probe> vector(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point, int32_t distance,
                     uint16_t flags);

// Walks `count` steps (100 when not positive) from `point` along the floor.
// Gives nothing when every step was taken, or the position where the walk
// was blocked; `point` is left at the position of the last lookup.
Result<std::optional<Vector3<int32_t>>> passage(const AreaMap& map, Cursor& cursor, Vector3<int32_t>& point,
                                                const Vector3<int16_t>& step, int16_t count);

}  // namespace morvek_core::terrain
