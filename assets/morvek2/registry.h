// The second game's actor kinds from its game module: model names, motion
// registrations and parameters per kind, a motion list shared by all kinds,
// the three groups of kinds each map casts, the weapon animation timing and
// the stealth-kill scripts. The world asks it for clips and weapon frames
// while it runs; save states carry it as a value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/registry/stealth.h"
#include "assets/result.h"
#include "assets/weapon/weapons.h"

namespace morvek_assets::checkpoint {
class Capture;
}
namespace morvek_assets::morvek2::volume {
class Volume;
}

namespace morvek_assets::morvek2::registry {

// Each table ends within its first so many entries.
inline constexpr size_t kMaxMotionEntries = 2048;
inline constexpr size_t kMaxTimingEntries = 64;
inline constexpr size_t kMaxActorEntries = 512;
// The weapon timing lies just before the actor table.
inline constexpr uint32_t kTimingBeforeActors = 96;
inline constexpr size_t kMaps = 24;
inline constexpr size_t kCastGroups = 3;
inline constexpr size_t kCastSlots = 16;
inline constexpr size_t kNameBytes = 32;
inline constexpr uint16_t kKinds = 256;

struct Registration {
    int16_t motion = 0;
    int16_t clip = 0;

    MORVEK_FIELDS(motion, clip)
    bool operator==(const Registration&) const = default;
};

struct Actor {
    int16_t kind = 0;
    std::string model;
    int16_t value_2 = 0;
    int16_t value_12 = 0;  // top four bits: the kind's combat category
    int16_t value_14 = 0;
    int16_t value_16 = 0;
    int16_t value_18 = 0;
    std::vector<Registration> motions;

    MORVEK_FIELDS(kind, model, value_2, value_12, value_14, value_16, value_18, motions)
    bool operator==(const Actor&) const = default;

    // The kept words by what the game reads them as, in stored order.
    int16_t health() const { return value_2; }
    int16_t weapon() const { return value_12; }  // bits 8 to 11: the hand layout
    int16_t turn() const { return value_14; }
    int16_t sight_step() const { return value_16; }
    int16_t skill() const { return value_18; }
    void set_weapon(int16_t weapon) { value_12 = weapon; }
    void set_skill(int16_t skill) { value_18 = skill; }
};

// One map's three groups of actor kinds.
struct Cast {
    std::array<std::vector<int16_t>, kCastGroups> groups;

    MORVEK_FIELDS(groups)
    bool operator==(const Cast&) const = default;
};

// (motion, frame at 30 per second)
using Timing = std::pair<int16_t, int16_t>;

// One motion list of the module.
Result<std::vector<Registration>> motions(ByteSpan module, uint64_t offset);
// The weapon animation timing table of the module.
Result<std::vector<Timing>> weapon_timing(ByteSpan module, uint64_t offset);

struct Registry {
    edition::Edition edition = edition::Edition::Japan;
    std::vector<Actor> actors;
    std::vector<Registration> motions;  // used where an actor's own list lacks a motion
    std::vector<Cast> casts;            // one per map
    std::vector<Timing> weapon_timing;
    stealth::Table stealth;
    std::map<int16_t, weapon::WeaponTransition> imported_weapon_events;

    MORVEK_FIELDS(edition, actors, motions, casts, weapon_timing, stealth, imported_weapon_events)
    bool operator==(const Registry&) const = default;

    // A decoded registry must hold a cast for every map, which the mission
    // takes by map number.
    Status validate() const;

    static Result<Registry> parse(ByteSpan module, edition::Edition edition);
    static Result<Registry> load(const DiscInput& input);
    static Result<Registry> read(const volume::Volume& volume);

    // The first actor of the kind, or none.
    const Actor* actor(int16_t kind) const;
    // The actor's own registration first, then the shared list's.
    std::optional<int16_t> clip(int16_t kind, int16_t motion) const;
    // An imported event's frame, else the timing in the edition's frame count,
    // else fallback / 3.
    int16_t weapon_frame(int16_t motion, int16_t fallback) const;
    // The timing at 30 per second for both editions, else fallback / 3.
    int16_t weapon_frame_30hz(int16_t motion, int16_t fallback) const;
    // 1 or 0 for an imported event with or without its sound, 2 for none.
    uint8_t imported_weapon_sound(int16_t motion) const;
    // A later event of the same motion replaces an earlier one.
    void replace_imported_weapon_events(const std::vector<std::pair<int16_t, weapon::WeaponTransition>>& events);

    Status capture(checkpoint::Capture& capture) const;
};

}  // namespace morvek_assets::morvek2::registry
