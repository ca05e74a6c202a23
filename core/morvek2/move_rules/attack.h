// The cues that attack playback hands to the attack body's cue handler, and
// the frame-exact deeds the attack body asks of its action handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "assets/fields.h"
#include "core/math/vector.h"
#include "core/morvek2/move_rules/sequence.h"

namespace morvek_core::morvek2::control::attack {

namespace cue {
struct Voice {
    static constexpr std::string_view variant_name = "Voice";
    static constexpr bool debug_tuple = true;
    uint8_t voice = 0;
    MORVEK_FIELDS(voice)
    bool operator==(const Voice&) const = default;
};
struct Rumble {
    static constexpr std::string_view variant_name = "Rumble";
    uint8_t kind = 0;
    uint8_t strength = 0;
    MORVEK_FIELDS(kind, strength)
    bool operator==(const Rumble&) const = default;
};
struct Trail {
    static constexpr std::string_view variant_name = "Trail";
    size_t slot = 0;  // trail slot 0 to 3
    size_t part = 0;  // the weapon part row's place in the parts list
    MORVEK_FIELDS(slot, part)
    bool operator==(const Trail&) const = default;
};
struct EndTrail {
    static constexpr std::string_view variant_name = "EndTrail";
    static constexpr bool debug_tuple = true;
    size_t slot = 0;
    MORVEK_FIELDS(slot)
    bool operator==(const EndTrail&) const = default;
};
struct Clash {
    static constexpr std::string_view variant_name = "Clash";
    size_t opponent = 0;  // the other attacker's actor index
    math::vector::Vector3<int32_t> position{};  // where the weapons met
    MORVEK_FIELDS(opponent, position)
    bool operator==(const Clash&) const = default;
};
}  // namespace cue

using CombatCue = std::variant<cue::Voice, cue::Rumble, cue::Trail, cue::EndTrail, cue::Clash>;

namespace action {
// Grip modes.
inline constexpr uint8_t kSwap = 0;
inline constexpr uint8_t kTake = 1;    // to the alternate grip
inline constexpr uint8_t kReturn = 2;  // back to the normal one
struct Grip {
    static constexpr std::string_view variant_name = "Grip";
    uint8_t mode = 0;
    size_t a = 0;  // attachment slots
    size_t b = 0;
    MORVEK_FIELDS(mode, a, b)
    bool operator==(const Grip&) const = default;
};
struct Nock {
    static constexpr std::string_view variant_name = "Nock";
    MORVEK_NO_FIELDS()
    bool operator==(const Nock&) const = default;
};
struct Fire {
    static constexpr std::string_view variant_name = "Fire";
    static constexpr bool debug_tuple = true;
    sequence::Projectile projectile{};
    MORVEK_FIELDS(projectile)
    bool operator==(const Fire&) const = default;
};
struct Landing {
    static constexpr std::string_view variant_name = "Landing";
    MORVEK_NO_FIELDS()
    bool operator==(const Landing&) const = default;
};
// Hands the frame to the special body.
struct Special {
    static constexpr std::string_view variant_name = "Special";
    MORVEK_NO_FIELDS()
    bool operator==(const Special&) const = default;
};
}  // namespace action

using AttackAction = std::variant<action::Grip, action::Nock, action::Fire, action::Landing, action::Special>;

}  // namespace morvek_core::morvek2::control::attack
