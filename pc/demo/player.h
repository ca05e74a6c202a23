// The showcase clip player of `demo`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace morvek_pc::demo {

// What the showcase's keys and buttons ask of the player.
enum class Action : uint8_t { TogglePause, NextClip, PreviousClip, Restart, Picker };

struct Player {
    std::optional<std::filesystem::path> output;  // an offline video export
    bool mute = false;
    bool exit_when_done = false;  // --exit
    bool front_end_scene = false;  // a clip shows a front-end scene
    bool finished = false;  // every clip has played
    bool paused = false;
    bool picker = false;  // the clip picker is shown

    bool exports() const { return output.has_value(); }
};

}  // namespace morvek_pc::demo
