// A tile mission of the main game's own mission editor: a 32 × 32 map of
// ground and ornament tiles in one of twelve themes, the characters with
// their patrol routes, the objective and the best times. Plain values; two
// missions are equal when every field is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::trial::mission {

// Authoring limits; the defaults are the retail editor's.
struct Limits {
    uint64_t characters = 10;  // most placements, the player's included
    uint64_t ornaments = 64;   // most cells that carry an ornament
    uint64_t patrol = 64;      // most waypoints in one route

    MORVEK_FIELDS(characters, ornaments, patrol)
    bool operator==(const Limits&) const = default;
};

// The position is the objective code of the memory-card form.
enum class Objective : uint8_t { ReachLord, Assassinate, EliminateEnemies, ProtectPrincess, FindHerb };
MORVEK_ENUM_NAMES(Objective, "ReachLord", "Assassinate", "EliminateEnemies", "ProtectPrincess", "FindHerb")

struct Cell {
    uint8_t ground = 0;
    uint8_t ornament = 0;  // 0xFF: no ornament

    MORVEK_FIELDS(ground, ornament)
    bool operator==(const Cell&) const = default;
};

// A cell by column and row; valid when both, taken as u16, are below 32.
struct Point {
    int16_t x = 0;
    int16_t z = 0;

    MORVEK_FIELDS(x, z)
    bool operator==(const Point&) const = default;
};

struct Waypoint {
    Point point;
    int16_t facing = 0;  // 0 north, 1 east, 2 south, 3 west
    int16_t wait = 0;    // 0 to 9; 0 no wait

    MORVEK_FIELDS(point, facing, wait)
    bool operator==(const Waypoint&) const = default;
};

struct Placement {
    int16_t kind = 0;  // 0 the player
    Point point;
    std::vector<Waypoint> route;  // empty, or at least two waypoints

    MORVEK_FIELDS(kind, point, route)
    bool operator==(const Placement&) const = default;
};

struct Record {
    int32_t ticks = 0;  // completion time in updates
    std::string name;

    MORVEK_FIELDS(ticks, name)
    bool operator==(const Record&) const = default;
};

struct Mission {
    Limits limits;
    std::string title;
    std::string author;
    std::string password;  // carried unchanged
    uint64_t theme = 0;    // 0 to 11
    Objective objective = Objective::ReachLord;
    bool stealth = false;  // spotted means failed
    std::vector<Cell> map;  // 1,024 cells, index x + 32 × z
    std::vector<Placement> placements;  // the first is the player's
    std::vector<Record> records;        // at most ten best times
    bool preserved_checksum_bit = false;  // bit 27 of a read memory-card checksum

    MORVEK_FIELDS(limits, title, author, password, theme, objective, stealth, map, placements, records,
                  preserved_checksum_bit)
    bool operator==(const Mission&) const = default;
    // The rules every playable mission keeps.
    Status validate() const;
};

}  // namespace morvek_assets::trial::mission
