// A tile mission of the main game's own mission editor: a 32 × 32 map of
// ground and ornament tiles in one of twelve themes, the characters with
// their patrol routes, the objective and the best times. Plain values; two
// missions are equal when every field is.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/bytes.h"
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

// The characters the objectives name, by kind: Lord Pelmo (reached, or
// escorted to), Princess Lunn (protected) and the medicinal herb (found).
inline constexpr int16_t kLordKind = 6, kPrincessKind = 5, kHerbKind = 170;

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
    bool valid() const { return uint16_t(x) < 32 && uint16_t(z) < 32; }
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

struct Mission;

// The JSON form as read: `limits` may be left out.
struct StoredMission {
    std::optional<Limits> limits;
    std::string title;
    std::string author;
    std::string password;
    uint64_t theme = 0;
    Objective objective = Objective::ReachLord;
    bool stealth = false;
    std::vector<Cell> map;
    std::vector<Placement> placements;
    std::vector<Record> records;
    bool preserved_checksum_bit = false;

    MORVEK_FIELDS(limits, title, author, password, theme, objective, stealth, map, placements, records,
                  preserved_checksum_bit)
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
    // Reading a document or a save state builds the values only; their
    // users validate them (a save state may hold a set-up never played).
    using json_stored = StoredMission;
    void codec_write(codec::Writer& w) const;
    Status codec_read(codec::Reader& r);
    static Mission from_stored(const StoredMission& stored);
    bool operator==(const Mission&) const = default;

    // A fresh mission as the retail editor makes one; "Unknown trial theme"
    // above 11. The target kind is the objective character of the objectives
    // that name one.
    static Result<Mission> create(uint64_t theme, Objective objective, int16_t target);
    // Replaces the placements by the objective's defaults.
    void reset_placements(int16_t target);
    // None outside the map.
    const Cell* cell(int16_t x, int16_t z) const;
    Cell* cell(int16_t x, int16_t z);
    // Files a best time, fastest first (a tie after the stored one); not
    // stored when it falls tenth or later. Returns (inserted, position).
    std::pair<bool, size_t> record(int32_t ticks, std::string name);
    // The rules every playable mission keeps.
    Status validate() const;

    // The memory-card form: a 7,484-byte image, or the 8,192-byte block
    // that wraps one. The checksum is not verified.
    static Result<Mission> decode(ByteSpan bytes);
    // Always the bare image.
    Result<Bytes> encode() const;
};

inline constexpr size_t kImageSize = 7484;
inline constexpr size_t kBlockSize = 8192;

// The 27-bit checksum of an image's covered bytes; never 0.
uint32_t checksum(ByteSpan image);
// A text field up to its first zero byte: after a byte-order mark UTF-8 or
// UTF-16, else Shift_JIS; malformed bytes become U+FFFD.
std::string read_text(ByteSpan field);
// Fills the whole field: the Shift_JIS bytes, then zeros, at least one.
Status write_text(std::span<uint8_t> field, std::string_view text);

}  // namespace morvek_assets::trial::mission
