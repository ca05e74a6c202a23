// The supported-build profile the program verifies discs against, read from
// the data folder installed beside the executable.
#pragma once

#include <filesystem>

#include "assets/game/build_profile.h"
#include "assets/result.h"

namespace morvek_pc::startup {

// The "data" folder beside the running executable.
morvek_assets::Result<std::filesystem::path> data_folder();

// data/supported-build.json beside the executable.
morvek_assets::Result<morvek_assets::game::BuildProfile> supported_build();

}  // namespace morvek_pc::startup
