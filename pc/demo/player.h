// The showcase clip player of `demo`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pc/campaign/campaign.h"
#include "pc/demo/catalog.h"
#include "pc/demo/presentation.h"

namespace morvek_pc::demo {

// What the showcase's keys and buttons ask of the player.
enum class Action : uint8_t { TogglePause, NextClip, PreviousClip, Restart, Picker };

struct Player {
    presentation::Scene scene;                   // staged scene of the current clip
    std::optional<std::filesystem::path> video;  // an offline video export (--video)
    // The rolled run of the current randomizer clip.
    std::optional<campaign::Randomized> randomized;
    unsigned __int128 clock = 0;  // pending clip time, nanoseconds × 60
    std::vector<catalog::Clip> clips;  // in catalog order
    std::vector<size_t> order;    // into `clips`
    std::vector<bool> checked;    // the picker's check marks, one per clip
    std::optional<std::vector<uint16_t>> recorded;  // pad masks per update of the current clip
    size_t position = 0;          // into `order`
    uint64_t ticks = 0;           // clip ticks (60 a second) of the current clip
    uint64_t updates = 0;         // game updates of the current clip
    uint16_t phase = 0;           // 0 to 199: hundredths of a clip frame; 200 make an update
    uint16_t speed = 100;         // percent, of the last clip tick
    bool cinematic = false;       // the game's cinematic flag, refreshed by the driver
    bool halted = false;          // a play order that does not loop has run out
    bool picker = false;          // the clip picker is shown
    bool captions = true;
    bool transport = true;
    bool loop = false;            // the play order restarts after the last clip
    bool exit = false;            // --exit: the program ends when the order has run out
    bool muted = false;
    bool sound = false;           // an offline video export carries the game's sound
    // The shell's own: a clip shows a front-end scene; the player is paused.
    bool front_end_scene = false;
    bool paused = false;

    bool exports() const { return video.has_value(); }
    // The randomizer menu's tab the current clip shows; the clips' staging
    // comes with the showcase's clips.
    uint8_t randomizer_tab() const { return 0; }
    // The clip at the current position of the order, if any.
    const catalog::Clip* clip() const {
        if (position >= order.size() || order[position] >= clips.size()) return nullptr;
        return &clips[order[position]];
    }
};

}  // namespace morvek_pc::demo
