// The registry of connected second-game discs.
#pragma once

#include <filesystem>
#include <string>

#include "assets/result.h"

namespace morvek_pc::morvek2::discs {

// Connects a second-game disc for the main game; the text describes it.
morvek_assets::Result<std::string> connect(const std::filesystem::path& disc);

}  // namespace morvek_pc::morvek2::discs
