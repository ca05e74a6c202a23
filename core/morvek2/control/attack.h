// The cues that attack playback hands to the attack body's cue handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "assets/fields.h"
#include "core/math/vector.h"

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

}  // namespace morvek_core::morvek2::control::attack
