// A retail campaign map reopened by a project: which map it is, the player's
// start, the characters, the source's props, the pickups and the changed
// terrain surfaces. The map itself is read from the user's disc each time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/edition.h"
#include "assets/result.h"
#include "assets/stage/layout.h"
#include "assets/terrain.h"

namespace morvek_pc::level_editor::campaign {

using Point = std::array<int32_t, 3>;
using morvek_assets::morvek2::edition::Edition;

inline constexpr int32_t kCoordinateBound = 320000;
inline constexpr size_t kMaxActors = 256, kMaxProps = 16384, kMaxPickups = 4096, kMaxEdits = 32768;
inline constexpr size_t kMaxName = 512;
inline constexpr size_t kMaxPatrol = 1024;
inline constexpr uint32_t kMaxWait = 32767;
inline constexpr uint32_t kItemKinds = 25;
// Surface heights, in tens of world units.
inline constexpr int32_t kHeightBound = 32000;

namespace sources {
// A first-game stage with one of its enemy layouts.
struct Morvek {
    static constexpr std::string_view variant_name = "Morvek";
    static constexpr std::string_view json_name = "Source::Morvek";
    static constexpr bool json_struct_variant = true;
    uint64_t stage = 0;   // 0 to 10
    uint64_t layout = 0;  // 0 to 3
    MORVEK_FIELDS(stage, layout)
    bool operator==(const Morvek&) const = default;
};
// A second-game level.
struct Morvek2 {
    static constexpr std::string_view variant_name = "Morvek2";
    static constexpr std::string_view json_name = "Source::Morvek2";
    static constexpr bool json_struct_variant = true;
    uint64_t map = 0;       // 0 to 23
    uint64_t sequence = 0;  // 0 to 299
    Edition edition = Edition::Europe;
    MORVEK_FIELDS(map, sequence, edition)
    bool operator==(const Morvek2&) const = default;
};
}  // namespace sources

using Source = std::variant<sources::Morvek, sources::Morvek2>;

// "M1 · area 3 · layout 1", "M2 Morvek 2 (Japan) · map 4 · sequence 12".
std::string label(const Source& source);

// The stage records as a campaign document holds them: read without the
// retail layout's own bounds (seven patrol points, layout item kinds), which
// the campaign's validation replaces with its own.
struct StoredEnemy {
    static constexpr std::string_view json_name = "Enemy";
    uint32_t slot = 0;
    int16_t kind = 0;
    int16_t think = 0;
    Point position{};
    int16_t facing = 0;
    std::vector<std::pair<Point, int32_t>> patrol;
    MORVEK_FIELDS(slot, kind, think, position, facing, patrol)
};

struct Actor {
    static constexpr std::string_view json_name = "Actor";
    bool enabled = true;  // a disabled character stays listed but is not spawned
    bool story = false;   // placed through the stage's story characters
    std::string name;
    int16_t source_kind = 0;  // what the source map called the character
    morvek_assets::stage::Enemy spawn;
    MORVEK_FIELDS(enabled, story, name, source_kind, spawn)
    bool operator==(const Actor&) const = default;

    struct Stored {
        static constexpr std::string_view json_name = "Actor";
        bool enabled = true;
        bool story = false;
        std::string name;
        int16_t source_kind = 0;
        StoredEnemy spawn;
        MORVEK_FIELDS(enabled, story, name, source_kind, spawn)
    };
    using json_stored = Stored;
    static Actor from_stored(const Stored& stored);
};

struct StoredPickup {
    static constexpr std::string_view json_name = "Pickup";
    uint32_t kind = 0;
    Point position{};
    MORVEK_FIELDS(kind, position)
};

// A pickup read without the layout's item-kind check ("Invalid item pickup"
// is the campaign's own).
struct Pickup : morvek_assets::stage::Pickup {
    using json_stored = StoredPickup;
    static Pickup from_stored(const StoredPickup& stored) {
        Pickup p;
        p.kind = stored.kind;
        p.position = stored.position;
        return p;
    }
};

struct Edit {
    static constexpr std::string_view json_name = "Edit";
    std::array<uint64_t, 2> key{};  // row (or cell) and place in it
    morvek_assets::terrain::Node original;
    morvek_assets::terrain::Node node;
    bool geometry = false;  // the visible floor follows the surface
    MORVEK_FIELDS(key, original, node, geometry)
    bool operator==(const Edit&) const = default;
};

struct Campaign {
    static constexpr std::string_view json_name = "Campaign";
    // Validated with its project.
    static constexpr bool json_validate = false;
    Source source;
    Point start{};
    int16_t facing = 0;  // 4096 to a turn
    std::vector<Actor> actors;
    std::vector<morvek_assets::stage::Placement> props;
    std::vector<Pickup> pickups;
    std::vector<Edit> terrain;
    MORVEK_FIELDS(source, start, facing, actors, props, pickups, terrain)
    bool operator==(const Campaign&) const = default;

    morvek_assets::Status validate() const;
    // Stores the surface's edit in place of any earlier one of its key (none
    // when it is back to the disc's state); with `carry`, what stood on the
    // surface follows its new height.
    void edit_surface(Edit edit, bool carry);
};

// Each coordinate within ±320,000.
morvek_assets::Status position(const Point& point);

}  // namespace morvek_pc::level_editor::campaign
