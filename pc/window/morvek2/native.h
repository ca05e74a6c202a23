// The hosted second-game session: while present it takes every window event
// and draws its own GUI.
#pragma once

#include <string>

namespace morvek_pc::window::morvek2::native {

struct Native {
    std::string error;
};

}  // namespace morvek_pc::window::morvek2::native
