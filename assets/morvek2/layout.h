// The placements of one second-game gameplay sequence: the player's start and
// the actors of the layout file, each with its patrol route. Which map the
// sequence plays on comes from the sequence table of GAME.EXE.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"

namespace morvek_assets::executable {
class Executable;
}

namespace morvek_assets::morvek2::layout {

inline constexpr size_t kSequences = 300;
inline constexpr size_t kMaxMap = 23;
inline constexpr size_t kSlots = 40;
inline constexpr size_t kRoutes = 20;
inline constexpr int16_t kMaxWaypoints = 8;
// Header, 40 slots of 24 bytes and 20 routes of 132 bytes.
inline constexpr size_t kLayoutSize = 3616;
inline constexpr size_t kSequenceRecordSize = 16;
inline constexpr std::string_view kFolder = "o:\\cdimage\\game\\layout";

// "seq007.lay" for sequence 7.
std::string file_name(size_t sequence);

struct Waypoint {
    int32_t x = 0;
    int32_t z = 0;
    int32_t code = 0;  // the action at the point
    int32_t wait = 0;  // the pause at the point

    MORVEK_FIELDS(x, z, code, wait)
    bool operator==(const Waypoint&) const = default;
};

struct Actor {
    std::vector<Waypoint> waypoints;  // its own copy of its route
    size_t slot = 0;
    std::array<int32_t, 3> position{};
    int16_t kind = 0;
    uint16_t program = 0;  // the AI program word
    int16_t value_6 = 0;

    MORVEK_FIELDS(waypoints, slot, position, kind, program, value_6)
    bool operator==(const Actor&) const = default;

    // The placed actor's facing, 4096 to the turn.
    int16_t facing() const { return value_6; }
};

struct Layout {
    std::vector<Actor> actors;  // occupied slots in slot order
    size_t sequence = 0;
    size_t map = 0;
    std::array<int32_t, 3> start{};
    uint32_t facing = 0;

    MORVEK_FIELDS(actors, sequence, map, start, facing)
    bool operator==(const Layout&) const = default;

    // A layout file of `sequence`, whose record lies in the sequence table at
    // `table` of the executable.
    static Result<Layout> parse(ByteSpan bytes, size_t sequence, const executable::Executable& game, uint32_t table);
    static Result<Layout> load(const DiscInput& input, size_t sequence);
    // Every sequence that has a layout, in order; the first failure ends it.
    static Result<std::vector<Layout>> available(const DiscInput& input);
};

}  // namespace morvek_assets::morvek2::layout
