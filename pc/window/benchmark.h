// The benchmark request the command line hands to the main window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace morvek_pc::window::benchmark {

struct Options {
    std::optional<std::filesystem::path> report;
    std::optional<std::pair<uint32_t, uint32_t>> window_size;  // 320 to 7680 each
    std::optional<uint8_t> preset;                             // visual preset index, 0 to 12
    std::optional<uint32_t> automatic_target;                  // 30, 60 or 120
    uint16_t seconds_per_scene = 8;                            // 2 to 120
    bool from_command_line = true;
    bool offscreen = false;
};

// The benchmark state of the main window: the run queued at start-up, until
// the first frame takes it.
struct Benchmarks {
    std::optional<Options> queued;
    std::string description;
    bool window_open = false;  // the benchmarks window is shown
    bool running() const { return false; }
};

}  // namespace morvek_pc::window::benchmark
