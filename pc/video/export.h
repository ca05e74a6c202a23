// An offline video export of a showcase in progress.
#pragma once

#include <cstdint>

#include "assets/result.h"

namespace morvek_pc::video {

struct Export {
    uint64_t frames = 0;  // written so far
    morvek_assets::Status finish() { return {}; }
};

}  // namespace morvek_pc::video
