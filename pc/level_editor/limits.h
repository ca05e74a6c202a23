// A project's authoring budget: how many things of each kind it may hold.
// A new project starts from the defaults; the author may raise a limit up to
// its maximum but never below what the project uses.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"

struct ImGuiContext;

namespace morvek_pc::level_editor::project {
struct Project;
}

namespace morvek_pc::level_editor::limits {

// The defaults of a new project.
inline constexpr uint64_t kDefaultCharacters = 64, kDefaultProps = 8192, kDefaultPickups = 256,
                          kDefaultTerrain = 8192, kDefaultScenery = 512, kDefaultEvents = 256, kDefaultCues = 128;
// The most the studio supports of each.
inline constexpr uint64_t kMaxCharacters = 256, kMaxProps = 16384, kMaxPickups = 4096, kMaxTerrain = 32768,
                          kMaxScenery = 8192, kMaxEvents = 4096, kMaxCues = 1024;
// The tile mission's own ornament and patrol-point limits go this far.
inline constexpr uint64_t kMaxOrnaments = 1024, kMaxPatrol = 1024;

struct Limits {
    static constexpr std::string_view json_name = "Limits";
    static constexpr bool json_defaults = true;
    uint64_t characters = kDefaultCharacters;  // campaign characters, the player not counted
    uint64_t props = kDefaultProps;            // props taken over from the campaign source
    uint64_t pickups = kDefaultPickups;
    uint64_t terrain = kDefaultTerrain;  // terrain edits
    uint64_t scenery = kDefaultScenery;  // scenery placements
    uint64_t events = kDefaultEvents;
    uint64_t cues = kDefaultCues;  // of any one event
    MORVEK_FIELDS(characters, props, pickups, terrain, scenery, events, cues)
    bool operator==(const Limits&) const = default;

    // The project's use of each limit against these and the tile mission's
    // own, in order; the first over its allowance, or an allowance over its
    // maximum.
    morvek_assets::Status validate(const project::Project& project) const;
};

// The fewest placements and patrol points a tile mission may allow.
inline constexpr uint64_t kFewestPlacements = 3, kFewestPatrol = 2;

// What a project uses of each limit, counted afresh: on a tile map its
// placements (the player's included), ornament cells and longest route; on a
// campaign map its characters (the player start not counted), props,
// pickups, surface edits and longest patrol; on both its scenery entries,
// events and largest cue queue. A count of the other kind of map is 0.
struct Usage {
    uint64_t placements = 0, ornaments = 0;
    uint64_t characters = 0, props = 0, pickups = 0, terrain = 0;
    uint64_t patrol = 0, scenery = 0, events = 0, cues = 0;
};
Usage usage(const project::Project& project);

// All ten limits of `project` to their defaults, kept only when the project
// then still validates; a refusal changes nothing.
morvek_assets::Status restore_defaults(project::Project& project);
// All ten limits of `project` to their maxima.
void extend(project::Project& project);

// One row of the limits window's three-column table: the label, the use and
// a drag editor of `value` over max(use, minimum) to maximum, which pulls a
// stored value into that range.
void row(ImGuiContext& context, std::string_view label, uint64_t use, uint64_t& value, uint64_t minimum,
         uint64_t maximum);

}  // namespace morvek_pc::level_editor::limits
