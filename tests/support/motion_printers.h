// Test-failure printers for the motion player's and the actor states' values.
#pragma once

#include <ostream>

#include "core/actor/state.h"
#include "core/motion/motion.h"

namespace morvek_core::actor::state {
inline void PrintTo(const State& s, std::ostream* os) { *os << s.name(); }
}  // namespace morvek_core::actor::state

namespace morvek_core::motion {
inline void PrintTo(ClipChange c, std::ostream* os) {
    constexpr const char* kNames[] = {"Missing", "Unchanged", "Changed"};
    *os << kNames[static_cast<size_t>(c)];
}
}  // namespace morvek_core::motion
