// Rows of the main executable's tables about characters and the pad: the
// character definitions with their motion registries, story actors, stealth
// death events, the terrain-contact body tables and the controller commands.
// The readers are members of Executable (executable.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::executable {

// RAM addresses in the supported main executable.
inline constexpr uint32_t kCharacterTableAddress = 0x80088A8C;
inline constexpr uint32_t kCommonMotionsAddress = 0x80086B94;
inline constexpr uint32_t kAppearanceAddress = 0x8008F18C;
inline constexpr uint32_t kStoryActorsAddress = 0x8008E6DC;
inline constexpr uint32_t kDeathEventsAddress = 0x80086B0C;
inline constexpr uint32_t kBodyAnglesAddress = 0x80086774;
inline constexpr uint32_t kBodyDirectionsAddress = 0x80086794;
inline constexpr uint32_t kCommandTableAddress = 0x8008686C;

inline constexpr size_t kCharacterRecordSize = 24;
inline constexpr size_t kMaxCharacters = 256;
inline constexpr size_t kMotionRecordSize = 8;
inline constexpr size_t kMaxMotionRegistrations = 2048;
inline constexpr size_t kSoundStages = 11;
inline constexpr size_t kCastSlots = 128;
inline constexpr size_t kStoryActorRecordSize = 14;
inline constexpr size_t kMaxStoryActors = 256;
inline constexpr size_t kDeathEventLists = 6;
inline constexpr size_t kDeathEventRecordSize = 8;
inline constexpr size_t kMaxDeathEvents = 256;
inline constexpr int16_t kDeathEventEnd = 4;  // the kind that closes a list
inline constexpr size_t kBodyCodes = 16;      // terrain contact codes 0..15
inline constexpr size_t kCommandSlots = 32;   // at most 31 commands and the 0 that ends them
inline constexpr size_t kMaxCommandMasks = 4;

// One row of a motion registry: the clip that serves an action code.
struct MotionRegistration {
    int16_t action = 0;
    int16_t clip = 0;

    MORVEK_FIELDS(action, clip)
    bool operator==(const MotionRegistration&) const = default;
};

struct Character {
    int16_t kind = 0;
    // The i16 at record offsets 2, 4, 6, 8 and 10.
    std::array<int16_t, 5> parameters{};
    std::string name;
    std::vector<MotionRegistration> motions;

    MORVEK_FIELDS(kind, parameters, name, motions)
    bool operator==(const Character&) const = default;

    // The weapon style (record offset 2, unsigned), the idle turning step
    // and the health at creation.
    uint16_t weapon() const { return uint16_t(parameters[0]); }
    int16_t turn() const { return parameters[1]; }
    int16_t health() const { return parameters[2]; }
    // Body size in world units (record offsets 8 and 10); the actor halves
    // both into its collision extents.
    int16_t width() const { return parameters[3]; }
    int16_t height() const { return parameters[4]; }
};

// An actor placed by a mission's story.
struct StoryActor {
    int16_t kind = 0;  // -1 and -2 stand for kinds that depend on the hero
    std::array<int32_t, 3> position{};  // world units (stored in thousands)
    int16_t yaw = 0;
    int16_t program = 0;

    MORVEK_FIELDS(kind, position, yaw, program)
    bool operator==(const StoryActor&) const = default;
};

// One step of a stealth death sequence, fired when the death motion reaches
// `frame`.
struct DeathEvent {
    int16_t frame = 0;
    int16_t kind = 0;
    std::array<int16_t, 2> arguments{};

    MORVEK_FIELDS(frame, kind, arguments)
    bool operator==(const DeathEvent&) const = default;
};

// List L serves the death code 4361 + L; each ends with its kind-4 event.
using DeathEvents = std::array<std::vector<DeathEvent>, kDeathEventLists>;

// Per terrain contact code under an actor: a direction in 4096ths of a turn
// (-1 where the code has none) and an (x, z) direction.
struct BodyTables {
    std::array<int16_t, kBodyCodes> angles{};
    std::array<std::array<int16_t, 2>, kBodyCodes> directions{};

    MORVEK_FIELDS(angles, directions)
    bool operator==(const BodyTables&) const = default;
};
MORVEK_CODEC_COMPILED(BodyTables)

// A controller command: the pad masks that must be entered in order.
struct Command {
    uint16_t id = 0;
    std::vector<uint16_t> pattern;  // 1 to 4 masks

    MORVEK_FIELDS(id, pattern)
    bool operator==(const Command&) const = default;
    Status validate() const;
};

}  // namespace morvek_assets::executable
