// Where the victim's side of a stealth kill stands in its sequence of timed
// events, and the requests the death step hands to its cue handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::control::death {

struct StealthPlayback {
    size_t hero = 0;   // the playable character, 0 to 2
    size_t style = 0;  // 0 to 6
    size_t next = 0;   // the sequence's next event to fire

    MORVEK_FIELDS(hero, style, next)
    bool operator==(const StealthPlayback&) const = default;
};

// The dead cues, in the order of their kind byte.
namespace cue {
struct CarryPoint {
    bool operator==(const CarryPoint&) const = default;
};
struct MarkBody {
    uint8_t set = 0;  // 1 marks the body slot inactive, 0 active again
    bool operator==(const MarkBody&) const = default;
};
struct Voice {
    uint8_t voice = 0;
    uint8_t by_player = 0;
    bool operator==(const Voice&) const = default;
};
struct Sound {
    uint8_t sound = 0;
    bool operator==(const Sound&) const = default;
};
struct Rumble {
    uint8_t kind = 0;
    uint8_t strength = 0;
    bool operator==(const Rumble&) const = default;
};
struct Blood {
    bool fixed = false;  // else the angle is drawn
    int16_t angle = 0;
    size_t joint = 0;
    bool operator==(const Blood&) const = default;
};
struct Bubbles {
    bool operator==(const Bubbles&) const = default;
};
struct WaterRipple {
    int16_t size = 0;
    math::Vector3<int32_t> position{};
    bool operator==(const WaterRipple&) const = default;
};
struct Splash {
    uint8_t kind = 0;
    bool operator==(const Splash&) const = default;
};
struct PlayerGrip {
    uint8_t mode = 0;
    bool operator==(const PlayerGrip&) const = default;
};
struct ClearHeldItem {
    bool operator==(const ClearHeldItem&) const = default;
};
struct SetWeapon {
    bool operator==(const SetWeapon&) const = default;
};
struct DeathPool {
    bool operator==(const DeathPool&) const = default;
};
struct DisableJoint {
    size_t joint = 0;
    bool operator==(const DisableJoint&) const = default;
};
struct CorpseSlot {
    bool operator==(const CorpseSlot&) const = default;
};
struct BodySize {
    bool operator==(const BodySize&) const = default;
};
struct EndAttack {
    bool operator==(const EndAttack&) const = default;
};
struct Tilt {
    bool operator==(const Tilt&) const = default;
};
}  // namespace cue

using DeadCue = std::variant<cue::CarryPoint, cue::MarkBody, cue::Voice, cue::Sound, cue::Rumble, cue::Blood,
                             cue::Bubbles, cue::WaterRipple, cue::Splash, cue::PlayerGrip, cue::ClearHeldItem,
                             cue::SetWeapon, cue::DeathPool, cue::DisableJoint, cue::CorpseSlot, cue::BodySize,
                             cue::EndAttack, cue::Tilt>;

}  // namespace morvek_core::morvek2::control::death
