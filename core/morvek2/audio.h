// The world's sound cues: the cue records handed to the mixer and the voice
// rotation and timing the world keeps between frames. Frames are the world's
// frame counter.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "assets/fields.h"
#include "core/math/vector.h"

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
};

}  // namespace morvek_core::morvek2::audio
