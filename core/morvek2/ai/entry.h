// The AI system's per-frame globals: the perception state, the indicator
// shown this frame and the last, and what the player's decision stores.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "core/morvek2/ai/perception.h"
#include "core/morvek2/ai/status.h"

namespace morvek_core::morvek2::ai::entry {

// A new world starts with the indicator at `Suspicious` over a clear one.
struct Global {
    perception::Global perception;
    status::Ki radar = status::ki::Suspicious{};
    status::Ki previous_radar = status::ki::Clear{};
    uint16_t player_held = 0;    // the player's buttons, stored at its decision
    int16_t rotation_phase = 0;  // 4096ths of a turn; advanced by every fighter

    MORVEK_FIELDS(perception, radar, previous_radar, player_held, rotation_phase)
    bool operator==(const Global&) const = default;
};

}  // namespace morvek_core::morvek2::ai::entry
