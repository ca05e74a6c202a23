// The main game's sound cues: the voice requests that actors and items make
// during an update, each with the listener as it stood at that moment, for
// the cues to turn into mixed sounds after the update.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::audio {

// The ears: the player's position and facing, and the camera's look-around
// yaw offset while the camera is in its first-person mode.
struct Listener {
    math::Vector3<int32_t> position{};
    int16_t heading = 0;  // 4096ths of a turn
    std::optional<int16_t> camera;

    MORVEK_FIELDS(position, heading, camera)
    bool operator==(const Listener&) const = default;
};

// One voice request.
struct Voice {
    uint64_t actor = 0;  // roster index of the sounding actor
    // A voice kind of the actor's voice set while bits 4 to 7 are clear,
    // otherwise a complete sound number.
    int16_t sound = 0;
    math::Vector3<int32_t> position{};
    Listener listener;

    MORVEK_FIELDS(actor, sound, position, listener)
    bool operator==(const Voice&) const = default;
};

// The user's crackle of burning bodies ("burning_sound" in settings.json).
struct BurningSound {
    static constexpr bool json_defaults = true;
    static constexpr std::string_view json_name = "BurningSound";

    bool spatial = true;    // fall-off with distance, pan by direction
    uint16_t volume = 35;   // percent; above 100 acts as 100, 0 silences
    uint16_t range = 6000;  // world units beyond which a fire is not heard; 0 acts as 1

    MORVEK_FIELDS(spatial, volume, range)
    bool operator==(const BurningSound&) const = default;
};

}  // namespace morvek_core::audio
