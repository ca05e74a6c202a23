// The showcase clip player of `demo`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pc/randomizer/generate.h"

namespace morvek_pc::demo {

// What the showcase's keys and buttons ask of the player.
enum class Action : uint8_t { TogglePause, NextClip, PreviousClip, Restart, Picker };

// One showcase clip as the shell shows it.
struct Clip {
    std::string id;        // 1 to 64 of a-z, 0-9 and '-': the name in listings and file names
    bool stepped = false;  // advances one update every 30 clip frames
    uint16_t seconds = 0;  // duration, whole seconds
};

struct Player {
    std::optional<std::filesystem::path> output;  // an offline video export
    bool mute = false;
    bool exit_when_done = false;  // --exit
    bool front_end_scene = false;  // a clip shows a front-end scene
    bool finished = false;  // every clip has played
    bool paused = false;
    bool picker = false;  // the clip picker is shown
    // The randomizer document a randomizer showcase plays, with its run.
    std::optional<randomizer::generate::Run> randomizer;
    std::vector<Clip> clips;
    std::vector<size_t> order;  // into `clips`
    size_t position = 0;        // into `order`
    uint64_t clip_frames = 0;   // played of the current clip
    unsigned __int128 accumulator = 0;  // pending clip frames, nanoseconds × 60
    uint16_t speed = 100;       // percent, of the last clip frame
    uint16_t phase = 0;         // 0 to 199: hundredths of a clip frame; 200 make an update

    bool exports() const { return output.has_value(); }
    // The randomizer menu's tab the current clip shows; the clips' staging
    // comes with the showcase's clips.
    uint8_t randomizer_tab() const { return 0; }
    // The clip at the current position of the order, if any.
    const Clip* clip() const {
        if (position >= order.size() || order[position] >= clips.size()) return nullptr;
        return &clips[order[position]];
    }
};

}  // namespace morvek_pc::demo
