// The shell's rewind playback state: whether the history is being played or
// previewed, in which direction and over which selection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace morvek_pc::window::rewind {

// What one update hands the rewind capture beside the game.
struct Update {
    uint16_t pad = 0;
    bool death_hold = false;  // the update started in the death hold
    bool operator==(const Update&) const = default;
};

struct Playback {
    bool playing = false;
    bool preview = false;
    bool backward = true;
    double accumulator = 0;  // updates
    std::optional<std::pair<uint64_t, uint64_t>> range;  // selected update numbers
    uint8_t option = 0;  // the three-state option byte
    std::optional<bool> recorded_graphics;  // "Recorded graphics and camera"; unset at start
    std::optional<std::string> imported;  // the source text of the last imported recording
    uint64_t update_nanoseconds = 0;  // this frame's update time, filled by the fixed step

    bool operator==(const Playback&) const = default;
};

}  // namespace morvek_pc::window::rewind
