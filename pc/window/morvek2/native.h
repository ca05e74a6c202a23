// The hosted second-game session: while present it takes every window event
// and draws its own GUI.
#pragma once

#include <cstdint>
#include <string>

namespace morvek_pc::window::morvek2::native {

struct Native {
    uint64_t sequence = 0;  // the sequence playing now
    std::string error;
};

}  // namespace morvek_pc::window::morvek2::native
