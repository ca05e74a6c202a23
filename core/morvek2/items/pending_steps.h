// The answer of an item kind's per-update step that this build lacks.
#pragma once

#include <string>
#include <string_view>

#include "assets/result.h"

namespace morvek_core::morvek2::items {

// "Morvek 2 item step not built: " and the kind's name.
inline morvek_assets::Error step_not_built(std::string_view kind) {
    return morvek_assets::fail("Morvek 2 item step not built: " + std::string(kind));
}

}  // namespace morvek_core::morvek2::items
