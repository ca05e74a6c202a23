// The second game's sub-commands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "pc/args.h"

namespace morvek_pc::morvek2 {

// play-m2, render-m2 and inspect-m2; `args` holds the sub-command's name first.
Status command(const Args& args);

// play-m2-jp and render-m2-jp, the native second-game commands.
Status native_command(const Args& args);

// Their options, with the defaults.
struct NativeOptions {
    uint64_t hero = 0;
    uint32_t seed = 1;
    uint64_t stage = 0;
    uint32_t ticks = 30;
    std::optional<std::filesystem::path> dravel;
    uint64_t layout = 1;
    uint16_t buttons = 0;
    std::vector<std::pair<uint64_t, uint8_t>> loadout;  // (item, count), in the order given
    uint64_t sequence = 9;
    int16_t water_depth = 4000;
    bool menu = false;
    bool sequence_given = false;
    bool stage_given = false;  // any of --stage, --hero, --layout, --water-depth
};

// Every option check of a native command's arguments (the name first, then
// the disc and, for render-m2-jp, OUTPUT); reads no disc.
Result<NativeOptions> native_options(const Args& args);

}  // namespace morvek_pc::morvek2
