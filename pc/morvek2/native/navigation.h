// The host's camera-relative input turned into the second game's pad word
// for one update.
//
// Not built yet: the pad passes through unchanged and the player is not
// turned.
#pragma once

#include <cstdint>

#include "assets/result.h"

namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_pc::morvek2::native::navigation {

// The pad word the World steps with.
morvek_assets::Result<uint16_t> apply(Session& session, uint16_t pad);

}  // namespace morvek_pc::morvek2::native::navigation
