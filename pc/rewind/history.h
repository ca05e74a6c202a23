// The rewind history: the last seconds of play as captured updates.
#pragma once

#include <cstdint>

namespace morvek_pc::rewind {

struct History {
    uint64_t frames = 0;  // captured updates held
    uint64_t oldest = 0;  // update numbers of the first and last frames held
    uint64_t newest = 0;
    uint64_t bytes = 0;   // total size
    bool empty() const { return frames == 0; }
};

}  // namespace morvek_pc::rewind
