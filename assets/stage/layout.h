// Enemy and pickup layouts of a main-game stage ("IE_1" to "IE_3") and the
// placed records they share with the stage's object file. Positions are world
// coordinates (negative y up).
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::stage {

using Point = std::array<int32_t, 3>;

inline constexpr size_t kLayoutFileBytes = 7000;
inline constexpr size_t kLayoutSlots = 30;
inline constexpr size_t kEnemySlotBytes = 136;
inline constexpr size_t kPickupArea = 5000;
inline constexpr size_t kPickupSlotBytes = 20;
inline constexpr size_t kMaxPatrol = 7;
inline constexpr uint32_t kItemKinds = 25;

struct Enemy {
    uint32_t slot = 0;  // layout slot, or record number in the stage's object file
    int16_t kind = 0;   // character-table kind to spawn
    int16_t think = 0;  // AI program word
    Point position{};
    int16_t facing = 0;
    std::vector<std::pair<Point, int32_t>> patrol;  // point and the value stored beside it

    MORVEK_FIELDS(slot, kind, think, position, facing, patrol)
    bool operator==(const Enemy&) const = default;
    Status validate() const;
};

struct Pickup {
    uint32_t kind = 0;
    Point position{};

    MORVEK_FIELDS(kind, position)
    bool operator==(const Pickup&) const = default;
    // Documents must name a kind a layout can hold; pickups of the stage's
    // object file carry whatever kind the file gives.
    Status validate_json() const;
};

struct Placement {
    uint32_t part = 0;    // model index in the stage's object archive
    bool cloned = false;  // reuses the model of an earlier record
    Point position{};
    int32_t facing = 0;

    MORVEK_FIELDS(part, cloned, position, facing)
    bool operator==(const Placement&) const = default;
};

struct Layout {
    uint32_t index = 0;  // layout number minus 1
    Bytes bytes;         // the whole file, unchanged
    std::vector<Enemy> enemies;  // occupied slots in slot order
    std::vector<Pickup> pickups;

    MORVEK_FIELDS(index, bytes, enemies, pickups)
    bool operator==(const Layout&) const = default;

    static Result<Layout> parse(uint32_t index, Bytes bytes);
};

// Three little-endian i32 at offset: x, y, z.
Result<Point> point(ByteSpan data, uint64_t offset);

}  // namespace morvek_assets::stage
