// The world's sound cues: the cue records handed to the mixer and the voice
// rotation and timing the world keeps between frames. Cues are keyed on
// hardware-style voices as the console's sound chip plays them; rapid
// repeats and spoken clips are limited by the frames since their last start.
// Frames are the world's frame counter.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/random.h"

namespace morvek_core::math {
class Math;
}

namespace morvek_core::morvek2::audio {

// Sound numbers share one timer per group of this many.
inline constexpr size_t kSoundGroups = 16;

// One key-on cue: five bytes.
struct Sound {
    uint8_t sound = 0;  // in the stage's sound bank
    uint8_t voice = 0;  // 0 to 3 ambient, 4 to 23 effects
    uint8_t note = 0;   // 36 for ordinary cues, 33 to 36 for rare ambient ones
    uint8_t left = 0;   // 0 to 127
    uint8_t right = 0;

    MORVEK_FIELDS(sound, voice, note, left, right)
    bool operator==(const Sound&) const = default;
};

// Where the sound listener is: the camera actor's place and facing.
struct Listener {
    math::Vector3<int32_t> position{};
    int32_t range = 0;  // the view distance >> 4
    int16_t yaw = 0;

    MORVEK_FIELDS(position, range, yaw)
    bool operator==(const Listener&) const = default;

    // (pan, volume) of a sound at `position` (none: the listener's own, at
    // full volume in the centre); none when too far or off the limits of a
    // 16-bit offset. Only the angle can fail ("ratan2 ...").
    morvek_assets::Result<std::optional<std::pair<int32_t, uint8_t>>> parameters(
        const std::optional<math::Vector3<int32_t>>& position, const math::Math& math) const;
};

struct Audio {
    uint8_t next_voice = 0;                           // effect voice of the next cue, cycling 4 to 23
    std::array<int32_t, kSoundGroups> last_played{};  // frame of the last cue of each group
    int32_t last_ambient = 0;                         // frame of the last periodic ambient cue
    uint8_t ambient_toggle = 0;                       // 0 or 1, also the ambient cue's voice
    uint8_t rare_toggle = 0;
    std::map<int16_t, int32_t> extra_voices;  // spoken clip key to the frame it last started

    MORVEK_FIELDS(next_voice, last_played, last_ambient, ambient_toggle, rare_toggle, extra_voices)
    bool operator==(const Audio&) const = default;

    // The cue of `sound` panned and attenuated, on the next effect voice;
    // none, and nothing changed, for a limited sound repeated too soon.
    std::optional<Sound> play(uint8_t sound, int32_t pan, uint8_t volume, uint32_t frame, const math::Math& math);
    // Whether the spoken clip of voice `key` may start now (`kind` the low
    // four bits of its sound number); a start is recorded, a refusal changes
    // nothing.
    bool extra_voice_ready(int16_t key, uint8_t kind, uint32_t frame);
    // At most one ambient cue of the area this frame: the regular one every
    // `interval` frames (or by chance every second when bit 0x8000 is set)
    // and a rare one by chance in between. Draws from the world's generator.
    std::optional<Sound> ambient(uint64_t area, int16_t interval, uint32_t frame, random::Random& random,
                                 const math::Math& math);
};

}  // namespace morvek_core::morvek2::audio
