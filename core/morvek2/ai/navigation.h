// The four floor samples kept around each guard, refreshed a pair at a time.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/fields.h"

namespace morvek_core::morvek2::ai::navigation {

struct Ground {
    std::optional<int32_t> height = 0;  // floor relative to the guard, positive below; none without a floor
    uint16_t material = 0;              // attributes word of the surface; 0 after a miss

    MORVEK_FIELDS(height, material)
    bool operator==(const Ground&) const = default;
};

// A new agent has a level floor all round.
struct Surroundings {
    Ground ahead;
    Ground behind;
    Ground left;
    Ground right;

    MORVEK_FIELDS(ahead, behind, left, right)
    bool operator==(const Surroundings&) const = default;
};

}  // namespace morvek_core::morvek2::ai::navigation
