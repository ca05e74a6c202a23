/*
 * Starts the main window by passing its arguments on to run_with together with a clock.
 */
#include "pc/window/run.h"

#include <chrono>

#include "pc/window/application.h"

namespace morvek_pc::window {

morvek_assets::Status run(morvek_assets::game::GameAssets assets, session::Options options,
                          const std::filesystem::path& disc_path, std::optional<std::filesystem::path> record_path,
                          std::optional<demo::Player> showcase, Startup startup) {
    // A steady clock does not jump when the system time is changed.
    return run_with(std::move(assets), std::move(options), disc_path, std::move(record_path), std::move(showcase),
                    std::move(startup), [] { return std::chrono::steady_clock::now(); });
}

}  // namespace morvek_pc::window
