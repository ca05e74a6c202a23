// The one rule for every file name a pack writes down: a relative path that
// stays inside the pack's folder on every platform it may be unpacked on.
#pragma once

#include <string_view>

#include "assets/result.h"

namespace morvek_pc::visuals::pack {

// Succeeds, or fails with "Asset path must stay inside the pack: " and the
// name as given, before any file-system access.
morvek_assets::Status validate_path(std::string_view name);

}  // namespace morvek_pc::visuals::pack
