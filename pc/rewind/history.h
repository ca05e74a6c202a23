// The rewind history: the last seconds of play as captured updates.
#pragma once

#include <cstdint>

namespace morvek_pc::rewind {

struct History {
    uint64_t frames = 0;  // captured updates held
    bool empty() const { return frames == 0; }
};

}  // namespace morvek_pc::rewind
