// The supported-build profile the program verifies discs against, read from
// the data folder installed beside the executable; where that holds no
// digests, the profile the user recorded of their own disc (`profile
// --save`) in the per-user configuration folder stands in.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "assets/game/build_profile.h"
#include "assets/morvek2/build_profile.h"
#include "assets/result.h"

namespace morvek_pc::startup {

// The "data" folder beside the running executable.
morvek_assets::Result<std::filesystem::path> data_folder();

// data/supported-build.json beside the executable, else, while that holds
// no digests, the per-user supported-build.json when it exists.
morvek_assets::Result<morvek_assets::game::BuildProfile> supported_build();
// data/morvek2-supported-build.json beside the executable: the second game's
// editions; an edition it holds no digest of is taken from the per-user
// morvek2-supported-build.json when that exists.
morvek_assets::Result<morvek_assets::morvek2::BuildProfile> morvek2_supported_build();

// Whether the profile holds every size and digest a disc is verified by.
bool configured(const morvek_assets::game::BuildProfile& profile);

// The profile's "not configured" message, ending with the command that
// records the user's own disc (`disc` named in it when known): no disc can
// pass until one is recorded, so the message is the program's, never the
// disc's.
std::string unconfigured_message(const morvek_assets::game::BuildProfile& profile,
                                 const std::optional<std::filesystem::path>& disc = std::nullopt);

}  // namespace morvek_pc::startup
