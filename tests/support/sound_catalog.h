// Writes the main executable's music and voice cue tables into an
// ExeBuilder, so that catalog loaders can be tested without a disc.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/exe_builder.h"

namespace morvek_test::catalog {

// Times are BCD bytes, as stored.
struct Cue {
    uint8_t channel = 0;
    uint8_t start_minutes = 0, start_seconds = 0;
    uint8_t end_minutes = 0, end_seconds = 0;
};

struct Voice {
    uint8_t key = 0;
    Cue cue;
};

struct Tables {
    // 19 music records: file name (under MORVEK/XA/) and cue.
    std::vector<std::pair<std::string, Cue>> music;
    std::array<uint8_t, 19> music_numbers{};
    // File names of the low, high and shared tables (the shared one is also
    // sound stage 0's), then of stages 1, 2, ...
    std::vector<std::string> voice_files;
    // Voice tables, each written with a terminating key 255.
    std::vector<Voice> low, high, shared;
    std::map<int, std::vector<Voice>> stages;
};

// The RAM address where the texts and stage tables are placed.
inline constexpr uint32_t kScratch = 0x800A0000;

// The texts and stage tables go from `scratch` up.
void poke(ExeBuilder& exe, const Tables& tables, uint32_t scratch = kScratch);

// A complete set: 19 music cues on channels 0..18 of M00.XA .. M18.XA, one
// minute each, and a few voices per table.
Tables sample();

}  // namespace morvek_test::catalog
