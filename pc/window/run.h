// The main window: takes over the main thread for its event loop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "assets/result.h"
#include "core/ai/difficulty.h"
#include "pc/demo/player.h"
#include "pc/morvek2_sandbox/sandbox.h"
#include "pc/session/options.h"
#include "pc/window/host.h"

namespace morvek_assets::game {
class GameAssets;
}

namespace morvek_pc::window {

// What else the caller asks for.
struct Startup {
    std::optional<benchmark::Options> benchmark;  // the benchmark driver runs instead of the title
    std::optional<morvek_pc::morvek2::Sandbox> sandbox;  // a second-game map with main-game rules, at once
    // Connect this second-game disc and start the hosted session of this
    // sequence at once.
    std::optional<std::pair<std::filesystem::path, uint64_t>> morvek2;
    bool quick = false;  // the quick launcher instead of the title movie
    std::optional<morvek_core::ai::Difficulty> difficulty;  // overrides the saved one
    // The command line named launch options, whatever their values: the
    // quick launcher then opens on Start mission, not on the saved game.
    bool options_named = false;
};

// Builds the application from the opened disc, prints the help text and
// runs the event loop; nothing when the window closes normally, or a
// message for the user.
morvek_assets::Status run(morvek_assets::game::GameAssets assets, session::Options options,
                          const std::filesystem::path& disc_path, std::optional<std::filesystem::path> record_path,
                          std::optional<demo::Player> showcase, Startup startup);

}  // namespace morvek_pc::window
