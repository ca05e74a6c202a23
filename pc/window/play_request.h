// What `play` was asked to do: the option walk of its command line.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "pc/program/args.h"
#include "pc/session/options.h"
#include "pc/window/run.h"

namespace morvek_pc::window {

struct PlayRequest {
    std::optional<std::filesystem::path> disc;
    session::Options options;
    std::vector<std::filesystem::path> morvek2_discs;
    std::optional<std::filesystem::path> record;
    Startup startup;
};

// `args` starts with "play".
Result<PlayRequest> parse_play(const Args& args);

}  // namespace morvek_pc::window
