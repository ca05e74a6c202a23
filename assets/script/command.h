// One cutscene-script record (an opcode and five signed 16-bit operands) as a
// typed command, with the defaults the record format leaves implicit. The
// values keep the record's units; the scene logic scales them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::script::command {

// An actor's place: position in thousands of world units, facing in 4096ths
// of a turn.
struct Placement {
    std::array<int16_t, 3> position{};
    int16_t facing = 0;
    MORVEK_FIELDS(position, facing)
    bool operator==(const Placement&) const = default;
};

// --- what an actor command does

struct Place {
    static constexpr std::string_view variant_name = "Place";
    std::optional<Placement> placement;
    MORVEK_FIELDS(placement)
    bool operator==(const Place&) const = default;
};
struct Idle {
    static constexpr std::string_view variant_name = "Idle";
    MORVEK_NO_FIELDS()
    bool operator==(const Idle&) const = default;
};
struct Motion {
    static constexpr std::string_view variant_name = "Motion";
    int16_t motion = 0;
    // Handed to the actor's scripted motion.
    std::array<int16_t, 2> values{};
    MORVEK_FIELDS(motion, values)
    bool operator==(const Motion&) const = default;
};
using ActorAction = std::variant<Place, Idle, Motion>;

// --- what a camera command does

// Angle relative to the facing of the current camera actor.
struct Orbit {
    static constexpr std::string_view variant_name = "Orbit";
    int16_t angle = 0;
    int16_t distance = 0;
    MORVEK_FIELDS(angle, distance)
    bool operator==(const Orbit&) const = default;
};
// Positions in hundreds of world units.
struct Eye {
    static constexpr std::string_view variant_name = "Eye";
    std::array<int16_t, 3> position{};
    MORVEK_FIELDS(position)
    bool operator==(const Eye&) const = default;
};
struct EyeOnActor {
    static constexpr std::string_view variant_name = "EyeOnActor";
    int16_t actor = 0;
    MORVEK_FIELDS(actor)
    bool operator==(const EyeOnActor&) const = default;
};
struct LookAt {
    static constexpr std::string_view variant_name = "LookAt";
    std::array<int16_t, 3> position{};
    MORVEK_FIELDS(position)
    bool operator==(const LookAt&) const = default;
};
struct LookAtActor {
    static constexpr std::string_view variant_name = "LookAtActor";
    int16_t actor = 0;
    MORVEK_FIELDS(actor)
    bool operator==(const LookAtActor&) const = default;
};
struct Hold {
    static constexpr std::string_view variant_name = "Hold";
    MORVEK_NO_FIELDS()
    bool operator==(const Hold&) const = default;
};
using CameraAction = std::variant<Orbit, Eye, EyeOnActor, LookAt, LookAtActor, Hold>;

// --- what an effect command does

// Position in tens of world units.
struct Blood {
    static constexpr std::string_view variant_name = "Blood";
    std::array<int16_t, 3> position{};
    int16_t amount = 0;
    MORVEK_FIELDS(position, amount)
    bool operator==(const Blood&) const = default;
};
struct Fade {
    static constexpr std::string_view variant_name = "Fade";
    std::array<uint8_t, 3> colour{};  // red, green, blue
    int16_t duration = 0;
    MORVEK_FIELDS(colour, duration)
    bool operator==(const Fade&) const = default;
};
struct Empty {
    static constexpr std::string_view variant_name = "Empty";
    MORVEK_NO_FIELDS()
    bool operator==(const Empty&) const = default;
};
using EffectAction = std::variant<Blood, Fade, Empty>;

// --- the seven command kinds, in variant order

struct Sequence {
    static constexpr std::string_view variant_name = "Sequence";
    int16_t id = 0;
    int16_t value = 0;
    MORVEK_FIELDS(id, value)
    bool operator==(const Sequence&) const = default;
};
struct Wait {
    static constexpr std::string_view variant_name = "Wait";
    int16_t frame = 0;
    MORVEK_FIELDS(frame)
    bool operator==(const Wait&) const = default;
};
struct Actor {
    static constexpr std::string_view variant_name = "Actor";
    int16_t actor = 0;
    ActorAction action;
    MORVEK_FIELDS(actor, action)
    bool operator==(const Actor&) const = default;
};
struct Camera {
    static constexpr std::string_view variant_name = "Camera";
    CameraAction action;
    MORVEK_FIELDS(action)
    bool operator==(const Camera&) const = default;
};
struct Pan {
    static constexpr std::string_view variant_name = "Pan";
    // The ten camera pans.
    enum class Value : uint8_t { P0, P1, P2, P3, P4, P5, P6, P7, P8, P9 };
    Value value = Value::P0;
    int16_t duration = 0;
    MORVEK_FIELDS(value, duration)
    bool operator==(const Pan&) const = default;
};
MORVEK_ENUM_NAMES(Pan::Value, "0", "1", "2", "3", "4", "5", "6", "7", "8", "9")
struct Effect {
    static constexpr std::string_view variant_name = "Effect";
    EffectAction action;
    MORVEK_FIELDS(action)
    bool operator==(const Effect&) const = default;
};
// A caption; the offset of its text in the script file, none for a blank.
struct Text {
    static constexpr std::string_view variant_name = "Text";
    std::optional<size_t> offset;
    MORVEK_FIELDS(offset)
    bool operator==(const Text&) const = default;
};

}  // namespace morvek_assets::script::command

namespace morvek_assets::script {

using Command = std::variant<command::Sequence, command::Wait, command::Actor, command::Camera, command::Pan,
                             command::Effect, command::Text>;

namespace command {

// One record: opcode, first operand, the triple (x, y, z) and the last
// operand. Fails with "Unknown CVA command {opcode}" or "Negative CVA text
// offset".
Result<Command> decode(int16_t opcode, int16_t first, std::array<int16_t, 3> triple, int16_t last);

}  // namespace command
}  // namespace morvek_assets::script
