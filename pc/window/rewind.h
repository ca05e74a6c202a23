// The shell's rewind playback state: whether the history is being played or
// previewed, in which direction and over which selection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "pc/audio/state.h"

namespace morvek_pc::window::rewind {

struct Playback {
    bool playing = false;
    bool preview = false;
    bool backward = true;
    double accumulator = 0;  // updates
    std::optional<std::pair<uint64_t, uint64_t>> range;  // selected update numbers
    uint8_t option = 2;  // the recorded graphics choice the timeline shows: 0 off, 1 on, 2 not offered
    std::optional<bool> recorded_graphics;  // "Recorded graphics and camera"; unset at start
    std::optional<std::string> imported;  // the source text of the last imported recording
    uint64_t update_nanoseconds = 0;  // this frame's update time, filled by the fixed step
    std::optional<audio::State> held_audio;  // the audio of the frame shown, given back when playback stops
    uint64_t busy_nanoseconds = 0;  // spent capturing and restoring frames, for the performance displays

    bool operator==(const Playback&) const = default;
};

}  // namespace morvek_pc::window::rewind
