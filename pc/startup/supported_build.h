// The supported-build profile the program verifies discs against, read from
// the data folder installed beside the executable.
#pragma once

#include <filesystem>
#include <string>

#include "assets/game/build_profile.h"
#include "assets/morvek2/build_profile.h"
#include "assets/result.h"

namespace morvek_pc::startup {

// The "data" folder beside the running executable.
morvek_assets::Result<std::filesystem::path> data_folder();

// data/supported-build.json beside the executable.
morvek_assets::Result<morvek_assets::game::BuildProfile> supported_build();
// data/morvek2-supported-build.json beside the executable: the second game's
// editions.
morvek_assets::Result<morvek_assets::morvek2::BuildProfile> morvek2_supported_build();

// Whether the profile holds every size and digest a disc is verified by.
bool configured(const morvek_assets::game::BuildProfile& profile);

// The profile's "not configured" message, followed by what the file must
// hold: no disc can pass until it does, so the message is the program's,
// never the disc's.
std::string unconfigured_message(const morvek_assets::game::BuildProfile& profile);

}  // namespace morvek_pc::startup
