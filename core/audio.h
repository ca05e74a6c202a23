// The main game's sound cues: the voice requests that actors and items make
// during an update, each with the listener as it stood at that moment, for
// the cues to turn into mixed sounds after the update.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"

namespace morvek_assets::audio::voice {
struct VoiceSet;
}
namespace morvek_core::math {
class Math;
}

namespace morvek_core::audio {

// A sound ready to mix: program number / 16, tone number mod 16 of its bank.
struct Sound {
    uint16_t number = 0;
    uint8_t volume = 0;  // 0 to 127
    uint8_t pan = 64;    // 0 to 127, 64 the centre

    MORVEK_FIELDS(number, volume, pan)
    bool operator==(const Sound&) const = default;
};

// A sound with the imported voice set whose bank plays it; none means the
// game's own bank.
struct SourcedSound {
    Sound sound;
    std::shared_ptr<const morvek_assets::audio::voice::VoiceSet> voice;

    bool operator==(const SourcedSound&) const = default;
};

inline constexpr int16_t kBurningSound = 57;

// The ears: the player's position and facing, and the camera's look-around
// yaw offset while the camera is in its first-person mode.
struct Listener {
    math::Vector3<int32_t> position{};
    int16_t heading = 0;  // 4096ths of a turn
    std::optional<int16_t> camera;

    MORVEK_FIELDS(position, heading, camera)
    bool operator==(const Listener&) const = default;

    // How a sound from `source` (none: the listener's own, unplaced) is
    // heard: full level in the near zone, falling off with horizontal
    // distance and height, panned by direction; none beyond hearing.
    morvek_assets::Result<std::optional<Sound>> sound(const math::Math& math,
                                                      const std::optional<math::Vector3<int32_t>>& source,
                                                      int16_t number) const;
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

    // A fire's crackle (sound 57): squared falloff over `range` when
    // spatial, else centred at any distance.
    morvek_assets::Result<std::optional<Sound>> sound(const Listener& listener, const math::Math& math,
                                                      const math::Vector3<int32_t>& fire) const;
};

}  // namespace morvek_core::audio
