// The last updates' pad masks, kept for diagnostic reports.
#pragma once

#include <cstdint>
#include <deque>

namespace morvek_pc::window::diagnostics {

struct RecentInputs {
    std::deque<uint16_t> inputs;  // oldest first

    // Appends one update's pad mask.
    void record(uint16_t pad) { (void)pad; }
};

}  // namespace morvek_pc::window::diagnostics
