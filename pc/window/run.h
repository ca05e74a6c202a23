// The main window: takes over the main thread for its event loop.
#pragma once

#include <filesystem>
#include <optional>

#include "assets/result.h"
#include "core/ai/difficulty.h"
#include "pc/session/options.h"
#include "pc/window/benchmark.h"

namespace morvek_assets::game {
class GameAssets;
}

namespace morvek_pc::window {

// The start-up request; the command line fills only these parts.
struct Startup {
    std::optional<benchmark::Options> benchmark;
    bool quick_launcher = false;
    std::optional<morvek_core::ai::Difficulty> explicit_difficulty;
};

// Nothing when the window closes normally, or a message.
morvek_assets::Status run(morvek_assets::game::GameAssets& assets, const session::Options& options,
                          const std::filesystem::path& disc, const std::optional<std::filesystem::path>& recording,
                          const Startup& startup);

}  // namespace morvek_pc::window
